#pragma once

#include <string>
#include <string_view>

namespace verdict {

// `text` as character data that keeps an XML document on one line: "]]>",
// "<?" and line feeds split it into adjacent sections, line feeds written as
// "&#xA;". Ill-formed UTF-8 and characters XML 1.0 forbids (C0 controls other
// than tab, LF and CR; U+FFFE; U+FFFF) become U+FFFD first, so the document
// stays well-formed.
[[nodiscard]] std::string cdata(std::string_view text);

// `cdata` for text that arrives in pieces: feeding the pieces in order and
// finishing gives the bytes `cdata` gives for the whole. Pieces must be split
// between characters. After finishing, the writer takes a new text, reusing
// the room it has grown.
class CdataWriter {
  public:
    void feed(std::string_view text, std::string& out);
    void finish(std::string& out);

  private:
    void write(std::string_view text, std::string& out);
    void open_pending(std::string& out);

    std::string carry_;
    std::string joined_;
    bool started_ = false;
    // A line feed closed the section; the next one opens on demand.
    bool open_pending_ = false;
};

// Appends `text` for the inside of a double-quoted attribute value; forbidden
// characters become U+FFFD as for `cdata`.
void append_xml_attribute(std::string& out, std::string_view text);

}  // namespace verdict

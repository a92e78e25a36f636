#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "output/sink.hpp"

namespace verdict {

struct XmlAttribute {
    std::string_view name;
    std::string_view value;  // as text: escaped when written
};

// An XML document written on a single line: elements open and close in the
// scope of the call that writes them, so no start tag is left without its
// end. Pieces go out together, a mebibyte at a time, rather than one write
// each.
class XmlLine {
  public:
    explicit XmlLine(Sink out) : out_(out) {}

    // `<name attributes/>`; `end` is the empty element's closing bytes.
    void empty_element(std::string_view name, std::initializer_list<XmlAttribute> attributes,
                       std::string_view end = "/>");

    // `<name attributes>`, what `content` writes, then `</name>`; `start_end`
    // is the start tag's closing bytes.
    template <class Content>
    void element(std::string_view name, std::initializer_list<XmlAttribute> attributes,
                 Content&& content, std::string_view start_end = ">") {
        start_tag(name, attributes, start_end);
        content();
        end_tag(name);
    }

    // Markup or character data already made safe. Stops the runner rather
    // than let a line break split the document's line.
    void write(std::string_view piece);
    // Writes what is held.
    void flush();
    // Ends the line and writes it out.
    void finish();

  private:
    void start_tag(std::string_view name, std::initializer_list<XmlAttribute> attributes,
                   std::string_view end);
    void end_tag(std::string_view name);

    static constexpr std::size_t flush_size = std::size_t{1} << 20;

    Sink out_;
    std::string pending_;
};

}  // namespace verdict

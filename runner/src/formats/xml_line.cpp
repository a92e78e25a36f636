/*
 * Gathers markup in one buffer and hands it to the sink in large pieces. Tags and checked pieces
 * are appended first and the size is tested afterwards, so the buffer can pass flush_size by the
 * last append. finish must come last, as it sends whatever remains.
 */
#include "formats/xml_line.hpp"

#include "fatal.hpp"
#include "text/xml.hpp"

namespace verdict {

// Tags go straight into the line: names are the format's own, and an
// attribute's line breaks are written as character references.
void XmlLine::start_tag(std::string_view name, std::initializer_list<XmlAttribute> attributes,
                        std::string_view end) {
    pending_ += '<';
    pending_ += name;
    for (const XmlAttribute& attribute : attributes) {
        pending_ += ' ';
        pending_ += attribute.name;
        pending_ += "=\"";
        append_xml_attribute(pending_, attribute.value);
        pending_ += '"';
    }
    pending_ += end;
    if (pending_.size() >= flush_size) flush();
}

void XmlLine::end_tag(std::string_view name) {
    pending_ += "</";
    pending_ += name;
    pending_ += '>';
    if (pending_.size() >= flush_size) flush();
}

void XmlLine::empty_element(std::string_view name, std::initializer_list<XmlAttribute> attributes,
                            std::string_view end) {
    // The closing bytes already end the element, so no end_tag follows.
    start_tag(name, attributes, end);
}

void XmlLine::write(std::string_view piece) {
    // Tested before the append, so a refused piece never enters the buffer.
    if (piece.find('\n') != std::string_view::npos) {
        throw FatalError{
            "a piece of the JUnit report holds a line break, which would split the "
            "document's single line"};
    }
    pending_ += piece;
    if (pending_.size() >= flush_size) flush();
}

void XmlLine::flush() {
    out_.write(pending_);
    pending_.clear();
}

void XmlLine::finish() {
    // Appended directly, because write would refuse this line break.
    pending_ += '\n';
    flush();
}

}  // namespace verdict

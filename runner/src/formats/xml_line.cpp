#include "formats/xml_line.hpp"

#include "fatal.hpp"
#include "text/xml.hpp"

namespace verdict {

void XmlLine::start_tag(std::string_view name, std::initializer_list<XmlAttribute> attributes,
                        std::string_view end) {
    std::string tag = "<";
    tag += name;
    for (const XmlAttribute& attribute : attributes) {
        tag += ' ';
        tag += attribute.name;
        tag += "=\"";
        append_xml_attribute(tag, attribute.value);
        tag += '"';
    }
    tag += end;
    write(tag);
}

void XmlLine::end_tag(std::string_view name) {
    std::string tag = "</";
    tag += name;
    tag += '>';
    write(tag);
}

void XmlLine::empty_element(std::string_view name, std::initializer_list<XmlAttribute> attributes,
                            std::string_view end) {
    start_tag(name, attributes, end);
}

void XmlLine::write(std::string_view piece) {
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
    pending_ += '\n';
    flush();
}

}  // namespace verdict

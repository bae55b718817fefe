#include "XmlTree.h"

#include "StrTools.h"

#include <pugixml.hpp>

#include <algorithm>

namespace {

void Copy(const pugi::xml_node& node, XmlElement& element)
{
    element.name = node.name();
    for (const pugi::xml_attribute& attribute : node.attributes())
        element.attributes.emplace_back(attribute.name(), attribute.value());
    std::string text;
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata) {
            text += child.value();
        } else if (child.type() == pugi::node_element) {
            element.children.emplace_back();
            Copy(child, element.children.back());
        }
    }
    element.text = std::string(Trim(text));
}

} // namespace

XmlReadStatus ReadXmlWithPugixml(std::string_view text, XmlElement& root)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    XmlReadStatus status;
    if (!parsed) {
        status.reason = parsed.description();
        status.line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + std::min<std::ptrdiff_t>(parsed.offset, static_cast<std::ptrdiff_t>(text.size())), '\n'));
        return status;
    }
    const pugi::xml_node element = document.document_element();
    if (!element) {
        status.reason = "no root element";
        return status;
    }
    Copy(element, root);
    return status;
}

XmlReadStatus ReadXml(std::string_view text, XmlElement& root)
{
    return ReadXmlWithPugixml(text, root);
}

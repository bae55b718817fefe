/*
 * Parses XML with pugixml and copies the result into XmlElement, so that callers need not know the
 * library. Copier walks down from the root element, turns byte offsets into lines and limits the
 * nesting.
 */
#include "XmlTree.h"

#include "StrTools.h"

#include <pugixml.hpp>

#include <algorithm>

namespace {

class Copier {
public:
    Copier(std::string_view text, XmlReadStatus& status) : lines_(text), status_(status) {}

    bool Copy(const pugi::xml_node& node, XmlElement& element, int depth)
    {
        const std::ptrdiff_t offset = node.offset_debug();
        element.line = offset < 0 ? 0 : lines_.LineAt(static_cast<std::size_t>(offset));
        if (depth >= MaxXmlDepth) {
            status_.reason = "elements nested deeper than " + std::to_string(MaxXmlDepth);
            status_.line = element.line;
            return false;
        }
        element.name = node.name();
        for (const pugi::xml_attribute& attribute : node.attributes())
            element.attributes.emplace_back(attribute.name(), attribute.value());
        std::string text;
        // Text on both sides of a child is joined: "a<b/>c" gives "ac". Other node types, CDATA
        // among them, are passed over.
        for (const pugi::xml_node& child : node.children()) {
            if (child.type() == pugi::node_pcdata) {
                text += child.value();
            } else if (child.type() == pugi::node_element) {
                // The reference to the new child stays valid, as its copy is finished before the
                // next sibling is added.
                element.children.emplace_back();
                if (!Copy(child, element.children.back(), depth + 1))
                    return false;
            }
        }
        element.text = std::string(Trim(text));
        return true;
    }

private:
    XmlLines lines_;
    XmlReadStatus& status_;
};

} // namespace

XmlReadStatus ReadXmlWithPugixml(std::string_view text, XmlElement& root)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    XmlReadStatus status;
    if (!parsed) {
        status.reason = parsed.description();
        status.line = XmlLines(text).LineAt(static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)));
        return status;
    }
    const pugi::xml_node element = document.document_element();
    if (!element) {
        status.reason = "no root element";
        return status;
    }
    // A copy that stopped midway is cleared, whereas a parse error leaves Root untouched.
    if (!Copier(text, status).Copy(element, root, 0))
        root = XmlElement();
    return status;
}

XmlReadStatus ReadXml(std::string_view text, XmlElement& root)
{
    return ReadXmlWithPugixml(text, root);
}

// The little of an XML document a mapping file needs: elements with their
// attributes and text, nested. Two readers fill it: the XML library where
// the build has one, and a reader of a small subset of XML of our own that
// refuses everything outside that subset. Both must give the same tree for
// the same file, which the tests check.
#pragma once

#include "StrTools.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // in document order, entities resolved
    std::string text;                 // the character data directly inside, entities resolved
    std::vector<XmlElement> children;
    std::size_t line = 0;             // of its start tag

    // The attribute's value, else the text of a child of that name, else nothing.
    const std::string* Value(std::string_view key) const;
};

struct XmlReadStatus {
    std::string reason;    // empty when read
    std::size_t line = 0;  // 1-based, where known

    bool ok() const { return reason.empty(); }
};

// The 1-based line of each offset into a text, counted on from the last
// offset asked for: a reader asks in document order, so a whole file is
// counted once.
class XmlLines {
public:
    explicit XmlLines(std::string_view text) : text_(text) {}

    std::size_t LineAt(std::size_t offset)
    {
        offset = offset < text_.size() ? offset : text_.size();
        if (offset < countedTo_) {
            countedTo_ = 0;
            line_ = 1;
        }
        line_ += CountLineFeeds(text_.substr(countedTo_, offset - countedTo_));
        countedTo_ = offset;
        return line_;
    }

private:
    std::string_view text_;
    std::size_t countedTo_ = 0;
    std::size_t line_ = 1;
};

// How deep elements may nest: a mapping file needs four levels, and the
// tree is copied and freed level by level, so a file nested ever deeper
// would use the stack up. Deeper elements are refused by both readers.
constexpr int MaxXmlDepth = 256;

// Reads Text as XML into Root. The subset: an optional UTF-8 byte-order
// mark and XML declaration, comments, elements with quoted attributes,
// character data, the five predefined entities and character references.
// Refused: a DOCTYPE, CDATA sections, processing instructions, other
// entities, text in other encodings.
XmlReadStatus ReadXmlSubset(std::string_view text, XmlElement& root);

#ifndef _WIN32
// The same through the pugixml library.
XmlReadStatus ReadXmlWithPugixml(std::string_view text, XmlElement& root);
#endif

// The reader the build has: the library, or on Windows the subset reader.
XmlReadStatus ReadXml(std::string_view text, XmlElement& root);

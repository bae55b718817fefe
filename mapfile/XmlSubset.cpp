/*
 * Reads a strict part of XML without a library: elements, attributes, text, comments, five named
 * entities and character references. SubsetReader moves one position, at_, forward through the
 * text, with Element and Content calling each other for each level of nesting. A step that fails
 * returns false up the chain, and the first reason stays in status_ with its line. DOCTYPE, CDATA
 * and processing instructions are refused instead of skipped, so their content is not lost
 * unnoticed. XmlElement::Value, the lookup on a finished tree, is defined here too.
 */
#include "XmlTree.h"

#include "StrTools.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Wider than what may start a name: Name lets '-', '.' and digits follow but checks the first byte
// separately.
bool IsNameByte(char c)
{
    return IsIdentifierByte(c) || c == '-' || c == '.' || c == ':';
}

// Code must be at most 0x10FFFF and no surrogate, which Reference checks first. For 0xE9 the
// two-byte case gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class SubsetReader {
public:
    // Keeps a view, so the text must outlive the reader. One reader serves one Read, as the
    // position and status are not reset.
    explicit SubsetReader(std::string_view text) : text_(text), lines_(text) {}

    XmlReadStatus Read(XmlElement& root)
    {
        // Tested first, since such text would otherwise fail further down as having no root
        // element.
        if (text_.size() >= 2 && ((text_[0] == '\xFF' && text_[1] == '\xFE') || (text_[0] == '\xFE' && text_[1] == '\xFF')))
            return Fail("UTF-16 text is not read; save the file as UTF-8");
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            at_ = 3;
        // The declaration is accepted only here, right at the start or after the byte order mark.
        // After a blank, SkipMisc refuses it as a processing instruction. Its content, the
        // encoding included, is not looked at.
        if (Ahead("<?xml") && !SkipPast("?>"))
            return Fail("the XML declaration is not closed");
        if (!SkipMisc())
            return status_;
        if (at_ == text_.size() || text_[at_] != '<')
            return Fail("no root element");
        // On failure status_ already holds the reason, and Root may be left partly filled.
        if (!Element(root, 0) || !SkipMisc())
            return status_;
        if (at_ != text_.size())
            return Fail("text after the root element");
        return status_;
    }

private:
    // Only the first reason is kept, with the line of at_ at that moment, so a later call can not
    // hide the cause.
    XmlReadStatus Fail(std::string reason)
    {
        if (status_.ok()) {
            status_.reason = std::move(reason);
            status_.line = lines_.LineAt(at_);
        }
        return status_;
    }
    // Always false, so that a step can record its reason and fail in one return.
    bool Refuse(std::string reason)
    {
        Fail(std::move(reason));
        return false;
    }

    // at_ never passes the end of the text, so substr does not throw; near the end the piece is
    // shorter and compares unequal.
    bool Ahead(std::string_view s) const { return text_.substr(at_, s.size()) == s; }

    // Leaves at_ alone when End is not found, so an unclosed comment is reported at the line where
    // it starts.
    bool SkipPast(std::string_view end)
    {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string_view::npos)
            return false;
        at_ = found + end.size();
        return true;
    }

    void SkipBlanks()
    {
        while (at_ < text_.size() && IsXmlBlank(text_[at_]))
            ++at_;
    }

    // Blanks and comments between elements; anything else of the prolog is refused.
    bool SkipMisc()
    {
        for (;;) {
            SkipBlanks();
            // Has to come before the test for "<!", which a comment begins with as well.
            if (Ahead("<!--")) {
                if (!SkipPast("-->"))
                    return Refuse("a comment is not closed");
            } else if (Ahead("<!")) {
                return Refuse("DOCTYPE declarations and CDATA sections are not read");
            } else if (Ahead("<?")) {
                return Refuse("processing instructions are not read");
            } else {
                return true;
            }
        }
    }

    bool Name(std::string& name)
    {
        const std::size_t start = at_;
        if (at_ == text_.size() || !(IsIdentifierStart(text_[at_]) || text_[at_] == ':'))
            return Refuse("a name was expected");
        while (at_ < text_.size() && IsNameByte(text_[at_]))
            ++at_;
        name.assign(text_.substr(start, at_ - start));
        return true;
    }

    // "&...;" at At, resolved into Out.
    bool Reference(std::string& out)
    {
        const std::size_t semi = text_.find(';', at_);
        // The limit keeps a stray '&' from pairing with a semicolon far away. The longest plain
        // reference, "&#x10FFFF;", has its semicolon at distance 9.
        if (semi == std::string_view::npos || semi - at_ > 12)
            return Refuse("a '&' that starts no entity");
        const std::string_view ref = text_.substr(at_ + 1, semi - at_ - 1);
        static const std::pair<std::string_view, char> named[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        const auto found = std::find_if(std::begin(named), std::end(named), [&](const auto& n) { return n.first == ref; });
        if (found != std::end(named)) {
            out += found->second;
        } else if (ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            std::uint32_t code = 0;
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            for (char c : digits) {
                // Letters count as digits only after a lower-case 'x'; in a decimal reference they
                // give -1 and are refused.
                const int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                             : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                // The range is tested before each multiplication, so code reaches at most
                // 0x10FFFFF and can not overflow 32 bits. What the last digit adds is caught after
                // the loop.
                if (d < 0 || code > 0x10FFFF)
                    return Refuse("a character reference that is no number");
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
            }
            // Refuses "&#x;", which has no digits, as well as zero, surrogates and values past the
            // last code point.
            if (digits.empty() || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return Refuse("a character reference to no character");
            AppendUtf8(out, code);
        } else {
            return Refuse("the entity &" + std::string(ref) + "; is not read");
        }
        at_ = semi + 1;
        return true;
    }

    // The value ends at the same kind of quote that opened it, so the other kind may stand inside.
    // A break written as "&#10;" stays a break, as only raw ones become spaces.
    bool AttributeValue(std::string& value)
    {
        if (at_ == text_.size() || (text_[at_] != '"' && text_[at_] != '\''))
            return Refuse("an attribute's value must be quoted");
        const char quote = text_[at_++];
        while (at_ < text_.size() && text_[at_] != quote) {
            const char c = text_[at_];
            if (c == '<')
                return Refuse("a '<' in an attribute's value");
            if (c == '&') {
                if (!Reference(value))
                    return false;
                // Reference has already moved past the ';', so the step at the end of the loop
                // must not run.
                continue;
            }
            // Line breaks and tabs read as spaces, a CR LF as one.
            if (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n')
                ++at_;
            // For CR LF, c is still the CR: one space is added, and the step below passes the LF.
            value += IsXmlBlank(c) ? ' ' : c;
            ++at_;
        }
        if (at_ == text_.size())
            return Refuse("an attribute's value is not closed");
        ++at_;
        return true;
    }

    // at_ must stand on the '<' of a start tag. The root has depth 0, and the limit also bounds
    // the recursion through Content.
    bool Element(XmlElement& element, int depth)
    {
        if (depth >= MaxXmlDepth)
            return Refuse("elements nested deeper than " + std::to_string(MaxXmlDepth));
        element.line = lines_.LineAt(at_);
        ++at_;  // '<'
        if (!Name(element.name))
            return false;
        for (;;) {
            // Remembers whether a blank was skipped: a="1"b="2" is refused, while "/>" and ">" may
            // follow directly, as they are tested first.
            const std::size_t before = at_;
            SkipBlanks();
            if (Ahead("/>")) {
                at_ += 2;
                // An element closed this way has no content, so its text and children stay empty.
                return true;
            }
            if (Ahead(">")) {
                ++at_;
                break;
            }
            if (before == at_)
                return Refuse("a blank was expected between attributes");
            std::string key;
            std::string value;
            if (!Name(key))
                return false;
            SkipBlanks();
            if (!Ahead("="))
                return Refuse("an attribute without '='");
            ++at_;
            SkipBlanks();
            if (!AttributeValue(value))
                return false;
            const bool twice = std::any_of(element.attributes.begin(), element.attributes.end(),
                                           [&](const auto& a) { return a.first == key; });
            if (twice)
                return Refuse("the attribute " + key + " is given twice");
            element.attributes.emplace_back(std::move(key), std::move(value));
        }
        return Content(element, depth);
    }

    // Starts after the '>' of the start tag and returns true only past the matching end tag. Text
    // around children and comments is joined, and trimmed once at the end.
    bool Content(XmlElement& element, int depth)
    {
        std::string text;
        for (;;) {
            if (at_ == text_.size())
                return Refuse("the element " + element.name + " is not closed");
            const char c = text_[at_];
            if (c == '&') {
                if (!Reference(text))
                    return false;
            } else if (Ahead("</")) {
                // The tests go from the longer marks to the bare '<', which would otherwise take
                // an end tag or a comment for a child.
                at_ += 2;
                std::string name;
                if (!Name(name))
                    return false;
                SkipBlanks();
                if (name != element.name || !Ahead(">"))
                    return Refuse("the element " + element.name + " is closed by </" + name + ">");
                ++at_;
                element.text = std::string(Trim(text));
                return true;
            } else if (Ahead("<!--")) {
                if (!SkipPast("-->"))
                    return Refuse("a comment is not closed");
            } else if (Ahead("<!") || Ahead("<?")) {
                return Refuse("CDATA sections and processing instructions are not read");
            } else if (c == '<') {
                // The recursion adds only to the child's own children, so the reference to back()
                // holds until it returns.
                element.children.emplace_back();
                if (!Element(element.children.back(), depth + 1))
                    return false;
            } else {
                // CR LF and a lone CR both become one LF, whereas in an attribute's value they
                // become a space.
                if (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n')
                    ++at_;
                text += c == '\r' ? '\n' : c;
                ++at_;
            }
        }
    }

    std::string_view text_;
    XmlLines lines_;
    std::size_t at_ = 0;
    XmlReadStatus status_;
};

} // namespace

// Attributes come first, then the first child of that name. The pointer leads into this element
// and lasts as long as it is unchanged; null tells a missing value from an empty one.
const std::string* XmlElement::Value(std::string_view key) const
{
    for (const auto& [name, value] : attributes) {
        if (name == key)
            return &value;
    }
    for (const XmlElement& child : children) {
        if (child.name == key)
            return &child.text;
    }
    return nullptr;
}

XmlReadStatus ReadXmlSubset(std::string_view text, XmlElement& root)
{
    return SubsetReader(text).Read(root);
}

#ifdef _WIN32
// XmlPugixml.cpp defines ReadXml as well, so a Windows program can link only one of the two files.
XmlReadStatus ReadXml(std::string_view text, XmlElement& root)
{
    return ReadXmlSubset(text, root);
}
#endif

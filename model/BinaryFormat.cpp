#include "BinaryFormat.h"

namespace {

bool IsLetterLike(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

unsigned char LowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

} // namespace

bool IsIdentifierText(std::string_view text)
{
    if (text.empty() || !IsLetterLike(static_cast<unsigned char>(text[0])))
        return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!IsLetterLike(u) && !(u >= '0' && u <= '9') && u != '.')
            return false;
    }
    return true;
}

bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IsBlockWord(std::string_view word)
{
    for (const std::string_view block : {"object", "inherited", "inline", "end"}) {
        if (SameWord(word, block))
            return true;
    }
    return false;
}

std::string DesignerResourceName(std::string_view rootClass)
{
    std::string name(rootClass);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return name;
}

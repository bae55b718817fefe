/*
 * Quotes a path only where NeedsQuotes finds that printing it raw would mislead, and then escapes
 * it byte by byte.
 */
#include "QuotedPath.h"

#include <algorithm>

namespace {

bool IsControl(char c)
{
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control character
    // without the cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

bool NeedsQuotes(std::string_view path)
{
    if (path.empty())
        return false;
    return path.front() == ' ' || path.back() == ' ' || path.front() == '"'
           || std::any_of(path.begin(), path.end(), IsControl);
}

void AppendEscaped(char c, std::string& out)
{
    switch (c) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    default: break;
    }
    if (!IsControl(c)) {
        out += c;
        return;
    }
    const auto u = static_cast<unsigned char>(c);
    // Three octal digits in every case, so that a digit after the escape is not read as part of
    // it: 0x1B becomes \033.
    out += '\\';
    out += static_cast<char>('0' + (u >> 6));
    out += static_cast<char>('0' + ((u >> 3) & 7));
    out += static_cast<char>('0' + (u & 7));
}

} // namespace

std::string QuotedPath(std::string_view path)
{
    if (!NeedsQuotes(path))
        return std::string(path);
    std::string quoted = "\"";
    for (char c : path)
        AppendEscaped(c, quoted);
    return quoted += '"';
}

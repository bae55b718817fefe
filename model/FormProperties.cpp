#include "FormProperties.h"

#include "FormLines.h"
#include "StrTools.h"

#include <algorithm>
#include <charconv>

std::optional<PropertyLine> ReadProperty(std::string_view line, std::size_t index)
{
    std::size_t p = 0;
    while (p < line.size() && static_cast<unsigned char>(line[p]) <= 32)
        ++p;
    const std::size_t nameStart = p;
    if (p == line.size() || !IsIdentifierStart(line[p]))
        return std::nullopt;
    while (p < line.size() && (IsIdentifierByte(line[p]) || line[p] == '.'))
        ++p;
    const std::size_t nameEnd = p;
    while (p < line.size() && static_cast<unsigned char>(line[p]) <= 32)
        ++p;
    if (p == line.size() || line[p] != '=')
        return std::nullopt;
    ++p;
    while (p < line.size() && static_cast<unsigned char>(line[p]) <= 32)
        ++p;
    PropertyLine property;
    property.line = index;
    property.name = line.substr(nameStart, nameEnd - nameStart);
    property.valueOffset = p;
    property.value = Trim(line.substr(p));
    return property;
}

namespace {

// Lines that belong to a value begun on an earlier line: a list "( … )" or
// binary data "{ … }". Collections are blocks of their own.
class LongValues {
public:
    // True when Line is inside such a value (and so is no property).
    bool Inside(std::string_view line)
    {
        if (closer_ == 0)
            return false;
        const std::string_view t = Trim(line);
        if (!t.empty() && t.back() == closer_)
            closer_ = 0;
        return true;
    }
    void After(const PropertyLine& property)
    {
        if (property.value == "(")
            closer_ = ')';
        else if (property.value == "{")
            closer_ = '}';
    }

private:
    char closer_ = 0;
};

} // namespace

std::string_view ObjectName(const LineList& lines, std::size_t header)
{
    return SplitHeader(Trim(lines[header])).name;
}

std::optional<long long> IntegerValue(std::string_view value)
{
    // Fifteen digits at most: places added up stay far from overflow.
    const std::size_t sign = value.size() > 1 && value[0] == '-' ? 1 : 0;
    if (value.size() - sign > 15)
        return std::nullopt;
    long long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return number;
}

const PropertyLine* FindProperty(const std::vector<PropertyLine>& properties, std::string_view name)
{
    for (const PropertyLine& property : properties) {
        if (SameIgnoringCase(property.name, name))
            return &property;
    }
    return nullptr;
}

std::vector<PropertyLine> DirectProperties(const LineList& lines, std::size_t header)
{
    std::vector<PropertyLine> properties;
    LongValues longValues;
    int depth = 0;  // blocks opened since the header: items and nested objects
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        if (longValues.Inside(lines[i]))
            continue;
        switch (ClassifyBlockLine(lines[i])) {
        case LineKind::Opener:
        case LineKind::Item:
            ++depth;
            continue;
        case LineKind::BlockEnd:
            if (depth-- == 0)
                return properties;
            continue;
        default:
            break;
        }
        if (depth != 0)
            continue;
        if (std::optional<PropertyLine> property = ReadProperty(lines[i], i)) {
            longValues.After(*property);
            properties.push_back(*property);
        }
    }
    return properties;
}

std::vector<std::size_t> DirectChildren(const LineList& lines, std::size_t header)
{
    std::vector<std::size_t> children;
    LongValues longValues;
    int depth = 0;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        if (longValues.Inside(lines[i]))
            continue;
        const LineKind kind = ClassifyBlockLine(lines[i]);
        if (kind == LineKind::Opener) {
            if (depth == 0)
                children.push_back(i);
            ++depth;
        } else if (kind == LineKind::Item) {
            ++depth;
        } else if (kind == LineKind::BlockEnd) {
            if (depth-- == 0)
                break;
        } else if (std::optional<PropertyLine> property = ReadProperty(lines[i], i)) {
            longValues.After(*property);
        }
    }
    return children;
}

std::vector<IdentifierProperty> IdentifierProperties(const LineList& lines, const std::vector<std::string>& names)
{
    std::vector<IdentifierProperty> found;
    constexpr std::size_t NoOwner = static_cast<std::size_t>(-1);
    std::vector<std::size_t> owners;  // the owner's header of each open block, innermost last
    LongValues longValues;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (longValues.Inside(lines[i]))
            continue;
        switch (ClassifyBlockLine(lines[i])) {
        case LineKind::Opener:
            owners.push_back(i);
            continue;
        case LineKind::Item:
            owners.push_back(owners.empty() ? NoOwner : owners.back());
            continue;
        case LineKind::BlockEnd:
            if (!owners.empty())
                owners.pop_back();
            continue;
        default:
            break;
        }
        std::optional<PropertyLine> property = ReadProperty(lines[i], i);
        if (!property)
            continue;
        longValues.After(*property);
        const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return !name.empty() && SameIgnoringCase(name, property->value);
        });
        if (named && IsIdentifier(property->value) && !owners.empty() && owners.back() != NoOwner)
            found.push_back({*property, owners.back()});
    }
    return found;
}

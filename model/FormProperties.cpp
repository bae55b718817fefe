#include "FormProperties.h"

#include "FormLines.h"
#include "StrTools.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace {

// The bytes of a property's name ("Font.Name"): those of a name, and dots.
struct NameBytes {
    bool in[256] = {};
    NameBytes()
    {
        for (int c = 0; c < 256; ++c)
            in[c] = IsIdentifierByte(static_cast<char>(c)) || c == '.';
    }
};
const NameBytes PropertyNameBytes;

} // namespace

std::optional<PropertyLine> ReadProperty(std::string_view line, std::size_t index)
{
    std::size_t p = LeadingBlanks(line);
    const std::size_t nameStart = p;
    if (p == line.size() || !IsIdentifierStart(line[p]))
        return std::nullopt;
    // Every line of a form is read here several times when objects go.
    while (p < line.size() && PropertyNameBytes.in[static_cast<unsigned char>(line[p])])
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

// A line of a string's parts: 'text', #13 and their joins.
bool IsStringPart(std::string_view t)
{
    return !t.empty() && (t.front() == '\'' || t.front() == '#');
}

// How many more lists Text opens than it closes, quoted text passed over.
int ListDepthChange(std::string_view text)
{
    int change = 0;
    bool quoted = false;  // a doubled quote inside text turns this twice
    for (char c : text) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++change;
        else if (!quoted && c == ')')
            --change;
    }
    return change;
}

} // namespace

void ValueExtent::Start(std::string_view value)
{
    state_ = State::Closed;
    if (value.empty()) {
        state_ = State::FirstPart;
    } else if (value.front() == '(') {
        // Lists nest: "( 'a' () 'b' ())".
        listDepth_ = ListDepthChange(value);
        if (listDepth_ > 0)
            state_ = State::List;
    } else if (value.front() == '{' && value.back() != '}') {
        state_ = State::UntilCloser;
        closer_ = '}';
    } else if (value.back() == '+') {
        state_ = State::StringParts;
    }
}

bool ValueExtent::Takes(std::string_view line)
{
    const std::string_view t = Trim(line);
    switch (state_) {
    case State::Closed:
        return false;
    case State::List:
        listDepth_ += ListDepthChange(t);
        if (listDepth_ <= 0)
            state_ = State::Closed;
        return true;
    case State::UntilCloser:
        if (!t.empty() && t.back() == closer_)
            state_ = State::Closed;
        return true;
    case State::FirstPart:
        // Only a string, list or binary data is written below its name.
        if (IsStringPart(t) || (!t.empty() && (t.front() == '(' || t.front() == '{'))) {
            Start(t);
            return true;
        }
        break;
    case State::StringParts:
        // A line that is no string part ends a damaged value rather than
        // hiding the object's end.
        if (IsStringPart(t)) {
            if (t.back() != '+')
                state_ = State::Closed;
            return true;
        }
        break;
    }
    state_ = State::Closed;
    return false;
}

namespace {

// Lines that belong to a value begun on an earlier line. Collections are
// blocks of their own.
class LongValues {
public:
    // True when Line is inside such a value (and so is no property).
    bool Inside(std::string_view line) { return extent_.Open() && extent_.Takes(line); }
    void After(const PropertyLine& property) { extent_.Start(property.value); }

private:
    ValueExtent extent_;
};

} // namespace

std::string_view ObjectName(const LineList& lines, std::size_t header)
{
    return SplitHeader(Trim(lines[header])).name;
}

std::optional<std::string_view> PropertyAfterValue(std::string_view value)
{
    if (value.find('=') == std::string_view::npos)
        return std::nullopt;  // most values
    bool quoted = false;  // a doubled quote inside text turns this twice
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\'') {
            quoted = !quoted;
            continue;
        }
        // A name after a blank: the value's own first word is no property.
        if (quoted || i == 0 || static_cast<unsigned char>(value[i - 1]) > 32 || !IsIdentifierStart(value[i]))
            continue;
        std::size_t end = i;
        while (end < value.size() && PropertyNameBytes.in[static_cast<unsigned char>(value[end])])
            ++end;
        std::size_t equals = end;
        while (equals < value.size() && static_cast<unsigned char>(value[equals]) <= 32)
            ++equals;
        if (equals < value.size() && value[equals] == '=')
            return value.substr(i, end - i);
    }
    return std::nullopt;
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

std::vector<PropertyLine> DirectProperties(const LineList& lines, std::size_t header, const BlockEnds* ends)
{
    // Ends are found from block headers: from a line that is none, the
    // scan reads on as ever.
    if (ends && (header >= lines.size() || ClassifyBlockLine(lines[header]) != LineKind::Opener))
        ends = nullptr;
    std::vector<PropertyLine> properties;
    properties.reserve(16);  // most objects' properties: one allocation, not several
    LongValues longValues;
    int depth = 0;  // blocks opened since the header: items and nested objects
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        if (longValues.Inside(lines[i]))
            continue;
        switch (ClassifyBlockLine(lines[i])) {
        case LineKind::Opener:
        case LineKind::Item:
            if (depth == 0 && ends) {
                // A block never closed leaves nothing after it to the object.
                const std::optional<std::size_t> end = ends->EndOf(i);
                if (!end)
                    return properties;
                i = *end;
                continue;
            }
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

void DirectPropertiesAndChildren(const LineList& lines, std::size_t header, const BlockEnds& ends,
                                 std::vector<PropertyLine>& properties, std::vector<std::size_t>& children)
{
    properties.clear();
    children.clear();
    if (header >= lines.size() || ClassifyBlockLine(lines[header]) != LineKind::Opener) {
        properties = DirectProperties(lines, header);
        children = DirectChildren(lines, header);
        return;
    }
    properties.reserve(16);
    LongValues longValues;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        if (longValues.Inside(lines[i]))
            continue;
        switch (ClassifyBlockLine(lines[i])) {
        case LineKind::Opener:
        case LineKind::Item: {
            if (ClassifyBlockLine(lines[i]) == LineKind::Opener)
                children.push_back(i);
            // A block never closed leaves nothing after it to the object.
            const std::optional<std::size_t> end = ends.EndOf(i);
            if (!end)
                return;
            i = *end;
            continue;
        }
        case LineKind::BlockEnd:
            return;
        default:
            break;
        }
        if (std::optional<PropertyLine> property = ReadProperty(lines[i], i)) {
            longValues.After(*property);
            properties.push_back(*property);
        }
    }
}

std::vector<std::size_t> DirectChildren(const LineList& lines, std::size_t header, const BlockEnds* ends)
{
    if (ends && (header >= lines.size() || ClassifyBlockLine(lines[header]) != LineKind::Opener))
        ends = nullptr;
    std::vector<std::size_t> children;
    LongValues longValues;
    int depth = 0;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        if (longValues.Inside(lines[i]))
            continue;
        const LineKind kind = ClassifyBlockLine(lines[i]);
        if (kind == LineKind::Opener || kind == LineKind::Item) {
            if (kind == LineKind::Opener && depth == 0)
                children.push_back(i);
            if (depth == 0 && ends) {
                const std::optional<std::size_t> end = ends->EndOf(i);
                if (!end)
                    break;
                i = *end;
                continue;
            }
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

namespace {

// Only a line ending in "(" or "{" can start a value of several lines: the
// other lines need not be read as properties to follow the values. T is
// the line trimmed.
bool MayOpenLongValue(std::string_view t)
{
    return !t.empty() && (t.back() == '(' || t.back() == '{');
}

} // namespace

bool ValuesHideBlockLines(const LineList& lines)
{
    // The values as DirectChildren follows them, over the whole form.
    LongValues longValues;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (longValues.Inside(line)) {
            const LineKind kind = ClassifyBlockLine(line);
            if (kind == LineKind::Opener || kind == LineKind::Item || kind == LineKind::BlockEnd)
                return true;
            continue;
        }
        if (!MayOpenLongValue(Trim(line)) || ClassifyBlockLine(line) != LineKind::Other)
            continue;
        if (std::optional<PropertyLine> property = ReadProperty(line, i))
            longValues.After(*property);
    }
    return false;
}

namespace {

// Names whose letters of any case are alike.
struct CaselessHash {
    std::size_t operator()(std::string_view name) const
    {
        std::size_t hash = 14695981039346656037u;
        for (char c : name)
            hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211u;
        return hash;
    }
};
struct CaselessEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameIgnoringCase(a, b); }
};

// T, a trimmed line, ends in "= Name": only such a line can hold a name as
// its whole value.
bool EndsInNameAfterEquals(std::string_view t)
{
    const std::string_view& line = t;
    const std::size_t end = t.size();
    std::size_t start = end;
    while (start > 0 && IsIdentifierByte(line[start - 1]))
        --start;
    if (start == end || !IsIdentifierStart(line[start]))
        return false;
    while (start > 0 && static_cast<unsigned char>(line[start - 1]) <= 32)
        --start;
    return start > 0 && line[start - 1] == '=';
}

constexpr std::size_t NoName = static_cast<std::size_t>(-1);

} // namespace

namespace {

// The property lines whose whole value is a name, each with its object:
// found from Ends where given, else by following the owner of each open
// block line by line.
std::vector<IdentifierProperty> LinesNamingAnObject(const LineList& lines, const BlockEnds* ends,
                                                    const std::vector<bool>* blanked)
{
    std::vector<IdentifierProperty> found;
    constexpr std::size_t NoOwner = static_cast<std::size_t>(-1);
    std::vector<std::size_t> owners;  // without Ends: the owner's header of each open block, innermost last
    LongValues longValues;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (blanked && i < blanked->size() && (*blanked)[i])
            continue;
        if (longValues.Inside(lines[i]))
            continue;
        if (!ends) {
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
        }
        // Most lines neither start a value of several lines nor end in a name.
        const std::string_view t = Trim(lines[i]);
        if (!MayOpenLongValue(t) && !EndsInNameAfterEquals(t))
            continue;
        if (ends && ClassifyBlockLine(lines[i]) != LineKind::Other)
            continue;
        std::optional<PropertyLine> property = ReadProperty(lines[i], i);
        if (!property)
            continue;
        longValues.After(*property);
        if (!IsIdentifier(property->value))
            continue;
        std::optional<std::size_t> owner;
        if (ends)
            owner = ends->ObjectAround(i);
        else if (!owners.empty() && owners.back() != NoOwner)
            owner = owners.back();
        if (owner)
            found.push_back({*property, *owner, NoName});
    }
    return found;
}

} // namespace

std::vector<IdentifierProperty> IdentifierProperties(const LineList& lines, const std::vector<std::string_view>& names,
                                                     const BlockEnds* ends, const std::vector<bool>* blanked)
{
    // The lines whose whole value is a name come first: they are few, while
    // Names may be hundreds of thousands.
    std::vector<IdentifierProperty> found = LinesNamingAnObject(lines, ends, blanked);
    if (found.empty())
        return found;
    // Each line gets the first of Names its value is.
    std::unordered_map<std::string_view, std::vector<std::size_t>, CaselessHash, CaselessEqual> linesOfValue;
    for (std::size_t k = 0; k < found.size(); ++k)
        linesOfValue[found[k].property.value].push_back(k);
    for (std::size_t n = 0; n < names.size(); ++n) {
        const auto lines = names[n].empty() ? linesOfValue.end() : linesOfValue.find(names[n]);
        if (lines == linesOfValue.end())
            continue;
        for (std::size_t k : lines->second) {
            if (found[k].name == NoName)
                found[k].name = n;
        }
    }
    found.erase(std::remove_if(found.begin(), found.end(), [](const IdentifierProperty& p) { return p.name == NoName; }),
                found.end());
    return found;
}

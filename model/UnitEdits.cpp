#include "UnitEdits.h"

#include "StrTools.h"

#include <algorithm>

namespace {

// Where Offset of the old text stands after the replacements.
std::size_t OffsetAfter(const std::vector<UnitTextEdit>& replacements, std::size_t offset)
{
    std::size_t moved = offset;
    for (const UnitTextEdit& r : replacements) {
        if (r.offset + r.size <= offset)
            moved = moved - r.size + r.with.size();
    }
    return moved;
}

// The line of Offset: line breaks before it, CR LF counted once, plus one.
std::size_t LineAt(std::string_view text, std::size_t offset)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n');
}

std::size_t LineStart(std::string_view text, std::size_t at)
{
    const std::size_t found = text.find_last_of("\r\n", at == 0 ? std::string_view::npos : at - 1);
    return at == 0 || found == std::string_view::npos ? 0 : found + 1;
}

std::size_t LineEnd(std::string_view text, std::size_t at)
{
    const std::size_t found = text.find_first_of("\r\n", at);
    return found == std::string_view::npos ? text.size() : found;
}

bool AllBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), IsBlank);
}

// Whether a comment token ends within its own bytes (a Pascal { or (*, a
// C /*, a // without a continuing backslash).
bool CommentClosed(std::string_view comment)
{
    if (comment.substr(0, 2) == "//")
        return comment.back() != '\\';
    if (comment.front() == '{')
        return comment.size() >= 2 && comment.back() == '}';
    return comment.size() >= 4 && comment.substr(comment.size() - 2) == (comment[1] == '*' && comment[0] == '(' ? "*)" : "*/");
}

// Whether the rest of a line holds nothing but blanks and comments closed on it.
bool BlankOrComments(std::string_view rest, UnitLanguage language)
{
    for (const UnitToken& token : TokenizeUnit(rest, language)) {
        if (token.kind != UnitTokenKind::Comment || !CommentClosed(token.In(rest)))
            return false;
    }
    return true;
}

bool IsDeletion(const UnitTextEdit& r)
{
    return r.size > 0 && r.with.empty();
}

// The replacements in the order of the text, deletions that overlap or
// touch joined into one (two declarations on a line each take the blank
// between them). Any other overlap is a fault: UnitEditsOverlap.
std::vector<UnitTextEdit> Merged(std::string_view text, std::vector<UnitTextEdit> replacements, std::vector<bool>& joined)
{
    // At one offset an insertion comes before what replaces bytes there.
    std::stable_sort(replacements.begin(), replacements.end(), [](const UnitTextEdit& a, const UnitTextEdit& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.size == 0 && b.size > 0;
    });
    std::vector<UnitTextEdit> merged;
    joined.clear();
    for (UnitTextEdit& r : replacements) {
        if (!merged.empty()) {
            UnitTextEdit& last = merged.back();
            const std::size_t lastEnd = last.offset + last.size;
            if (IsDeletion(last) && IsDeletion(r) && r.offset <= lastEnd) {
                last.size = std::max(lastEnd, r.offset + r.size) - last.offset;
                joined.back() = true;
                continue;
            }
            if (r.offset < lastEnd)
                throw UnitEditsOverlap(LineAt(text, r.offset));
        }
        merged.push_back(std::move(r));
        joined.push_back(false);
    }
    return merged;
}

// The whole lines of a deletion that leaves nothing on them but blanks
// and comments closed there; the deletion itself when it leaves more.
UnitTextEdit WholeLinesWhenEmptied(std::string_view text, const UnitTextEdit& deletion, UnitLanguage language)
{
    const std::size_t start = LineStart(text, deletion.offset);
    const std::size_t deletionEnd = deletion.offset + deletion.size;
    const std::size_t end = LineEnd(text, deletionEnd);
    if (LineStart(text, deletionEnd) == deletionEnd)  // it ends with a line break: its lines go whole
        return deletion;
    if (!AllBlank(text.substr(start, deletion.offset - start))
        || !BlankOrComments(text.substr(deletionEnd, end - deletionEnd), language))
        return deletion;
    return {start, end + LineBreakLength(text, end) - start, {}};
}

// The replacements of one text ready to apply: merged (see Merged), and a
// joined deletion that empties its lines taking them whole, as a
// declaration alone on its line goes, when no other change stands there.
std::vector<UnitTextEdit> Prepared(std::string_view text, std::vector<UnitTextEdit> replacements, UnitLanguage language)
{
    std::vector<bool> joined;
    std::vector<UnitTextEdit> merged = Merged(text, std::move(replacements), joined);
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (!joined[i])
            continue;
        const UnitTextEdit whole = WholeLinesWhenEmptied(text, merged[i], language);
        const bool clearOfOthers = (i == 0 || merged[i - 1].offset + merged[i - 1].size <= whole.offset)
                                   && (i + 1 == merged.size() || merged[i + 1].offset >= whole.offset + whole.size);
        if (clearOfOthers)
            merged[i] = whole;
    }
    return merged;
}

// Text with the replacements made; they do not overlap.
std::string Applied(std::string_view text, const std::vector<UnitTextEdit>& replacements)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (const UnitTextEdit& r : replacements) {
        out.append(text.substr(at, r.offset - at)).append(r.with);
        at = r.offset + r.size;
    }
    out.append(text.substr(at));
    return out;
}

// What goes with a whole declaration: its lines, when nothing else stands on
// them; else the declaration and the blanks between it and the rest.
UnitTextEdit DeclarationRemoval(std::string_view text, ByteSpan declaration, UnitLanguage language)
{
    const std::size_t start = LineStart(text, declaration.offset);
    const std::size_t end = LineEnd(text, declaration.end());
    const bool restIsFree = BlankOrComments(text.substr(declaration.end(), end - declaration.end()), language);
    if (AllBlank(text.substr(start, declaration.offset - start)) && restIsFree)
        return {start, end + LineBreakLength(text, end) - start, {}};
    if (!restIsFree) {
        std::size_t after = declaration.end();
        while (after < end && IsBlank(text[after]))
            ++after;
        return {declaration.offset, after - declaration.offset, {}};
    }
    std::size_t before = declaration.offset;
    while (before > start && IsBlank(text[before - 1]))
        --before;
    return {before, declaration.end() - before, {}};
}

// The fields of one declaration: [first, last) of the scan's fields.
struct Group {
    std::size_t first = 0;
    std::size_t last = 0;
};

std::vector<Group> DeclarationGroups(const std::vector<UnitField>& fields)
{
    std::vector<Group> groups;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (groups.empty() || fields[i].declaration.offset != fields[groups.back().first].declaration.offset)
            groups.push_back({i, i});
        groups.back().last = i + 1;
    }
    return groups;
}

// What takes the names not kept out of a list, each with its comma: a run of
// them after a kept name goes from that name's end, a run at the start up to
// the next kept name. Some name is kept.
void ListRemovals(const std::vector<UnitField>& fields, Group group, const std::vector<bool>& keep,
                  std::vector<UnitTextEdit>& out)
{
    for (std::size_t i = group.first; i < group.last;) {
        if (keep[i]) {
            ++i;
            continue;
        }
        std::size_t runEnd = i;
        while (runEnd < group.last && !keep[runEnd])
            ++runEnd;
        if (i > group.first) {
            const std::size_t from = fields[i - 1].item.end();
            out.push_back({from, fields[runEnd - 1].item.end() - from, {}});
        } else {
            const std::size_t from = fields[i].item.offset;
            out.push_back({from, fields[runEnd].item.offset - from, {}});
        }
        i = runEnd;
    }
}

// The fields to go: those named, but those kept for a reason (in Kept).
std::vector<bool> FieldsToRemove(const UnitScan& scan, const std::vector<std::string>& names,
                                 const std::vector<std::string>& neededClasses, std::vector<std::size_t>& kept,
                                 std::vector<FieldKeptBecause>& reasons)
{
    const std::vector<UnitField>& fields = scan.fields;
    std::vector<bool> remove(fields.size(), false);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool named = std::any_of(names.begin(), names.end(),
                                       [&](const std::string& n) { return SameNameAnyCase(n, fields[i].name); });
        if (named && fields[i].inConditional) {
            kept.push_back(i);
            reasons.push_back(FieldKeptBecause::InConditional);
        }
        remove[i] = named && !fields[i].inConditional;
    }
    const auto ofClass = [&](std::size_t i, const std::string& c) {
        return SameName(TypeBaseName(fields[i].type), c, scan.language);
    };
    for (const std::string& needed : neededClasses) {
        std::size_t firstGoing = fields.size();
        bool oneStays = false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!ofClass(i, needed))
                continue;
            oneStays = oneStays || !remove[i];
            if (remove[i] && firstGoing == fields.size())
                firstGoing = i;
        }
        if (!oneStays && firstGoing < fields.size()) {
            remove[firstGoing] = false;
            kept.push_back(firstGoing);
            reasons.push_back(FieldKeptBecause::LastOfNeededClass);
        }
    }
    return remove;
}

// The line break that ends the line of At, or, on the text's last line, the
// text's first line break (CR LF when it has none).
std::string LineBreakOf(std::string_view text, std::size_t at)
{
    std::size_t end = LineEnd(text, at);
    if (end == text.size())
        end = LineEnd(text, 0);
    const std::size_t length = LineBreakLength(text, end);
    return length > 0 ? std::string(text.substr(end, length)) : std::string("\r\n");
}

std::string OwnDeclaration(std::string_view text, const UnitField& field, const std::string& type, UnitLanguage language)
{
    if (language == UnitLanguage::Pascal)
        return field.name + ": " + type + ";";
    return type + " " + std::string(text.substr(field.item.offset, field.item.size)) + ";";
}

// Retypes the names of one declaration: the type changes when every name
// takes the new type of the first name or keeps its type; the others go to
// lines of their own after the declaration's last line.
void RetypeGroup(std::string_view text, const UnitScan& scan, Group group, const std::vector<const std::string*>& newTypes,
                 std::vector<UnitTextEdit>& out)
{
    const std::vector<UnitField>& fields = scan.fields;
    bool anyKeepsType = false;
    for (std::size_t i = group.first; i < group.last; ++i)
        anyKeepsType = anyKeepsType || newTypes[i] == nullptr;
    const std::string* listType = anyKeepsType ? nullptr : newTypes[group.first];
    std::vector<bool> stays(fields.size(), true);
    std::string ownLines;
    const UnitField& first = fields[group.first];
    const std::size_t lineStart = LineStart(text, first.declaration.offset);
    std::size_t indentEnd = lineStart;
    while (indentEnd < text.size() && IsBlank(text[indentEnd]))
        ++indentEnd;
    const std::string_view indent = text.substr(lineStart, indentEnd - lineStart);
    const std::string lineBreak = LineBreakOf(text, first.declaration.end());
    for (std::size_t i = group.first; i < group.last; ++i) {
        if (newTypes[i] == nullptr || (listType && *newTypes[i] == *listType))
            continue;
        stays[i] = false;
        ownLines.append(indent).append(OwnDeclaration(text, fields[i], *newTypes[i], scan.language)).append(lineBreak);
    }
    if (listType)
        out.push_back({first.typeSpan.offset, first.typeSpan.size, *listType});
    ListRemovals(fields, group, stays, out);
    if (ownLines.empty())
        return;
    const std::size_t end = LineEnd(text, first.declaration.end());
    const std::size_t breakLength = LineBreakLength(text, end);
    if (breakLength == 0)
        ownLines.insert(0, lineBreak);
    out.push_back({end + breakLength, 0, ownLines});
}

} // namespace

FieldRemoval RemoveFields(std::string_view text, const UnitScan& scan, const std::vector<std::string>& names,
                          const std::vector<std::string>& neededClasses)
{
    const std::vector<UnitField>& fields = scan.fields;
    std::vector<std::size_t> kept;
    std::vector<FieldKeptBecause> reasons;
    const std::vector<bool> remove = FieldsToRemove(scan, names, neededClasses, kept, reasons);
    FieldRemoval result;
    std::vector<bool> keep(remove.size());
    std::transform(remove.begin(), remove.end(), keep.begin(), [](bool r) { return !r; });
    std::vector<UnitTextEdit> replacements;
    for (const Group group : DeclarationGroups(fields)) {
        const bool all = std::all_of(remove.begin() + group.first, remove.begin() + group.last, [](bool r) { return r; });
        if (all) {
            replacements.push_back(DeclarationRemoval(text, fields[group.first].declaration, scan.language));
        } else {
            ListRemovals(fields, group, keep, replacements);
        }
        for (std::size_t i = group.first; i < group.last; ++i) {
            if (remove[i])
                result.removed.push_back({fields[i].name, fields[i].line});
        }
    }
    replacements = Prepared(text, std::move(replacements), scan.language);
    result.text = Applied(text, replacements);
    std::vector<std::size_t> order(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return kept[a] < kept[b]; });
    for (std::size_t k : order) {
        const UnitField& field = fields[kept[k]];
        const std::size_t line = LineAt(result.text, OffsetAfter(replacements, field.nameSpan.offset));
        result.kept.push_back({field.name, field.type, line, reasons[k]});
    }
    return result;
}

FieldRetyping RetypeFields(std::string_view text, const UnitScan& scan, const std::vector<FieldRetype>& retypes)
{
    const std::vector<UnitField>& fields = scan.fields;
    std::vector<const std::string*> newTypes(fields.size(), nullptr);
    FieldRetyping result;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (const FieldRetype& retype : retypes) {
            if (SameNameAnyCase(retype.name, fields[i].name))
                newTypes[i] = &retype.newType;
        }
        if (newTypes[i])
            result.retyped.push_back(fields[i].name);
    }
    std::vector<UnitTextEdit> replacements;
    for (const Group group : DeclarationGroups(fields)) {
        if (std::any_of(newTypes.begin() + group.first, newTypes.begin() + group.last, [](auto t) { return t != nullptr; }))
            RetypeGroup(text, scan, group, newTypes, replacements);
    }
    result.text = WithUnitEdits(text, std::move(replacements), scan.language);
    return result;
}

std::string WithUnitEdits(std::string_view text, std::vector<UnitTextEdit> edits, UnitLanguage language)
{
    return Applied(text, Prepared(text, std::move(edits), language));
}

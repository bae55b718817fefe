#include "UnitClassReplacement.h"

#include "StrTools.h"
#include "UnitTokens.h"

#include <algorithm>
#include <optional>

namespace {

// A unit a unit names: a Pascal uses clause's entry, or a C++ #include's
// file without its folder and extension.
struct NamedUnit {
    std::string name;
    std::size_t line = 0;
};

bool IsWord(const UnitToken& token, std::string_view text, std::string_view word)
{
    return token.kind == UnitTokenKind::Word && SameNameAnyCase(token.In(text), word);
}

bool IsSymbol(const UnitToken& token, std::string_view text, char symbol)
{
    return token.kind == UnitTokenKind::Symbol && token.size == 1 && text[token.offset] == symbol;
}

bool IsCode(const UnitToken& token)
{
    return token.kind != UnitTokenKind::Comment && token.kind != UnitTokenKind::Directive;
}

// A Pascal uses clause: its entries and the ';' that ends it.
struct UsesClause {
    std::vector<NamedUnit> units;
    std::optional<std::size_t> end;  // offset of its ';'
};

// The uses clause whose "uses" is the first code token from token From.
UsesClause ReadUsesClause(std::string_view text, const std::vector<UnitToken>& tokens, std::size_t from)
{
    UsesClause clause;
    std::size_t t = from;
    while (t < tokens.size() && !IsCode(tokens[t]))
        ++t;
    if (t == tokens.size() || !IsWord(tokens[t], text, "uses"))
        return clause;
    std::string dotted;
    for (++t; t < tokens.size(); ++t) {
        const UnitToken& token = tokens[t];
        if (!IsCode(token))
            continue;
        if (IsSymbol(token, text, ';') || IsSymbol(token, text, ',')) {
            if (!dotted.empty())
                clause.units.back().name = dotted;
            dotted.clear();
            if (IsSymbol(token, text, ';')) {
                clause.end = token.offset;
                break;
            }
        } else if (token.kind == UnitTokenKind::Word && !IsWord(token, text, "in")) {
            if (dotted.empty() || text[token.offset - 1] != '.')
                clause.units.push_back({std::string(), token.line});
            if (!dotted.empty() && text[token.offset - 1] == '.')
                dotted += '.';
            else
                dotted.clear();
            dotted += token.In(text);
        }
    }
    return clause;
}

// Every uses clause of a Pascal unit (interface and implementation), and
// where the interface's is or would go.
struct PascalUses {
    std::vector<NamedUnit> units;
    std::optional<std::size_t> interfaceUsesEnd;  // the ';' of the interface's uses clause
    std::optional<std::size_t> interfaceEnd;      // the end of the word "interface"
};

PascalUses ReadPascalUses(std::string_view text, const std::vector<UnitToken>& tokens)
{
    PascalUses uses;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const bool isInterface = IsWord(tokens[t], text, "interface");
        if (!isInterface && !IsWord(tokens[t], text, "implementation"))
            continue;
        const UsesClause clause = ReadUsesClause(text, tokens, t + 1);
        uses.units.insert(uses.units.end(), clause.units.begin(), clause.units.end());
        if (isInterface && !uses.interfaceEnd) {
            uses.interfaceEnd = tokens[t].end();
            uses.interfaceUsesEnd = clause.end;
        }
    }
    return uses;
}

// The file an #include names, without quotes, folder and extension.
std::optional<std::string> IncludedStem(std::string_view directive)
{
    std::string_view rest = Trim(directive.substr(1));
    if (rest.substr(0, 7) != "include")
        return std::nullopt;
    rest = Trim(rest.substr(7));
    if (rest.size() < 2 || (rest.front() != '"' && rest.front() != '<'))
        return std::nullopt;
    const std::size_t close = rest.find(rest.front() == '"' ? '"' : '>', 1);
    std::string_view file = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    const std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos)
        file = file.substr(slash + 1);
    return std::string(file.substr(0, file.rfind('.')));
}

std::string LineBreakOfText(std::string_view text)
{
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return "\r\n";
    return std::string(text.substr(end, LineBreakLength(text, end)));
}

std::size_t LineEndAt(std::string_view text, std::size_t at)
{
    const std::size_t end = text.find_first_of("\r\n", at);
    return end == std::string_view::npos ? text.size() : end;
}

// A unit named after a class: cxTextEdit for TcxTextEdit, RzPanels for
// TRzPanel, CnSpin for TCnSpinEdit, Mask for TMaskEdit; the last dotted part
// counts, letters of any case alike.
bool NamedAfter(std::string_view unit, std::string_view className)
{
    const std::size_t dot = unit.rfind('.');
    if (dot != std::string_view::npos)
        unit = unit.substr(dot + 1);
    if (className.size() > 1 && (className[0] == 'T' || className[0] == 't'))
        className = className.substr(1);
    const std::size_t common = std::min(unit.size(), className.size());
    return common >= 3 && SameNameAnyCase(unit.substr(0, common), className.substr(0, common))
           && (common == className.size() || (common == unit.size() && common >= 4));
}

bool SameUnit(std::string_view a, std::string_view b)
{
    const auto last = [](std::string_view n) {
        const std::size_t dot = n.rfind('.');
        return dot == std::string_view::npos ? n : n.substr(dot + 1);
    };
    return SameNameAnyCase(a, b) || SameNameAnyCase(last(a), b) || SameNameAnyCase(a, last(b));
}

// Text with Insert put in at Offset.
std::string Inserted(std::string text, std::size_t offset, std::string_view insert)
{
    text.insert(offset, insert);
    return text;
}

// Adds Unit to the unit's interface uses clause, or an #include of it.
bool AddUnit(std::string& text, UnitLanguage language, const std::string& unit, const std::vector<NamedUnit>& named,
             const PascalUses& uses, std::optional<std::size_t> lastInclude)
{
    if (std::any_of(named.begin(), named.end(), [&](const NamedUnit& n) { return SameUnit(n.name, unit); }))
        return false;
    const std::string lineBreak = LineBreakOfText(text);
    if (language == UnitLanguage::Cpp) {
        const std::string line = "#include \"" + unit + ".hpp\"";
        text = lastInclude ? Inserted(text, LineEndAt(text, *lastInclude), lineBreak + line)
                           : Inserted(text, 0, line + lineBreak);
        return true;
    }
    if (uses.interfaceUsesEnd) {
        text = Inserted(text, *uses.interfaceUsesEnd, ", " + unit);
        return true;
    }
    if (!uses.interfaceEnd)
        return false;
    text = Inserted(text, LineEndAt(text, *uses.interfaceEnd), lineBreak + lineBreak + "uses" + lineBreak + "  " + unit + ";");
    return true;
}

// The units Text names, with where its interface uses clause is (Pascal) or
// its last #include (C++).
std::vector<NamedUnit> NamedUnits(std::string_view text, UnitLanguage language, PascalUses& uses,
                                  std::optional<std::size_t>& lastInclude)
{
    const std::vector<UnitToken> tokens = TokenizeUnit(text, language);
    if (language == UnitLanguage::Pascal) {
        uses = ReadPascalUses(text, tokens);
        return uses.units;
    }
    std::vector<NamedUnit> named;
    for (const UnitToken& token : tokens) {
        if (token.kind != UnitTokenKind::Directive)
            continue;
        if (std::optional<std::string> stem = IncludedStem(token.In(text))) {
            named.push_back({*stem, token.line});
            lastInclude = token.offset;
        }
    }
    return named;
}

} // namespace

std::vector<ClassUse> ClassUsesIn(std::string_view text, UnitLanguage language, const std::vector<std::string>& classes)
{
    std::vector<ClassUse> found;
    for (const NameUse& use : FindNameUses(text, language, classes))
        found.push_back({classes[use.name], use.line});
    return found;
}

UnitReplacement ReplaceClassesInUnit(std::string_view text, UnitLanguage language, const UnitReplacementRequest& request)
{
    UnitReplacement result;
    const UnitScan scan = ScanUnit(text, language, request.formClass);
    result.classFound = scan.classFound;
    if (!scan.classFound)
        return result;
    FieldRetyping retyping = RetypeFields(text, scan, request.retypes);
    result.retyped = std::move(retyping.retyped);
    result.text = std::move(retyping.text);

    PascalUses uses;
    std::optional<std::size_t> lastInclude;
    std::vector<NamedUnit> named = NamedUnits(result.text, language, uses, lastInclude);
    if (!request.addUnit.empty())
        result.unitAdded = AddUnit(result.text, language, request.addUnit, named, uses, lastInclude);
    if (result.unitAdded)  // the lines after the insertion moved
        named = NamedUnits(result.text, language, uses, lastInclude);
    result.remainingUses = ClassUsesIn(result.text, language, request.oldClasses);
    for (const std::string& gone : request.goneClasses) {
        const bool used = std::any_of(result.remainingUses.begin(), result.remainingUses.end(),
                                      [&](const ClassUse& u) { return SameNameAnyCase(u.className, gone); });
        if (used)
            continue;
        std::size_t before = result.mayBeUnneeded.size();
        for (const NamedUnit& unit : named) {
            if (NamedAfter(unit.name, gone))
                result.mayBeUnneeded.push_back({unit.name, gone, unit.line});
        }
        if (result.mayBeUnneeded.size() == before)
            result.mayBeUnneeded.push_back({std::string(), gone, 0});
    }
    return result;
}

/*
 * Finds the units that a Pascal or C++ unit names, and the places where a new one could be added.
 * The whole text is tokenized once, then one of two paths runs. For Pascal, the words "interface"
 * and "implementation" lead to the uses clause right behind them; for C++, the directive tokens
 * are searched for #include. Both paths fill the same UnitUses, whose offsets and lines refer to
 * the text passed in.
 */
#include "UnitUses.h"

#include "StrTools.h"

namespace {

bool IsWord(const UnitToken& token, std::string_view text, std::string_view word)
{
    return token.kind == UnitTokenKind::Word && SameNameAnyCase(token.In(text), word);
}

bool IsSymbol(const UnitToken& token, std::string_view text, char symbol)
{
    // The size test keeps the two-byte "::" of C++ from matching ':'.
    return token.kind == UnitTokenKind::Symbol && token.size == 1 && text[token.offset] == symbol;
}

bool IsCode(const UnitToken& token)
{
    return token.kind != UnitTokenKind::Comment && token.kind != UnitTokenKind::Directive;
}

// A Pascal uses clause: its entries, and its span up to its ';' (none when
// it has none).
struct UsesClause {
    std::vector<NamedUnit> units;
    std::optional<ByteSpan> span;
    std::size_t endLine = 0;
};

// The uses clause whose "uses" is the first code token from token From.
UsesClause ReadUsesClause(std::string_view text, const std::vector<UnitToken>& tokens, std::size_t from)
{
    // Returned without units or span when the next code token is not "uses", so a caller may try
    // this after any section word.
    UsesClause clause;
    std::size_t t = from;
    while (t < tokens.size() && !IsCode(tokens[t]))
        ++t;
    if (t == tokens.size() || !IsWord(tokens[t], text, "uses"))
        return clause;
    const std::size_t start = tokens[t].offset;
    std::string dotted;
    for (++t; t < tokens.size(); ++t) {
        const UnitToken& token = tokens[t];
        if (!IsCode(token))
            continue;
        // A unit's name is complete only at its ',' or ';', so it is stored here. For "uses
        // Vcl.Forms, Unit1 in 'Unit1.pas';" the ',' stores "Vcl.Forms" and the ';' stores "Unit1".
        if (IsSymbol(token, text, ';') || IsSymbol(token, text, ',')) {
            if (!dotted.empty())
                clause.units.back().name = dotted;
            dotted.clear();
            if (IsSymbol(token, text, ';')) {
                clause.span = ByteSpan{start, token.end() - start};
                clause.endLine = token.line;
                break;
            }
        } else if (token.kind == UnitTokenKind::Word && !IsWord(token, text, "in")) {
            // A word starts a new entry unless a '.' stands right before it and a name is under
            // way. The byte before is there to read, since "uses" precedes every word seen here.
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

void ReadPascalUses(std::string_view text, const std::vector<UnitToken>& tokens, UnitUses& uses)
{
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const bool isInterface = IsWord(tokens[t], text, "interface");
        // Class-like interface types use the word "interface" too, but no uses clause follows
        // them, so they add no units.
        if (!isInterface && !IsWord(tokens[t], text, "implementation"))
            continue;
        const UsesClause clause = ReadUsesClause(text, tokens, t + 1);
        uses.units.insert(uses.units.end(), clause.units.begin(), clause.units.end());
        if (clause.span)
            uses.clauses.push_back(*clause.span);
        // Only the first "interface" sets the insertion places; a later one, as in a type
        // declaration, must not move them.
        if (isInterface && !uses.interfaceEnd) {
            uses.interfaceEnd = tokens[t].end();
            uses.addLine = clause.span ? clause.endLine : tokens[t].line;
            if (clause.span)
                uses.interfaceUsesEnd = clause.span->end() - 1;
        }
    }
}

// The file an #include names, without quotes, folder and extension.
std::optional<std::string> IncludedStem(std::string_view directive)
{
    // Trimming after the '#' also accepts "#  include".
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
    // Only the last extension goes: "forms\Main.Form.h" gives "Main.Form". Without a dot, rfind
    // gives npos and the whole name stays.
    return std::string(file.substr(0, file.rfind('.')));
}

} // namespace

UnitUses ReadUnitUses(std::string_view text, UnitLanguage language)
{
    UnitUses uses;
    const std::vector<UnitToken> tokens = TokenizeUnit(text, language);
    if (language == UnitLanguage::Pascal) {
        ReadPascalUses(text, tokens, uses);
        return uses;
    }
    for (const UnitToken& token : tokens) {
        if (token.kind != UnitTokenKind::Directive)
            continue;
        if (std::optional<std::string> stem = IncludedStem(token.In(text))) {
            uses.units.push_back({*stem, token.line});
            // Overwritten at each #include, so the last one in the text wins.
            uses.lastInclude = token.offset;
            uses.addLine = token.line;
        }
    }
    return uses;
}

bool SameUnit(std::string_view a, std::string_view b)
{
    const auto last = [](std::string_view n) {
        const std::size_t dot = n.rfind('.');
        return dot == std::string_view::npos ? n : n.substr(dot + 1);
    };
    // Only one side is shortened at a time, so Vcl.Forms matches Forms but not Fmx.Forms.
    return SameNameAnyCase(a, b) || SameNameAnyCase(last(a), b) || SameNameAnyCase(a, last(b));
}

#include "UnitScanner.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_map>

namespace {

// The code tokens of a unit (comments and directives left out), each with
// the number of conditionals open where it stands, and the fewest open
// between it and the code token before it ({$ENDIF}{$IFDEF B} in between).
struct Code {
    std::string_view text;
    UnitLanguage language;
    std::vector<UnitToken> tokens;
    std::vector<int> openConditionals;
    std::vector<int> fewestBefore;  // the fewest open since the code token before

    std::size_t size() const { return tokens.size(); }
    std::string_view Text(std::size_t i) const { return i < tokens.size() ? tokens[i].In(text) : std::string_view(); }
    bool IsWord(std::size_t i) const { return i < tokens.size() && tokens[i].kind == UnitTokenKind::Word; }
    bool IsSymbol(std::size_t i, std::string_view symbol) const
    {
        return i < tokens.size() && tokens[i].kind == UnitTokenKind::Symbol && Text(i) == symbol;
    }
    // A word, reserved or not, compared as the language compares words.
    bool IsWord(std::size_t i, std::string_view word) const
    {
        return IsWord(i) && SameName(Text(i), word, language);
    }
    bool IsOneOf(std::size_t i, std::initializer_list<std::string_view> words) const
    {
        return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return IsWord(i, w); });
    }
    std::string_view Between(std::size_t first, std::size_t last) const
    {
        return text.substr(tokens[first].offset, tokens[last].end() - tokens[first].offset);
    }
};

Code CodeOf(std::string_view text, UnitLanguage language)
{
    Code code{text, language, {}, {}, {}};
    int open = 0;
    int fewest = 0;
    for (const UnitToken& token : TokenizeUnit(text, language)) {
        if (token.kind == UnitTokenKind::Directive) {
            const ConditionalStep step = ConditionalStepOf(token.In(text), language);
            if (step == ConditionalStep::Opens)
                ++open;
            else if (step == ConditionalStep::Closes && open > 0)
                fewest = std::min(fewest, --open);
        } else if (token.kind != UnitTokenKind::Comment) {
            code.tokens.push_back(token);
            code.openConditionals.push_back(open);
            code.fewestBefore.push_back(fewest);
            fewest = open;
        }
    }
    return code;
}

// The index after the bracket that closes the one at I (or the end).
std::size_t AfterClosing(const Code& code, std::size_t i, std::string_view open, std::string_view close)
{
    int depth = 0;
    for (; i < code.size(); ++i) {
        if (code.IsSymbol(i, open))
            ++depth;
        else if (code.IsSymbol(i, close) && --depth == 0)
            return i + 1;
    }
    return i;
}

// The first of a list between brackets, I at its first token: up to a ','
// or a closer outside <...>. Returns the index after it.
std::size_t EndOfFirstListPart(const Code& code, std::size_t i, std::initializer_list<std::string_view> closers)
{
    int angles = 0;
    for (; i < code.size(); ++i) {
        if (code.IsSymbol(i, "<"))
            ++angles;
        else if (code.IsSymbol(i, ">") && angles > 0)
            --angles;
        else if (angles == 0
                 && (code.IsSymbol(i, ",")
                     || std::any_of(closers.begin(), closers.end(), [&](std::string_view c) { return code.IsSymbol(i, c); })))
            return i;
    }
    return i;
}

// Whether a field stands in a conditional opened after the class header:
// more conditionals are open there than at the fewest since the header.
class ConditionalWatch {
public:
    ConditionalWatch(const Code& code, std::size_t header)
        : code_(code), next_(header + 1), fewest_(code.openConditionals[header])
    {
    }
    // I at or after every token asked about before.
    bool Inside(std::size_t i)
    {
        for (; next_ <= i; ++next_)
            fewest_ = std::min(fewest_, code_.fewestBefore[next_]);
        return code_.openConditionals[i] > fewest_;
    }

private:
    const Code& code_;
    std::size_t next_;
    int fewest_;
};

UnitField MakeField(const Code& code, std::size_t name, std::size_t itemFirst, std::size_t typeFirst,
                    std::size_t typeLast, ByteSpan declaration, bool inConditional)
{
    UnitField field;
    const UnitToken& token = code.tokens[name];
    field.name = std::string(code.Text(name));
    field.line = token.line;
    field.nameSpan = {token.offset, token.size};
    field.item = {code.tokens[itemFirst].offset, token.end() - code.tokens[itemFirst].offset};
    field.typeSpan = {code.tokens[typeFirst].offset, code.tokens[typeLast].end() - code.tokens[typeFirst].offset};
    field.type = std::string(code.Between(typeFirst, typeLast));
    field.declaration = declaration;
    field.inConditional = inConditional;
    return field;
}

// ----- Pascal -----

bool IsPascalMethodWord(const Code& code, std::size_t i)
{
    return code.IsOneOf(i, {"procedure", "function", "constructor", "destructor", "operator"});
}

bool IsVisibilityWord(const Code& code, std::size_t i)
{
    return code.IsOneOf(i, {"private", "protected", "public", "published", "strict", "automated"});
}

// Whether the word at I opens a block that an "end" closes: record, object
// (not "of object"), and a class or interface type with a body (not "class
// of", not a forward "class;" or "class(TBase);", not "class procedure").
bool OpensBlock(const Code& code, std::size_t i)
{
    if (code.IsWord(i, "record"))
        return true;
    if (code.IsWord(i, "object"))
        return i == 0 || !code.IsWord(i - 1, "of");
    if (!code.IsOneOf(i, {"class", "interface", "dispinterface"}) || i == 0
        || !(code.IsSymbol(i - 1, "=") || code.IsWord(i - 1, "packed")))
        return false;
    std::size_t next = i + 1;
    if (code.IsWord(next, "of"))
        return false;
    if (code.IsSymbol(next, "("))
        next = AfterClosing(code, next, "(", ")");
    return !code.IsSymbol(next, ";");
}

// From I, past the ';' that ends a declaration (outside brackets and nested
// blocks), or up to the "end" that ends the enclosing block.
std::size_t PascalDeclarationEnd(const Code& code, std::size_t i)
{
    int brackets = 0;
    int blocks = 0;
    for (; i < code.size(); ++i) {
        if (code.IsSymbol(i, "(") || code.IsSymbol(i, "["))
            ++brackets;
        else if ((code.IsSymbol(i, ")") || code.IsSymbol(i, "]")) && brackets > 0)
            --brackets;
        else if (brackets > 0)
            continue;
        else if (code.IsSymbol(i, ";") && blocks == 0)
            return i + 1;
        else if (code.IsWord(i, "end") && blocks-- == 0)
            return i;
        else if (OpensBlock(code, i))
            ++blocks;
    }
    return i;
}

class PascalClassReader {
public:
    PascalClassReader(const Code& code, UnitScan& scan) : code_(code), scan_(scan) {}

    // Reads the class whose name is at token Name; false when no class with
    // a body is declared there.
    bool Read(std::size_t name)
    {
        std::size_t i = name + 2;
        if (code_.IsWord(i, "packed"))
            ++i;
        if (!code_.IsSymbol(name + 1, "=") || !code_.IsWord(i, "class") || !OpensBlock(code_, i))
            return false;
        ++i;
        while (code_.IsOneOf(i, {"sealed", "abstract"}))
            ++i;
        if (code_.IsSymbol(i, "(")) {
            const std::size_t parentEnd = EndOfFirstListPart(code_, i + 1, {")"});
            if (parentEnd > i + 1)
                scan_.formClass.parent = std::string(code_.Between(i + 1, parentEnd - 1));
            i = AfterClosing(code_, i, "(", ")");
        }
        scan_.formClass.name = std::string(code_.Text(name));
        scan_.formClass.line = code_.tokens[name].line;
        watch_.emplace(code_, name);
        const std::size_t last = ReadBody(AfterOtherBranchHeaders(name, i));
        const std::size_t first = code_.tokens[name].offset;
        const std::size_t end = last < code_.size() ? code_.tokens[last].end() : code_.text.size();
        scan_.formClass.declaration = {first, end - first};
        return true;
    }

private:
    // The header of the class as another branch of a conditional writes it
    // ({$IFDEF FPC} TForm1 = class(TForm) {$ELSE} TForm1 = class(TBase)
    // {$ENDIF}) stands where the body starts: the body starts after it.
    std::size_t AfterOtherBranchHeaders(std::size_t name, std::size_t body) const
    {
        while (code_.IsWord(body) && SameNameAnyCase(code_.Text(body), code_.Text(name)) && code_.IsSymbol(body + 1, "=")) {
            std::size_t i = body + 2;
            if (code_.IsWord(i, "packed"))
                ++i;
            if (!code_.IsWord(i, "class"))
                break;
            ++i;
            while (code_.IsOneOf(i, {"sealed", "abstract"}))
                ++i;
            body = code_.IsSymbol(i, "(") ? AfterClosing(code_, i, "(", ")") : i;
        }
        return body;
    }

    // Returns the index of the class's last token (its ';' or its end).
    std::size_t ReadBody(std::size_t i)
    {
        // The streaming system binds the fields of published sections; the
        // section the class starts with is one.
        bool publishedSection = true;
        bool fieldsFollow = true;  // not after "type", "const" or "class var"
        bool typeSection = false;
        std::optional<std::size_t> attributes;  // the first of the attributes before I
        while (i < code_.size()) {
            if (code_.IsWord(i, "end"))
                return code_.IsSymbol(i + 1, ";") ? i + 1 : i;
            if (code_.IsSymbol(i, "[")) {
                attributes = attributes.value_or(i);
                i = AfterClosing(code_, i, "[", "]");
                continue;
            }
            const std::size_t first = attributes.value_or(i);
            attributes.reset();
            if (typeSection && IsFieldStart(i)) {
                // "Name: Type;" declares no type: the designer's field after
                // a nested type, written without "var".
                typeSection = false;
                fieldsFollow = true;
            }
            if (IsVisibilityWord(code_, i)) {
                publishedSection = code_.IsWord(i, "published");
                i += code_.IsWord(i, "strict") ? 2 : 1;
                fieldsFollow = true;
                typeSection = false;
            } else if (code_.IsOneOf(i, {"type", "const"}) || (code_.IsWord(i, "class") && code_.IsWord(i + 1, "var"))) {
                typeSection = code_.IsWord(i, "type");
                i += code_.IsWord(i, "class") ? 2 : 1;
                fieldsFollow = false;
            } else if (code_.IsWord(i, "var")) {
                ++i;
                fieldsFollow = true;
                typeSection = false;
            } else {
                const std::size_t method = code_.IsWord(i, "class") ? i + 1 : i;
                if (IsPascalMethodWord(code_, method))
                    AddMethod(method + 1);
                else if (publishedSection && fieldsFollow)
                    ReadFields(first, i);
                i = PascalDeclarationEnd(code_, i);
            }
        }
        return code_.size();
    }

    // A name (escaped or not) followed by ':' or ','.
    bool IsFieldStart(std::size_t i) const
    {
        if (code_.IsSymbol(i, "&"))
            ++i;
        return code_.IsWord(i) && (code_.IsSymbol(i + 1, ":") || code_.IsSymbol(i + 1, ","));
    }

    void AddMethod(std::size_t i)
    {
        if (!code_.IsWord(i))
            return;
        std::size_t last = i;
        while (code_.IsSymbol(last + 1, ".") && code_.IsWord(last + 2))
            last += 2;
        scan_.methods.push_back({std::string(code_.Between(i, last)), code_.tokens[i].line});
    }

    // "A, B: Type;" at I, its attributes from First ("[Weak] A: Type;"); a
    // name may be escaped ("&Type: TLabel;"). Anything else is left alone.
    void ReadFields(std::size_t first, std::size_t i)
    {
        std::vector<std::size_t> items;  // each name's first token, its '&' when escaped
        std::vector<std::size_t> names;
        for (std::size_t at = i;; at += 2) {
            items.push_back(at);
            if (code_.IsSymbol(at, "&") && code_.IsWord(at + 1) && code_.tokens[at + 1].offset == code_.tokens[at].end())
                ++at;
            if (!code_.IsWord(at))
                return;
            names.push_back(at);
            if (code_.IsSymbol(at + 1, ":"))
                break;
            if (!code_.IsSymbol(at + 1, ","))
                return;
        }
        const std::size_t typeFirst = names.back() + 2;
        const std::size_t end = PascalDeclarationEnd(code_, typeFirst);
        const bool closedBySemicolon = end > 0 && code_.IsSymbol(end - 1, ";");
        const std::size_t typeLast = closedBySemicolon ? end - 2 : end - 1;
        if (typeLast < typeFirst || typeLast >= code_.size())
            return;
        const std::size_t start = code_.tokens[first].offset;
        const ByteSpan declaration{start, code_.tokens[end - 1].end() - start};
        for (std::size_t k = 0; k < names.size(); ++k) {
            const bool inside = watch_->Inside(names[k]);
            scan_.fields.push_back(MakeField(code_, names[k], items[k], typeFirst, typeLast, declaration, inside));
        }
    }

    const Code& code_;
    UnitScan& scan_;
    std::optional<ConditionalWatch> watch_;
};

void ScanPascal(const Code& code, std::string_view className, UnitScan& scan)
{
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
        if (code.IsWord(i) && SameNameAnyCase(code.Text(i), className) && !code.IsSymbol(i - 1, ".")) {
            PascalClassReader reader(code, scan);
            if (reader.Read(i)) {
                scan.classFound = true;
                return;
            }
        }
    }
}

// ----- C++ -----

bool IsAccessWord(const Code& code, std::size_t i)
{
    return code.IsOneOf(i, {"public", "private", "protected", "__published"}) && code.IsSymbol(i + 1, ":");
}

// Declarations that are neither fields nor methods of the class.
bool IsOtherCppDeclaration(const Code& code, std::size_t i)
{
    return code.IsOneOf(i, {"typedef", "friend", "using", "enum", "class", "struct", "union", "__property", "template",
                            "static_assert"});
}

// Words before a '(' that make it no function's: a pointer to one, a cast.
bool IsCppTypeWord(const Code& code, std::size_t i)
{
    return code.IsOneOf(i, {"void", "int", "bool", "char", "long", "short", "unsigned", "double", "float", "__closure",
                            "__fastcall", "__stdcall", "__cdecl", "operator", "decltype", "sizeof", "alignas",
                            "__declspec"});
}

struct CppDeclaration {
    std::size_t first = 0;
    std::size_t last = 0;      // its last token: ';', or '}' of a function body
    std::size_t stop = 0;      // where the parts end: ';', '{' of a body, or the class's '}'
    std::size_t paren = 0;     // the first '(' outside brackets, or none (== stop)
};

// The declaration from I: up to ';' outside brackets, or through the body
// of a function defined in place, or up to the class's '}'.
CppDeclaration CppDeclarationAt(const Code& code, std::size_t i)
{
    CppDeclaration d{i, i, i, 0};
    bool seenParen = false;
    int depth = 0;
    for (std::size_t at = i; at < code.size(); ++at) {
        const std::string_view t = code.tokens[at].kind == UnitTokenKind::Symbol ? code.Text(at) : std::string_view();
        if (depth == 0 && t == "(" && !seenParen) {
            seenParen = true;
            d.paren = at;
        }
        if (depth == 0 && t == "{" && seenParen) {
            d.stop = at;
            d.last = AfterClosing(code, at, "{", "}") - 1;
            if (code.IsSymbol(d.last + 1, ";"))
                ++d.last;
            return d;
        }
        if (t == "(" || t == "[" || t == "{")
            ++depth;
        else if ((t == ")" || t == "]" || t == "}") && depth > 0)
            --depth;
        else if (depth == 0 && (t == ";" || t == "}")) {
            d.stop = at;
            d.last = t == ";" ? at : at - 1;
            if (!seenParen)
                d.paren = at;
            return d;
        }
    }
    d.stop = d.last = code.size();
    if (!seenParen)
        d.paren = d.stop;
    return d;
}

class CppClassReader {
public:
    CppClassReader(const Code& code, UnitScan& scan) : code_(code), scan_(scan) {}

    // Reads the class whose "class" word is at I, when it is named Name and
    // has a body.
    bool Read(std::size_t i, std::string_view name)
    {
        std::size_t nameAt = code_.size();
        std::size_t at = i + 1;
        for (; at < code_.size(); ++at) {
            if (code_.IsOneOf(at, {"__declspec", "alignas"}) && code_.IsSymbol(at + 1, "("))
                at = AfterClosing(code_, at + 1, "(", ")") - 1;
            else if (code_.IsWord(at) && !code_.IsWord(at, "final"))
                nameAt = at;
            else if (!code_.IsWord(at))
                break;
        }
        if (nameAt == code_.size() || code_.Text(nameAt) != name)
            return false;
        std::size_t parentFirst = at;
        if (code_.IsSymbol(at, ":")) {
            parentFirst = at + 1;
            while (code_.IsOneOf(parentFirst, {"public", "protected", "private", "virtual"}))
                ++parentFirst;
            at = EndOfFirstListPart(code_, parentFirst, {"{", ";"});
            if (at > parentFirst)
                scan_.formClass.parent = std::string(code_.Between(parentFirst, at - 1));
            while (at < code_.size() && !code_.IsSymbol(at, "{") && !code_.IsSymbol(at, ";"))
                ++at;
        }
        if (!code_.IsSymbol(at, "{"))
            return false;
        scan_.formClass.name = std::string(name);
        scan_.formClass.line = code_.tokens[nameAt].line;
        watch_.emplace(code_, i);
        const std::size_t last = ReadBody(at + 1);
        const std::size_t first = code_.tokens[i].offset;
        const std::size_t end = last < code_.size() ? code_.tokens[last].end() : code_.text.size();
        scan_.formClass.declaration = {first, end - first};
        return true;
    }

private:
    std::size_t ReadBody(std::size_t i)
    {
        bool published = false;
        while (i < code_.size()) {
            if (code_.IsSymbol(i, "}"))
                return code_.IsSymbol(i + 1, ";") ? i + 1 : i;
            if (IsAccessWord(code_, i)) {
                published = code_.IsWord(i, "__published");
                i += 2;
                continue;
            }
            const CppDeclaration d = CppDeclarationAt(code_, i);
            if (!IsOtherCppDeclaration(code_, i)) {
                if (d.paren < d.stop)
                    AddMethod(d.paren);
                else if (published)
                    ReadFields(d);
            }
            i = std::max(d.last + 1, i + 1);
        }
        return code_.size();
    }

    void AddMethod(std::size_t paren)
    {
        const std::size_t name = paren - 1;
        if (paren == 0 || !code_.IsWord(name) || IsCppTypeWord(code_, name))
            return;
        std::string method(code_.Text(name));
        if (name > 0 && code_.IsSymbol(name - 1, "~"))
            method.insert(0, "~");
        scan_.methods.push_back({std::move(method), code_.tokens[name].line});
    }

    // "Type *A, *B;": the declarators split at ',' outside brackets.
    void ReadFields(const CppDeclaration& d)
    {
        if (d.stop >= code_.size() || !code_.IsSymbol(d.stop, ";"))
            return;
        struct Part {
            std::size_t first, name;
        };
        std::vector<Part> parts;
        std::size_t partFirst = d.first;
        int depth = 0;
        for (std::size_t at = d.first; at <= d.stop; ++at) {
            const std::string_view t = code_.tokens[at].kind == UnitTokenKind::Symbol ? code_.Text(at) : std::string_view();
            if (t == "(" || t == "[" || t == "{" || t == "<")
                ++depth;
            else if ((t == ")" || t == "]" || t == "}" || t == ">") && depth > 0)
                --depth;
            else if (depth == 0 && (t == "," || t == ";")) {
                const std::size_t name = DeclaratorName(partFirst, at);
                if (name == at)
                    return;
                parts.push_back({partFirst, name});
                partFirst = at + 1;
            }
        }
        // The first part holds the type: the declarator starts at the '*'s
        // and '&'s before its name.
        std::size_t itemFirst = parts[0].name;
        while (itemFirst > d.first && (code_.IsSymbol(itemFirst - 1, "*") || code_.IsSymbol(itemFirst - 1, "&")))
            --itemFirst;
        if (itemFirst == d.first)
            return;  // a name without a type
        parts[0].first = itemFirst;
        const std::size_t start = code_.tokens[d.first].offset;
        const ByteSpan declaration{start, code_.tokens[d.stop].end() - start};
        for (const Part& part : parts) {
            const bool inside = watch_->Inside(part.name);
            scan_.fields.push_back(MakeField(code_, part.name, part.first, d.first, itemFirst - 1, declaration, inside));
        }
    }

    // The name a declarator declares: its last word before '=', '[' or ':'.
    std::size_t DeclaratorName(std::size_t first, std::size_t end) const
    {
        std::size_t name = end;
        for (std::size_t at = first; at < end; ++at) {
            if (code_.IsSymbol(at, "=") || code_.IsSymbol(at, "[") || code_.IsSymbol(at, ":"))
                break;
            if (code_.IsWord(at))
                name = at;
        }
        return name;
    }

    const Code& code_;
    UnitScan& scan_;
    std::optional<ConditionalWatch> watch_;
};

void ScanCpp(const Code& code, std::string_view className, UnitScan& scan)
{
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code.IsWord(i, "class")) {
            CppClassReader reader(code, scan);
            if (reader.Read(i, className)) {
                scan.classFound = true;
                return;
            }
            scan.formClass = {};
        }
    }
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string NameKey(std::string_view name, UnitLanguage language)
{
    std::string key(name);
    if (language == UnitLanguage::Pascal)
        std::transform(key.begin(), key.end(), key.begin(), Lower);
    return key;
}

} // namespace

UnitScan ScanUnit(std::string_view text, UnitLanguage language, std::string_view className)
{
    UnitScan scan;
    scan.language = language;
    const Code code = CodeOf(text, language);
    if (language == UnitLanguage::Pascal)
        ScanPascal(code, className, scan);
    else
        ScanCpp(code, className, scan);
    if (!scan.classFound) {
        scan.formClass = {};
        scan.fields.clear();
        scan.methods.clear();
    }
    return scan;
}

std::string_view TypeBaseName(std::string_view type)
{
    const std::size_t cut = type.find_last_of(".:");
    return cut == std::string_view::npos ? type : type.substr(cut + 1);
}

bool SameName(std::string_view a, std::string_view b, UnitLanguage language)
{
    return language == UnitLanguage::Pascal ? SameNameAnyCase(a, b) : a == b;
}

std::vector<NameUse> FindNameUses(std::string_view text, UnitLanguage language, const std::vector<std::string>& names,
                                  ByteSpan skip)
{
    std::unordered_map<std::string, std::size_t> wanted;
    for (std::size_t i = 0; i < names.size(); ++i)
        wanted.emplace(NameKey(names[i], language), i);
    std::vector<NameUse> uses;
    for (const UnitToken& token : TokenizeUnit(text, language)) {
        if (token.kind != UnitTokenKind::Word || skip.Holds(token.offset))
            continue;
        const auto found = wanted.find(NameKey(token.In(text), language));
        if (found != wanted.end())
            uses.push_back({found->second, token.offset, token.line});
    }
    return uses;
}

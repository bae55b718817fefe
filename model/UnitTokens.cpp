/*
 * Cuts a unit's text into words, numbers, strings, comments, directives and symbols, each with its
 * offset, size and starting line. Run skips blanks, then hands the next byte to the Pascal or C++
 * rules, which move pos_ past one token; the token's size is the distance moved. Moves within the
 * text go through Step, which keeps the line count and atLineStart_ right even inside tokens that
 * span lines. Directives stay whole as tokens, and ConditionalStepOf later tells from such a
 * token's text whether it opens or closes a conditional.
 */
#include "UnitTokens.h"

#include "StrTools.h"

namespace {

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32 && c != '\r' && c != '\n';
}

bool IsLetter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as letters, so a name with non-ASCII characters stays one word. The
    // unsigned cast matters: as a signed char such a byte would be negative.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsNameByte(char c)
{
    return IsLetter(c) || IsDigit(c);
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Walks the text once, turning bytes into tokens and counting lines.
class Lexer {
public:
    Lexer(std::string_view text, UnitLanguage language) : text_(text), language_(language)
    {
        // A byte order mark is stepped over, not cut off, so token offsets still count from the
        // first byte of the text as given.
        if (SkipByteOrderMark(text).size() != text.size())
            pos_ = 3;
    }

    std::vector<UnitToken> Run()
    {
        for (;;) {
            SkipBlanks();
            if (pos_ >= text_.size())
                return std::move(tokens_);
            const std::size_t start = pos_;
            // Taken before the token is read, because a comment or string that spans lines moves
            // line_ on. Each token takes at least one byte, which is what ends this loop.
            const std::size_t line = line_;
            const UnitTokenKind kind = language_ == UnitLanguage::Pascal ? PascalToken() : CppToken();
            tokens_.push_back({kind, start, pos_ - start, line});
        }
    }

private:
    char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
    // compare shortens the range at the text's end, so a partial match there is just false; pos_
    // may equal the text's size but must not pass it.
    bool Has(std::string_view s) const { return text_.compare(pos_, s.size(), s) == 0; }

    // Moves on by one byte, counting a line at CR, and at an LF not after a CR.
    void Step()
    {
        const char c = text_[pos_];
        if (c == '\r' || (c == '\n' && (pos_ == 0 || text_[pos_ - 1] != '\r')))
            ++line_;
        // Stays true through leading blanks and turns false at the first other byte, so CppToken
        // can tell a '#' that begins a line from one further in.
        atLineStart_ = c == '\r' || c == '\n' || (atLineStart_ && IsBlank(c));
        ++pos_;
    }
    void StepTo(std::size_t end)
    {
        while (pos_ < end && pos_ < text_.size())
            Step();
    }
    void StepPast(std::string_view closer)
    {
        // Without a closer the token runs to the end of the text.
        const std::size_t found = text_.find(closer, pos_);
        StepTo(found == std::string_view::npos ? text_.size() : found + closer.size());
    }
    bool AtLineBreak() const { return pos_ >= text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n'; }
    void StepToLineEnd()
    {
        while (!AtLineBreak())
            Step();
    }
    void SkipBlanks()
    {
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= 32)
            Step();
    }
    void StepWhile(bool (*wanted)(char))
    {
        while (pos_ < text_.size() && wanted(text_[pos_]))
            Step();
    }

    UnitTokenKind PascalToken()
    {
        const char c = text_[pos_];
        if (Has("//")) {
            StepToLineEnd();
            return UnitTokenKind::Comment;
        }
        if (c == '{') {
            const bool directive = At(pos_ + 1) == '$';
            StepPast("}");
            return directive ? UnitTokenKind::Directive : UnitTokenKind::Comment;
        }
        if (Has("(*")) {
            const bool directive = At(pos_ + 2) == '$';
            // The opener is passed before the closer is sought; otherwise the '*' of "(*)" would
            // serve both and end the comment at once.
            StepTo(pos_ + 2);
            StepPast("*)");
            return directive ? UnitTokenKind::Directive : UnitTokenKind::Comment;
        }
        if (c == '\'') {
            PascalString();
            return UnitTokenKind::String;
        }
        // A character code such as #13 or #$0D is a String token of its own, so 'A'#13'B' gives
        // three of them in a row.
        if (c == '#') {
            Step();
            if (At(pos_) == '$')
                Step();
            StepWhile(IsHexDigit);
            return UnitTokenKind::String;
        }
        if ((c == '$' && IsHexDigit(At(pos_ + 1))) || (c == '%' && IsDigit(At(pos_ + 1)))) {
            Step();
            StepWhile(IsNameByte);
            return UnitTokenKind::Number;
        }
        return WordNumberOrSymbol();
    }

    // 'it''s' on one line; or a multi-line string: ''' alone at the end of a
    // line, closed by a line that starts with '''.
    void PascalString()
    {
        // Three quotes with more text after them on the line are an ordinary string: in '''a'''
        // the first quote opens, each doubled pair is content, and the last quote closes.
        if (Has("'''") && RestOfLineIsBlank(pos_ + 3)) {
            StepTo(pos_ + 3);
            for (StepToLineEnd(); pos_ < text_.size(); StepToLineEnd()) {
                // Crosses the line break, empty lines and the indent, so the test below sees the
                // first visible bytes of a line; quotes further along a line do not close the
                // string.
                SkipBlanks();
                if (Has("'''")) {
                    StepTo(pos_ + 3);
                    return;
                }
            }
            return;
        }
        Step();
        // An unclosed string ends at the line break, which keeps a missing quote from swallowing
        // the lines below.
        while (!AtLineBreak()) {
            if (text_[pos_] == '\'') {
                Step();
                if (At(pos_) != '\'')
                    return;
            }
            Step();
        }
    }
    bool RestOfLineIsBlank(std::size_t from) const
    {
        for (; from < text_.size() && text_[from] != '\r' && text_[from] != '\n'; ++from) {
            if (!IsBlank(text_[from]))
                return false;
        }
        return true;
    }

    UnitTokenKind CppToken()
    {
        const char c = text_[pos_];
        if (c == '#' && atLineStart_) {
            CppLine(true);
            return UnitTokenKind::Directive;
        }
        if (Has("//")) {
            CppLine(false);
            return UnitTokenKind::Comment;
        }
        if (Has("/*")) {
            StepTo(pos_ + 2);
            StepPast("*/");
            return UnitTokenKind::Comment;
        }
        if (c == '"' || c == '\'') {
            CppQuoted(c);
            return UnitTokenKind::String;
        }
        // Taken as one symbol, so a lone ':' stays distinct from the '::' in Extctrls::TPanel.
        if (c == ':' && At(pos_ + 1) == ':') {
            StepTo(pos_ + 2);
            return UnitTokenKind::Symbol;
        }
        const std::size_t start = pos_;
        const UnitTokenKind kind = WordNumberOrSymbol();
        // A raw string's prefix reads as a word first: R alone, or R after only the letters of L,
        // u, U and u8. The token still starts at the prefix, while in L"a" the L remains a
        // separate word.
        if (kind == UnitTokenKind::Word && At(pos_) == '"' && text_[pos_ - 1] == 'R'
            && (pos_ - start == 1 || text_.substr(start, pos_ - start - 1).find_first_not_of("LuU8") == std::string_view::npos)) {
            CppRawString();
            return UnitTokenKind::String;
        }
        return kind;
    }

    // A directive or a // comment: to the end of its line, a line ended by a
    // backslash going on. A /* */ comment inside a directive is part of it.
    void CppLine(bool directive)
    {
        while (!AtLineBreak()) {
            if (directive && Has("/*")) {
                StepTo(pos_ + 2);
                StepPast("*/");
                continue;
            }
            if (text_[pos_] == '\\' && (At(pos_ + 1) == '\r' || At(pos_ + 1) == '\n')) {
                Step();
                // CR LF is passed as a pair; stopping between them would leave the LF to end the
                // line that the backslash continues.
                const bool crLf = text_[pos_] == '\r' && At(pos_ + 1) == '\n';
                StepTo(pos_ + (crLf ? 2 : 1));
                continue;
            }
            Step();
        }
    }
    void CppQuoted(char quote)
    {
        Step();
        while (!AtLineBreak()) {
            const char c = text_[pos_];
            Step();
            if (c == quote)
                return;
            if (c == '\\' && pos_ < text_.size())
                Step();
        }
    }
    // R"delim( ... )delim"; the prefix is already taken.
    void CppRawString()
    {
        const std::size_t open = text_.find('(', pos_);
        if (open == std::string_view::npos) {
            CppQuoted('"');
            return;
        }
        // For R"x(a)"b)x" the closer is )x" and the )" in the middle is content.
        std::string closer = ")";
        closer.append(text_.substr(pos_ + 1, open - pos_ - 1)).push_back('"');
        StepTo(open + 1);
        StepPast(closer);
    }

    UnitTokenKind WordNumberOrSymbol()
    {
        const char c = text_[pos_];
        if (IsLetter(c)) {
            StepWhile(IsNameByte);
            return UnitTokenKind::Word;
        }
        // The point needs a digit after it, so 1.5 is one number while the range 1..9 gives 1, two
        // '.' symbols and 9.
        if (IsDigit(c)) {
            // Digits, letters (hex, exponents, suffixes) and a point before a digit.
            while (pos_ < text_.size()
                   && (IsNameByte(text_[pos_]) || (text_[pos_] == '.' && IsDigit(At(pos_ + 1)))))
                Step();
            return UnitTokenKind::Number;
        }
        Step();
        return UnitTokenKind::Symbol;
    }

    std::string_view text_;
    UnitLanguage language_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    bool atLineStart_ = true;
    std::vector<UnitToken> tokens_;
};

// The directive's name: the word after "{$", "(*$" or "#".
std::string_view DirectiveWord(std::string_view directive, UnitLanguage language)
{
    std::size_t at = 0;
    // The '$' is sought at index 2 or before: "{$IFDEF" has it at 1 and the word at 2, "(*$IFDEF"
    // at 2 and 3. With no '$', npos + 1 wraps to 0, which the test below turns into an empty word.
    if (language == UnitLanguage::Pascal)
        at = directive.rfind('$', 2) + 1;
    else
        at = directive.find_first_not_of(" \t", 1);
    if (at == std::string_view::npos || at == 0)
        return {};
    std::size_t end = at;
    while (end < directive.size() && IsNameByte(directive[end]))
        ++end;
    return directive.substr(at, end - at);
}

} // namespace

UnitLanguage LanguageOfUnitFile(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
    for (std::string_view cpp : {".h", ".hpp", ".cpp", ".cc", ".cxx"}) {
        if (SameNameAnyCase(extension, cpp))
            return UnitLanguage::Cpp;
    }
    return UnitLanguage::Pascal;
}

std::vector<UnitToken> TokenizeUnit(std::string_view text, UnitLanguage language)
{
    return Lexer(text, language).Run();
}

ConditionalStep ConditionalStepOf(std::string_view directive, UnitLanguage language)
{
    // Whole words are compared, so IFDEF is not taken for IF. An else branch gives None, as the
    // depth of nesting does not change there.
    const std::string_view word = DirectiveWord(directive, language);
    if (language == UnitLanguage::Pascal) {
        if (SameNameAnyCase(word, "ENDIF") || SameNameAnyCase(word, "IFEND"))
            return ConditionalStep::Closes;
        if (SameNameAnyCase(word, "IF") || SameNameAnyCase(word, "IFDEF") || SameNameAnyCase(word, "IFNDEF")
            || SameNameAnyCase(word, "IFOPT"))
            return ConditionalStep::Opens;
        return ConditionalStep::None;
    }
    if (word == "endif")
        return ConditionalStep::Closes;
    if (word == "if" || word == "ifdef" || word == "ifndef")
        return ConditionalStep::Opens;
    return ConditionalStep::None;
}

bool SameNameAnyCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, whatever the locale; bytes from 0x80 up must match exactly.
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

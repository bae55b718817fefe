/*
 * Decides whether text from outside can stand in a form or unit as one value or as a name, and
 * reports the kind of fault without building any value. CheckFormValue first refuses line breaks,
 * control bytes and blank text, then hands the rest to ValueReader, a recursive descent reader
 * whose methods share one position and one fault. Each method moves the position past what it
 * accepts and returns false once a fault is recorded. CheckName works apart from the reader: it
 * cuts a dotted name into parts and tests each against the word list for its kind.
 */
#include "FormValueSyntax.h"

#include "StrTools.h"

#include <algorithm>
#include <iterator>

namespace {

using namespace std::string_view_literals;

// Lists within lists, as deep as the binary form's reader takes them.
constexpr int MaxListDepth = 64;

// A plain range test depends on no locale, and it is false for bytes beyond ASCII whether char is
// signed or not.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The bytes of a name in a value: an identifier's, and dots.
bool IsValueNameByte(char c)
{
    return IsIdentifierByte(c) || c == '.';
}

// One value from the start of the text, checked as the text form reader
// reads it; Fault stays None while it reads.
class ValueReader {
public:
    explicit ValueReader(std::string_view text) : text_(text) {}

    // For "1 2" Value stops after the 1, the blanks are skipped, and the position stands at the 2,
    // so the fault is MoreThanOneValue.
    FormValueFault Read()
    {
        SkipBlanks();
        Value(0);
        SkipBlanks();
        // A failed value also stops short of the end, so the position counts only while there is
        // no fault.
        if (fault_ == FormValueFault::None && at_ != text_.size())
            fault_ = FormValueFault::MoreThanOneValue;
        return fault_;
    }

private:
    bool Failed() const { return fault_ != FormValueFault::None; }
    // The first fault stays. A list holding an unclosed string calls Fail again with NotAValue on
    // the way out, yet UnclosedString is still what Read returns. The result is false so that
    // callers can return the call itself.
    bool Fail(FormValueFault fault)
    {
        if (!Failed())
            fault_ = fault;
        return false;
    }
    bool AtEnd() const { return at_ == text_.size(); }
    // The '\0' given at the end matches no test in the reader, and CheckFormValue has already
    // refused a real zero byte.
    char Here() const { return AtEnd() ? '\0' : text_[at_]; }
    bool Take(char c)
    {
        if (AtEnd() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    void SkipBlanks()
    {
        while (!AtEnd() && (text_[at_] == ' ' || text_[at_] == '\t'))
            ++at_;
    }
    // How many bytes from At Accept takes, skipped.
    template <class Accept> std::size_t SkipWhile(Accept accept)
    {
        const std::size_t start = at_;
        while (!AtEnd() && accept(text_[at_]))
            ++at_;
        return at_ - start;
    }

    // Chooses the reader by the first byte, so blanks must be skipped before the call. Depth is
    // the number of lists already open around this value.
    bool Value(int depth)
    {
        const char c = Here();
        if (c == '\'' || c == '#')
            return String();
        // A sign starts a number only when a digit follows: "-5" goes to Number, while "-x" falls
        // through to NotAValue.
        if (IsDigit(c) || ((c == '-' || c == '+') && at_ + 1 < text_.size() && IsDigit(text_[at_ + 1])))
            return Number();
        if (c == '$')
            return HexNumber();
        if (IsIdentifierStart(c))
            return Name();
        if (Take('['))
            return Set();
        if (Take('('))
            return List(depth);
        if (Take('{'))
            return Binary();
        if (Take('<')) {
            SkipBlanks();
            return Take('>') || Fail(FormValueFault::NotAValue);  // only an empty collection fits on one line
        }
        return Fail(FormValueFault::NotAValue);
    }

    // Parts joined with nothing between, and further such runs after "+".
    bool String()
    {
        if (!StringParts())
            return false;
        for (;;) {
            // The blanks are taken only when a "+" follows them; otherwise the position goes back,
            // and they are left to the caller.
            const std::size_t before = at_;
            SkipBlanks();
            if (!Take('+')) {
                at_ = before;
                return true;
            }
            SkipBlanks();
            // A "+" promises another string, so "'a'+" and "'a' + 5" both fail here.
            if (Here() != '\'' && Here() != '#')
                return Fail(FormValueFault::NotAValue);
            if (!StringParts())
                return false;
        }
    }

    bool StringParts()
    {
        while (Here() == '\'' || Here() == '#') {
            // Take consumes the "#" before CharacterNumber runs, but on a quote it consumes
            // nothing, and Quoted steps over the quote itself.
            if (!(Take('#') ? CharacterNumber() : Quoted()))
                return false;
        }
        return true;
    }

    bool Quoted()
    {
        ++at_;
        for (;;) {
            if (AtEnd())
                return Fail(FormValueFault::UnclosedString);
            const char c = text_[at_++];
            // A doubled quote stands for one quote inside the string. In 'it''s' the quote after t
            // is followed by another, which Take consumes, and reading goes on; the quote after s
            // has none behind it and closes the string.
            if (c == '\'' && !Take('\''))
                return true;
        }
    }

    // The number after "#": decimal or "$" hex, a code point at most.
    bool CharacterNumber()
    {
        const bool hex = Take('$');
        const std::size_t start = at_;
        const std::size_t digits = SkipWhile(hex ? IsHexDigit : IsDigit);
        if (digits == 0)
            return Fail(FormValueFault::NotAValue);
        unsigned long code = 0;
        for (char d : text_.substr(start, digits)) {
            // Setting bit 0x20 turns A to F into lower case, so one formula serves both cases. For
            // "#$1F" the code goes from 1 to 1 * 16 + 15 = 31.
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
            // Tested after every digit, so a long run of digits is refused before the sum can
            // overflow.
            if (code > 0x10FFFF)
                return Fail(FormValueFault::NotAValue);
        }
        return true;
    }

    // Value calls this only when a digit stands at the position or right after a sign, so the
    // whole part has at least one digit. The digits after the point may be missing, but those of
    // an exponent may not: "1." passes and "1e" fails.
    bool Number()
    {
        if (!Take('-'))
            Take('+');
        SkipWhile(IsDigit);
        if (Take('.'))
            SkipWhile(IsDigit);
        if (Take('E') || Take('e')) {
            if (!Take('-'))
                Take('+');
            if (SkipWhile(IsDigit) == 0)
                return Fail(FormValueFault::NotAValue);
        }
        const char letter = LowerAscii(Here());
        if (letter == 's' || letter == 'c' || letter == 'd')
            ++at_;
        // A number must not run into a name. The dot counts as a name byte, so "1.2.3" fails as
        // "12ab" does, while "1.5d" passes because its type letter was taken above.
        return !IsValueNameByte(Here()) || Fail(FormValueFault::NotAValue);
    }

    bool HexNumber()
    {
        ++at_;
        const std::size_t digits = SkipWhile(IsHexDigit);
        // Sixteen hex digits are 64 bits, the largest number accepted.
        return (digits > 0 && digits <= 16 && !IsValueNameByte(Here())) || Fail(FormValueFault::NotAValue);
    }

    // Cannot fail, because both callers have already seen a byte that starts an identifier.
    bool Name()
    {
        SkipWhile(IsValueNameByte);
        return true;
    }

    bool Set()
    {
        SkipBlanks();
        if (Take(']'))
            return true;
        // Each round needs a name, so a comma must be followed by one: "[a, b]" passes and "[a,]"
        // fails at the bracket.
        for (;;) {
            if (!IsIdentifierStart(Here()))
                return Fail(FormValueFault::NotAValue);
            Name();
            SkipBlanks();
            if (Take(']'))
                return true;
            if (!Take(','))
                return Fail(FormValueFault::NotAValue);
            SkipBlanks();
        }
    }

    bool List(int depth)
    {
        // The outermost list comes in with depth 0, so 64 nested lists pass and the 65th fails.
        // The limit also bounds the recursion between Value and List.
        if (depth + 1 > MaxListDepth)
            return Fail(FormValueFault::TooDeep);
        for (;;) {
            SkipBlanks();
            if (Take(')'))
                return true;
            // Items need no separator beyond optional blanks. Text that ends before the ")" is
            // NotAValue, as in "(1".
            if (AtEnd() || !Value(depth + 1))
                return Fail(FormValueFault::NotAValue);
        }
    }

    bool Binary()
    {
        for (;;) {
            SkipBlanks();
            if (Take('}'))
                return true;
            // Digits count in pairs that make one byte, with blanks only between pairs: "{0A 0B}"
            // passes and "{0 A}" fails. The size test comes first because two bytes are looked at.
            if (at_ + 1 >= text_.size() || !IsHexDigit(text_[at_]) || !IsHexDigit(text_[at_ + 1]))
                return Fail(FormValueFault::NotAValue);
            at_ += 2;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    FormValueFault fault_ = FormValueFault::None;
};

// Reserved words of Delphi's Pascal, which no class or unit is named.
constexpr std::string_view PascalReservedWords[] = {
    "and"sv, "array"sv, "as"sv, "asm"sv, "begin"sv, "case"sv, "class"sv, "const"sv, "constructor"sv, "destructor"sv,
    "dispinterface"sv, "div"sv, "do"sv, "downto"sv, "else"sv, "end"sv, "except"sv, "exports"sv, "file"sv,
    "finalization"sv, "finally"sv, "for"sv, "function"sv, "goto"sv, "if"sv, "implementation"sv, "in"sv,
    "inherited"sv, "initialization"sv, "inline"sv, "interface"sv, "is"sv, "label"sv, "library"sv, "mod"sv, "nil"sv,
    "not"sv, "object"sv, "of"sv, "or"sv, "packed"sv, "procedure"sv, "program"sv, "property"sv, "raise"sv,
    "record"sv, "repeat"sv, "resourcestring"sv, "set"sv, "shl"sv, "shr"sv, "string"sv, "then"sv, "threadvar"sv,
    "to"sv, "try"sv, "type"sv, "unit"sv, "until"sv, "uses"sv, "var"sv, "while"sv, "with"sv, "xor"sv,
};

// The words that end or open an object in a text form, where a property's
// name stands ("Item" is a real property's name: an item opens only alone).
constexpr std::string_view FormBlockWords[] = {"end"sv, "object"sv, "inherited"sv, "inline"sv};

// Takes the array by reference so that its length is deduced, and ignores case because Pascal
// does: "Begin" matches "begin".
template <std::size_t N> bool IsOneOf(std::string_view word, const std::string_view (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words), [&](std::string_view w) { return SameIgnoringCase(word, w); });
}

} // namespace

FormValueFault CheckFormValue(std::string_view text)
{
    // Must come before the control byte test, since CR and LF are below 32 too and would be
    // reported as the wrong fault.
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return FormValueFault::LineBreak;
    // Without the cast, bytes beyond ASCII would be negative where char is signed, and would count
    // as control bytes.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; }))
        return FormValueFault::ControlByte;
    if (Trim(text).empty())
        return FormValueFault::Empty;
    return ValueReader(text).Read();
}

// Each text continues a sentence whose subject the caller supplies. The return after the switch
// serves a number that matches no enumerator.
const char* FormValueFaultText(FormValueFault fault)
{
    switch (fault) {
    case FormValueFault::None: return "is a value";
    case FormValueFault::Empty: return "is empty";
    case FormValueFault::LineBreak: return "holds a line break; a value stands on its property's line";
    case FormValueFault::ControlByte: return "holds a control character; write it as #N in a string ('a'#9'b')";
    case FormValueFault::UnclosedString: return "opens a string with a quote that no quote closes";
    case FormValueFault::NotAValue:
        return "is no value a form holds: a number, a name, a 'string', a [set], a (list) or {binary data}";
    case FormValueFault::MoreThanOneValue: return "goes on after one whole value (strings are joined with +)";
    case FormValueFault::TooDeep: return "nests lists too deep";
    }
    return "";
}

NameFault CheckName(std::string_view name, NameKind kind)
{
    if (name.empty())
        return NameFault::Empty;
    // A class name is tested whole, so a dot in it is already NotAName.
    if (kind == NameKind::Class)
        return !IsIdentifier(name) ? NameFault::NotAName : IsOneOf(name, PascalReservedWords) ? NameFault::ReservedWord : NameFault::None;
    bool first = true;
    // "Vcl.StdCtrls" takes two rounds: "Vcl" is tested and cut off with its dot, then "StdCtrls",
    // where no dot is found and the name passes.
    for (std::string_view rest = name;; first = false) {
        const std::size_t dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        if (!IsIdentifier(part))
            return NameFault::NotAName;
        // Only the first part of a property name can be mistaken for a block word at the start of
        // a line: "End.Font" is refused and "Font.End" passes. In a unit name each part is tested.
        if (kind == NameKind::Unit ? IsOneOf(part, PascalReservedWords) : first && IsOneOf(part, FormBlockWords))
            return NameFault::ReservedWord;
        if (dot == std::string_view::npos)
            return NameFault::None;
        rest.remove_prefix(dot + 1);
    }
}

const char* NameFaultText(NameFault fault)
{
    switch (fault) {
    case NameFault::None: return "is a name";
    case NameFault::Empty: return "is empty";
    case NameFault::NotAName: return "is no name: letters, digits and _, not starting with a digit";
    case NameFault::ReservedWord: return "is a reserved word";
    }
    return "";
}

// Reading a text form and writing its binary form: a tokenizer for the text
// and a parser that writes the stream as it goes.
#include "BinaryForm.h"

#include "BinaryFormat.h"
#include "FloatBytes.h"
#include "FormNumberText.h"
#include "FormStringText.h"
#include "StrTools.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace {

// As in the other direction: a fault anywhere ends the whole conversion.
struct TextDamage {
    TextFormFailure failure;
    // Counted from 1.
    std::size_t line;
};

// A string value as the text spells it: its characters, and whether any was
// written as "#nnn" above 127 (which makes it a string of code points).
struct StringText {
    // A byte (0 to 255) from between quotes, or the number of a "#nnn", up to MaxCodePoint.
    CodePoints units;
    // Runs parallel to units, one entry each; Add and Append must grow both together. CharactersOf
    // uses it to tell quoted bytes from numbers.
    std::vector<bool> escaped;
    bool codePoints = false;

    void Add(std::uint32_t unit, bool isEscape)
    {
        units.push_back(unit);
        escaped.push_back(isEscape);
        // Once set it stays set. Numbers below 128, such as #13 or #39, do not set it, so
        // 'a'#13#10 is still a string of bytes.
        codePoints = codePoints || (isEscape && unit >= 128);
    }
    void Append(const StringText& more)
    {
        units.insert(units.end(), more.units.begin(), more.units.end());
        escaped.insert(escaped.end(), more.escaped.begin(), more.escaped.end());
        codePoints = codePoints || more.codePoints;
    }
};

enum class TokenKind { End, Identifier, Integer, Float, String, Symbol };

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t line = 0;
    std::size_t offset = 0;  // where it starts in the text (its end for End)
    // A view into the source text, which must outlive the token.
    std::string_view text;  // an identifier, or a symbol's character
    DecimalNumber number;   // an integer or a float
    char suffix = 0;        // a float's type letter: 's', 'c', 'd', or none
    StringText string;

    // The first character can be read without a length test, as the tokenizer gives each symbol
    // exactly one.
    bool Is(char symbol) const { return kind == TokenKind::Symbol && text[0] == symbol; }
    bool IsWord(std::string_view word) const { return kind == TokenKind::Identifier && SameIgnoringCase(text, word); }
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigit(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The dot keeps a dotted name such as Font.Size in one token; Next refuses one that starts with a
// dot.
bool IsNameByte(char c)
{
    return IsIdentifierByte(c) || c == '.';
}

// Saturates instead of overflowing: a number this large is refused later.
long long DecimalOf(std::string_view digits)
{
    // Far above MaxCodePoint and the 32-bit range, yet small enough to add to an exponent in a
    // long long. "99999999999" comes back as 10000000000.
    constexpr long long Saturated = 10000000000;
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    // On overflow from_chars leaves value at 0, so the error has to be looked at as well as the
    // size.
    return error == std::errc::result_out_of_range || value > Saturated ? Saturated : value;
}

// Cuts the text into tokens on demand and never goes back. No token spans a line break, so line_
// moves only in SkipBlanks and still names the token's line while the token is being read. HexData
// is a second way in, for use right after Next has returned "{".
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    std::size_t Line() const { return line_; }

    Token Next()
    {
        SkipBlanks();
        Token token;
        token.line = line_;
        token.offset = pos_;
        // The end can be read again and again, each time as an End token, so the parser needs no
        // test of its own for running out of text.
        if (pos_ == text_.size())
            return token;
        const char c = text_[pos_];
        if (c == '\'' || c == '#') {
            token.kind = TokenKind::String;
            token.string = StringPieces();
        } else if (IsDigit(c) || ((c == '-' || c == '+') && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
            // A sign belongs to the number only with a digit right after it. A "+" before a quote
            // therefore stays a symbol that joins strings, and a bare "-" is refused.
            Number(token);
        } else if (c == '$') {
            HexInteger(token);
        } else if (IsNameByte(c) && c != '.') {
            // Digits were dealt with above, so a name cannot start with one, though it may hold
            // them.
            const std::size_t start = pos_;
            while (pos_ < text_.size() && IsNameByte(text_[pos_]))
                ++pos_;
            token.kind = TokenKind::Identifier;
            token.text = text_.substr(start, pos_ - start);
        } else if (std::string_view("=:[](){}<>,+").find(c) != std::string_view::npos) {
            token.kind = TokenKind::Symbol;
            token.text = text_.substr(pos_++, 1);
        } else {
            Fail(TextFormFailure::Unexpected);
        }
        return token;
    }

    // The hex digits after "{", up to and past "}".
    std::string HexData()
    {
        std::string bytes;
        for (;;) {
            // Blanks and line breaks may stand between pairs of digits but not inside a pair. "{}"
            // gives no bytes.
            SkipBlanks();
            if (pos_ == text_.size())
                Fail(TextFormFailure::Unexpected);
            if (text_[pos_] == '}') {
                ++pos_;
                return bytes;
            }
            const int high = HexDigit(text_[pos_]);
            // At the end of the text the missing digit counts as -1, so a lone last digit is
            // refused.
            const int low = pos_ + 1 < text_.size() ? HexDigit(text_[pos_ + 1]) : -1;
            if (high < 0 || low < 0)
                Fail(TextFormFailure::Unexpected);
            bytes.push_back(static_cast<char>(high * 16 + low));
            pos_ += 2;
        }
    }

    [[noreturn]] void Fail(TextFormFailure failure) const { throw TextDamage{failure, line_}; }

private:
    void SkipBlanks()
    {
        // Control bytes count as blanks too, the zero byte included.
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= 32) {
            const char c = text_[pos_++];
            // CR LF counts as one line: the CR is passed over and its LF counted. A CR alone
            // counts by itself.
            if (c == '\n' || (c == '\r' && (pos_ == text_.size() || text_[pos_] != '\n')))
                ++line_;
        }
    }

    std::string_view Digits()
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_]))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Steps over c if it comes next; otherwise nothing moves. This is how optional signs, dots and
    // doubled quotes are read.
    bool Take(char c)
    {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Keeps the number exact, as digits and a power of ten, and leaves rounding to the writer.
    // "-12.50e3" becomes negative, digits 1250, exponent -2 + 3 = 1. Next has made sure that a
    // digit follows any sign.
    void Number(Token& token)
    {
        token.kind = TokenKind::Integer;
        token.number.negative = Take('-');
        if (!token.number.negative)
            Take('+');
        token.number.digits = std::string(Digits());
        if (Take('.')) {
            const std::string_view fraction = Digits();
            token.number.digits += fraction;
            token.number.exponent = -static_cast<long long>(fraction.size());
            token.kind = TokenKind::Float;
        }
        if (Take('E') || Take('e')) {
            const bool negative = Take('-');
            if (!negative)
                Take('+');
            const std::string_view exponent = Digits();
            if (exponent.empty())
                Fail(TextFormFailure::Unexpected);
            // Added to what the fraction already took off. DecimalOf saturates, so a very long
            // exponent cannot overflow the sum.
            token.number.exponent += negative ? -DecimalOf(exponent) : DecimalOf(exponent);
            token.kind = TokenKind::Float;
        }
        if (pos_ < text_.size()) {
            // The letter makes a float even of a whole number: "5c" is one, "5" is not.
            const char letter = LowerAscii(text_[pos_]);
            if (letter == 's' || letter == 'c' || letter == 'd') {
                token.suffix = letter;
                token.kind = TokenKind::Float;
                ++pos_;
            }
        }
        // A number must end cleanly: "12abc" and "1.2.3" are refused instead of being split into
        // two tokens.
        if (pos_ < text_.size() && IsNameByte(text_[pos_]))
            Fail(TextFormFailure::Unexpected);
    }

    void HexInteger(Token& token)
    {
        ++pos_;
        std::uint64_t value = 0;
        std::size_t count = 0;
        for (; pos_ < text_.size() && HexDigit(text_[pos_]) >= 0; ++pos_, ++count)
            value = value << 4 | static_cast<std::uint64_t>(HexDigit(text_[pos_]));
        // Beyond 16 digits the shifts above have lost the top bits, so value must not be used.
        // Leading zeros count as digits too.
        if (count == 0 || count > 16)
            Fail(count == 0 ? TextFormFailure::Unexpected : TextFormFailure::NumberOutOfRange);
        // The designer reads $FFFFFFFF as -1: the bits, not the magnitude.
        const auto bits = static_cast<std::int64_t>(count <= 8 ? static_cast<std::uint64_t>(static_cast<std::int32_t>(value)) : value);
        // Nine digits or more are taken as 64 bits: $0FFFFFFFF is 4294967295 where $FFFFFFFF is
        // -1.
        token.kind = TokenKind::Integer;
        token.number.negative = bits < 0;
        // Subtracting as unsigned gives the magnitude even of the lowest 64-bit value, which
        // cannot be negated as a signed one.
        token.number.digits = std::to_string(bits < 0 ? 0 - static_cast<std::uint64_t>(bits) : static_cast<std::uint64_t>(bits));
    }

    // Quoted pieces and "#nnn" that follow each other with nothing between.
    StringText StringPieces()
    {
        StringText string;
        // A blank ends the token, so in a list 'a' 'b' are two values; joining them takes a "+".
        while (pos_ < text_.size()) {
            if (text_[pos_] == '\'') {
                Quoted(string);
            } else if (text_[pos_] == '#') {
                ++pos_;
                string.Add(CharacterNumber(), true);
            } else {
                break;
            }
        }
        return string;
    }

    void Quoted(StringText& string)
    {
        ++pos_;
        for (;;) {
            // Tested before each read, so a string left open is reported on its own line and does
            // not swallow the next ones.
            if (pos_ == text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n')
                Fail(TextFormFailure::UnclosedString);
            const char c = text_[pos_++];
            if (c == '\'') {
                // A doubled quote stands for one: Take steps over the second and the first is
                // added below, so 'it''s' gives it's.
                if (!Take('\''))
                    return;
            }
            // Through unsigned char, so that a byte above 127 becomes 128 to 255 and not a huge
            // number.
            string.Add(static_cast<unsigned char>(c), false);
        }
    }

    // Reads what follows "#", in decimal or in hex after "$": #65 and #$41 both give 65.
    std::uint32_t CharacterNumber()
    {
        long long value = 0;
        if (Take('$')) {
            std::size_t count = 0;
            // The value stops growing once it is past MaxCodePoint, so no run of digits can
            // overflow it; the rest are still stepped over.
            for (; pos_ < text_.size() && HexDigit(text_[pos_]) >= 0; ++pos_, ++count)
                value = value > MaxCodePoint ? value : value * 16 + HexDigit(text_[pos_]);
            if (count == 0)
                Fail(TextFormFailure::Unexpected);
        } else {
            const std::string_view digits = Digits();
            if (digits.empty())
                Fail(TextFormFailure::Unexpected);
            value = DecimalOf(digits);
        }
        // Surrogates pass this test, as a string may hold one without its partner.
        if (value > MaxCodePoint)
            Fail(TextFormFailure::NumberOutOfRange);
        return static_cast<std::uint32_t>(value);
    }

    std::string_view text_;
    // The next byte not yet read.
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Uses the same bound as SkipBlanks, so what counts as blank here is what the tokenizer would
// skip. Empty text is blank.
bool IsBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// The binary form a text was read from: each object's own bytes, and the
// lines they became, found by the number of the header line.
class OriginalForm {
public:
    // Holds nothing when Bytes are empty (or, which a caller never gives,
    // no binary form).
    explicit OriginalForm(std::string_view bytes) : bytes_(bytes)
    {
        // When nothing could be read, lineStarts_ stays empty, and OwnBytes takes that as having
        // no original.
        if (bytes.empty() || !BinaryToText(bytes, form_).ok())
            return;
        // The text written from a binary form ends every line with CR LF.
        lineStarts_.push_back(0);
        // Line n starts at lineStarts_[n - 1], and lineStarts_[n] is where the next line starts
        // or, after the last line, the text ends. Three lines give four entries.
        for (std::size_t at = form_.text.find("\r\n"); at != std::string::npos; at = form_.text.find("\r\n", at + 2))
            lineStarts_.push_back(at + 2);
    }

    // The bytes the object whose header token is Opener was read from, when
    // its own lines in Text are the lines it was read as: from the start of
    // Opener's line, they are the original lines, and nothing but blanks
    // stands between them and Next, the first token after its properties.
    // Then the same tokens were read from them as from the original lines,
    // and the bytes they were read from say the same. Else none.
    std::optional<std::string_view> OwnBytes(std::string_view text, const Token& opener, const Token& next) const
    {
        // The binary search relies on form_.objects being in order of header line.
        const auto place = std::lower_bound(form_.objects.begin(), form_.objects.end(), opener.line,
                                            [](const BinaryObjectPlace& p, std::size_t line) { return p.headerLine < line; });
        // A line number only proposes a candidate; the comparison of the lines below decides. An
        // object that has moved to another line than in the original is thus written afresh.
        if (place == form_.objects.end() || place->headerLine != opener.line || lineStarts_.empty())
            return std::nullopt;
        const std::size_t begin = lineStarts_[place->headerLine - 1];
        const std::string_view lines = std::string_view(form_.text).substr(begin, lineStarts_[place->lastLine] - 2 - begin);
        std::size_t start = opener.offset;
        // Back to the start of the line, so that the indentation is compared as well.
        while (start > 0 && !IsLineBreak(text[start - 1]))
            --start;
        const std::size_t after = start + lines.size();
        // The order matters. Equal lines prove that after lies within the text, and the test of
        // next.offset keeps the subtraction in the last condition from wrapping. The line break at
        // after rules out a last line that merely begins like the original one.
        if (text.substr(start, lines.size()) != lines || next.offset < after || (after < text.size() && !IsLineBreak(text[after]))
            || !IsBlank(text.substr(after, next.offset - after)))
            return std::nullopt;
        // A view into the bytes given to the constructor, which must still be alive.
        return bytes_.substr(place->begin, place->end - place->begin);
    }

private:
    std::string_view bytes_;
    BinaryFormText form_;
    std::vector<std::size_t> lineStarts_;  // of every line, and the text's end
};

// A recursive descent parser with one token of lookahead. Each method reads one construct and
// appends its bytes to out_ straight away; only Object goes back, to replace its own part. A fault
// throws TextDamage, and the unfinished stream goes with the writer.
class StreamWriter {
public:
    // Quoted bytes are UTF-8 when the text says so by its byte-order mark;
    // else they are bytes of the form's code page.
    StreamWriter(std::string_view text, bool utf8Text, const OriginalForm& original)
        : text_(text), tokens_(text), utf8Text_(utf8Text), original_(original)
    {
    }

    // The stream, and the root object's class into RootClass.
    std::string Form(std::string& rootClass)
    {
        out_ = Signature;
        const Token first = Next();
        if (first.kind == TokenKind::End)
            throw TextDamage{TextFormFailure::NoForm, first.line};
        rootClass = Object(0, first);
        const Token after = Next();
        // Only blanks may follow the root object's "end".
        if (after.kind != TokenKind::End)
            throw TextDamage{TextFormFailure::SecondForm, after.line};
        // Moves the stream out, so Form is meant to be called once for each writer.
        return std::move(out_);
    }

private:
    Token Next()
    {
        if (peeked_) {
            Token token = std::move(*peeked_);
            // An optional that was moved from still counts as filled; without the reset the same
            // token would come again.
            peeked_.reset();
            return token;
        }
        return tokens_.Next();
    }
    const Token& Peek()
    {
        // The reference is good only until the next call of Next, so callers test it at once or
        // take the token with Next.
        if (!peeked_)
            peeked_ = tokens_.Next();
        return *peeked_;
    }

    [[noreturn]] static void Fail(TextFormFailure failure, const Token& at) { throw TextDamage{failure, at.line}; }

    Token Expect(TokenKind kind)
    {
        Token token = Next();
        if (token.kind != kind)
            Fail(TextFormFailure::Unexpected, token);
        return token;
    }
    void ExpectSymbol(char symbol)
    {
        const Token token = Next();
        if (!token.Is(symbol))
            Fail(TextFormFailure::Unexpected, token);
    }

    static bool OpensObject(const Token& token)
    {
        return token.IsWord("object") || token.IsWord("inherited") || token.IsWord("inline");
    }

    // Not a word that opens or closes an object: a property of such a name
    // would be read as one, in the text form and by Tessel's outline.
    static bool IsPropertyName(const Token& token)
    {
        return token.kind == TokenKind::Identifier && !IsBlockWord(token.text);
    }

    void Type(ValueType type) { out_.push_back(static_cast<char>(type)); }

    void ShortString(std::string_view bytes, const Token& at)
    {
        // The length goes into a single byte ahead of the text, hence the limit. Token at only
        // supplies the line for the fault.
        if (bytes.size() > MaxShortString)
            Fail(TextFormFailure::TooLong, at);
        out_.push_back(static_cast<char>(bytes.size()));
        out_.append(bytes);
    }

    void LongLength(std::size_t length, const Token& at)
    {
        if (length > std::numeric_limits<std::uint32_t>::max())
            Fail(TextFormFailure::TooLong, at);
        AppendLittleEndian(length, 4, out_);
    }

    // In the smallest integer type that holds it, as the designer writes.
    void Integer(std::int64_t value)
    {
        const ValueType type = SmallestIntegerType(value);
        Type(type);
        // Negative values keep the low bytes of their two's complement: -2 in two bytes is FE FF.
        AppendLittleEndian(static_cast<std::uint64_t>(value), IntegerSize(type), out_);
    }

    void IntegerToken(const Token& token)
    {
        if (token.kind != TokenKind::Integer)
            Fail(TextFormFailure::Unexpected, token);
        // None when the number does not fit 64 bits.
        const std::optional<std::int64_t> value = IntegerValue(token.number);
        if (!value)
            Fail(TextFormFailure::NumberOutOfRange, token);
        Integer(*value);
    }

    // "[n]" after a class name or "item": an integer between brackets, of
    // 32 bits at most, as the designer reads it there.
    void BracketedInteger()
    {
        // The caller has already taken the "[".
        const Token token = Next();
        if (token.kind != TokenKind::Integer)
            Fail(TextFormFailure::Unexpected, token);
        const std::optional<std::int64_t> value = IntegerValue(token.number);
        if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
            Fail(TextFormFailure::NumberOutOfRange, token);
        Integer(*value);
        ExpectSymbol(']');
    }

    // Returns the class name.
    std::string Object(int level, const Token& opener)
    {
        // Also bounds the recursion, so deeply nested text ends in a fault and not in a stack
        // overflow.
        if (level > MaxLevel)
            Fail(TextFormFailure::TooDeep, opener);
        std::uint8_t flags = 0;
        if (opener.IsWord("inherited"))
            flags = FlagInherited;
        else if (opener.IsWord("inline"))
            flags = FlagInline;
        else if (!opener.IsWord("object"))
            Fail(TextFormFailure::Unexpected, opener);
        const Token first = Expect(TokenKind::Identifier);
        Token name;
        Token type = first;
        // Only the token after the first name tells what that name was: the object's name when a
        // ":" follows, else the class.
        if (Peek().Is(':')) {
            Next();
            name = first;
            type = Expect(TokenKind::Identifier);
        }
        // Where this object's own bytes begin, for cutting them off again below.
        const std::size_t ownStart = out_.size();
        std::string position;
        if (Peek().Is('[')) {
            Next();
            flags |= FlagChildPosition;
            // The position must follow the flags byte, which is not written yet, while
            // BracketedInteger writes to out_. The first swap sets the stream aside and leaves
            // out_ empty; the second brings it back and leaves the integer in position.
            std::swap(position, out_);
            BracketedInteger();
            std::swap(position, out_);
        }
        // A plain object has no flags byte and starts directly with its class name.
        if (flags != 0)
            out_.push_back(static_cast<char>(FlagsPrefix | flags));
        out_ += position;
        if (type.text.size() > MaxClassName)
            Fail(TextFormFailure::TooLong, type);
        ShortString(type.text, type);
        // An object without a name gets an empty one, so the field is there either way.
        ShortString(name.kind == TokenKind::Identifier ? name.text : std::string_view(), first);
        // Properties must all come before the first child; one after a child fails at the test for
        // "end".
        while (IsPropertyName(Peek()))
            Property(level + 1);
        out_.push_back(0);
        // Peek is here the first child's opener or the "end". The properties have been parsed by
        // now, so faults in them are found even when their bytes are then replaced.
        if (const std::optional<std::string_view> read = original_.OwnBytes(text_, opener, Peek())) {
            // Cuts back past the zero just written, so the bytes put in must bring their own.
            // Children are written after this and judged one by one: a change in one child does
            // not cost its parent the original bytes.
            out_.resize(ownStart);
            out_.append(*read);
        }
        while (OpensObject(Peek()))
            Object(level + 1, Next());
        out_.push_back(0);
        const Token end = Next();
        // Reached too when the text runs out, as End is not a word.
        if (!end.IsWord("end"))
            Fail(TextFormFailure::Unexpected, end);
        return std::string(type.text);
    }

    void Property(int level)
    {
        const Token name = Next();
        // The callers have checked with IsPropertyName that this is a name.
        ShortString(name.text, name);
        ExpectSymbol('=');
        Value(level);
    }

    // Takes one whole value and picks the writer by its first token. Level counts nesting and
    // matters only to lists and collections.
    void Value(int level)
    {
        const Token token = Next();
        switch (token.kind) {
        case TokenKind::Integer: return IntegerToken(token);
        case TokenKind::Float: return Float(token);
        case TokenKind::String: return String(token);
        case TokenKind::Identifier: return Identifier(token);
        case TokenKind::Symbol:
            if (token.Is('['))
                return Set();
            if (token.Is('('))
                return List(level, token);
            if (token.Is('{'))
                return Binary(token);
            if (token.Is('<'))
                return Collection(level, token);
            break;
        case TokenKind::End: break;
        }
        // Stray symbols and the end of the text arrive here, which also stops List at a missing
        // ")".
        Fail(TextFormFailure::Unexpected, token);
    }

    void Float(const Token& token)
    {
        // Currency is written as a 64-bit integer, so it takes its own way and does not pass
        // through NearestFloat.
        if (token.suffix == 'c') {
            const std::optional<std::int64_t> value = CurrencyValue(token.number);
            if (!value)
                Fail(TextFormFailure::NumberOutOfRange, token);
            Type(ValueType::Currency);
            AppendLittleEndian(static_cast<std::uint64_t>(*value), 8, out_);
            return;
        }
        // The format is chosen before the conversion, so the decimal digits are rounded straight
        // to the size that is stored. No letter means extended.
        const FloatFormat& format = token.suffix == 's' ? SingleFormat : token.suffix == 'd' ? DoubleFormat : ExtendedFormat;
        const std::optional<FloatValue> value = NearestFloat(token.number, format);
        if (!value)
            Fail(TextFormFailure::NumberOutOfRange, token);
        if (token.suffix == 's') {
            Type(ValueType::Single);
            AppendSingle(*value, out_);
        } else if (token.suffix == 'd') {
            Type(ValueType::Date);
            AppendDouble(*value, out_);
        } else {
            Type(ValueType::Extended);
            AppendExtended(*value, out_);
        }
    }

    void String(const Token& first)
    {
        StringText string = first.string;
        // Joins pieces across line breaks, since blanks around the "+" are skipped. The result is
        // one string, however many pieces it was cut into.
        while (Peek().Is('+')) {
            Next();
            const Token more = Next();
            if (more.kind != TokenKind::String)
                Fail(TextFormFailure::Unexpected, more);
            string.Append(more.string);
        }
        const bool beyondAscii =
            std::any_of(string.units.begin(), string.units.end(), [](std::uint32_t unit) { return unit >= 128; });
        // A number above 127 anywhere makes the whole string one of code points. In UTF-8 text
        // quoted characters above 127 do so too, as their bytes are not in the form's code page.
        // Pure ASCII is written as bytes in either case.
        if (string.codePoints || (utf8Text_ && beyondAscii))
            CodePointString(string, first);
        else
            BytesString(string, first);
    }

    void BytesString(const StringText& string, const Token& at)
    {
        // No unit is cut short here: quoted ones are bytes, and a "#nnn" above 127 would have set
        // codePoints.
        std::string bytes(string.units.begin(), string.units.end());
        // The empty string goes this way too, with a length of 0.
        if (bytes.size() <= MaxShortString) {
            Type(ValueType::String);
            ShortString(bytes, at);
        } else {
            Type(ValueType::LString);
            LongLength(bytes.size(), at);
            out_ += bytes;
        }
    }

    // UTF-8, unless a surrogate stands without its partner: only UTF-16
    // holds that.
    void CodePointString(const StringText& string, const Token& at)
    {
        const CodePoints text = CharactersOf(string);
        bool loneSurrogate = false;
        // One lone surrogate decides for the whole string: #55357'a' is written as two UTF-16
        // units.
        for (const std::uint32_t c : text)
            loneSurrogate = loneSurrogate || IsSurrogate(c);
        std::string bytes;
        for (const std::uint32_t c : text) {
            if (loneSurrogate)
                AppendUtf16(c, bytes);
            else
                AppendUtf8(c, bytes);
        }
        if (loneSurrogate) {
            Type(ValueType::WString);
            // The length counts 16-bit units, not bytes.
            LongLength(bytes.size() / 2, at);
        } else {
            Type(ValueType::Utf8String);
            // Here the length counts bytes, not characters.
            LongLength(bytes.size(), at);
        }
        out_ += bytes;
    }

    // The characters of a string written by code points: a "#nnn" pair of
    // surrogates is one character; bytes between quotes are read as UTF-8
    // where they are that, else one character each (the designer never
    // writes both kinds in one string).
    static CodePoints CharactersOf(const StringText& string)
    {
        CodePoints text;
        const std::size_t count = string.units.size();
        for (std::size_t i = 0; i < count;) {
            if (!string.escaped[i]) {
                std::string raw;
                // The whole run is gathered before decoding, as one UTF-8 character takes several
                // units. Pieces joined with "+" are one run by now, so a character cut between two
                // of them is made whole again.
                for (; i < count && !string.escaped[i]; ++i)
                    raw.push_back(static_cast<char>(string.units[i]));
                const std::optional<CodePoints> decoded = DecodeUtf8(raw);
                // When the run is not valid UTF-8, byte 0xE9 becomes code point 0xE9; the casts
                // below keep it from turning negative first.
                if (decoded)
                    text.insert(text.end(), decoded->begin(), decoded->end());
                else
                    text.insert(text.end(), reinterpret_cast<const unsigned char*>(raw.data()),
                                reinterpret_cast<const unsigned char*>(raw.data()) + raw.size());
                continue;
            }
            std::uint32_t c = string.units[i++];
            // By now i is past c and points at the possible second half, which must be a "#nnn" as
            // well. #55357#56832 becomes 0x1F600.
            if (c >= 0xD800 && c <= 0xDBFF && i < count && string.escaped[i] && string.units[i] >= 0xDC00
                && string.units[i] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (string.units[i++] - 0xDC00);
            text.push_back(c);
        }
        return text;
    }

    void Identifier(const Token& token)
    {
        // These three words match in any case and need only a type byte; another identifier is
        // written as it is spelled.
        if (token.IsWord("False"))
            return Type(ValueType::False);
        if (token.IsWord("True"))
            return Type(ValueType::True);
        if (token.IsWord("nil"))
            return Type(ValueType::Nil);
        Type(ValueType::Ident);
        ShortString(token.text, token);
    }

    void Set()
    {
        Type(ValueType::Set);
        if (Peek().Is(']')) {
            Next();
        } else {
            for (;;) {
                // A name must follow each comma, so "[a,]" is refused.
                const Token name = Expect(TokenKind::Identifier);
                ShortString(name.text, name);
                const Token next = Next();
                if (next.Is(']'))
                    break;
                if (!next.Is(','))
                    Fail(TextFormFailure::Unexpected, next);
            }
        }
        // A length of zero ends the set. No member can be mistaken for it, as an identifier token
        // is never empty.
        out_.push_back(0);
    }

    void List(int level, const Token& at)
    {
        // The values inside are one level deeper; the test bounds lists nested in lists.
        if (level + 1 > MaxLevel)
            Fail(TextFormFailure::TooDeep, at);
        Type(ValueType::List);
        // The values follow one another with no separator between them.
        while (!Peek().Is(')'))
            Value(level + 1);
        Next();
        out_.push_back(0);
    }

    void Binary(const Token& at)
    {
        // Reads the digits straight from the tokenizer, so nothing may have been peeked: Next has
        // just handed out the "{" and peeked_ is empty. A Peek before this call would lose data.
        const std::string bytes = tokens_.HexData();
        Type(ValueType::Binary);
        LongLength(bytes.size(), at);
        out_ += bytes;
    }

    void Collection(int level, const Token& at)
    {
        // An item is a level of its own and its properties lie one below it, hence 2.
        if (level + 2 > MaxLevel)
            Fail(TextFormFailure::TooDeep, at);
        Type(ValueType::Collection);
        // "<>" skips the loop and leaves only the type and the closing zero. A missing ">" fails
        // below, as End is not the word "item".
        for (Token token = Next(); !token.Is('>'); token = Next()) {
            if (!token.IsWord("item"))
                Fail(TextFormFailure::Unexpected, token);
            // The optional number in brackets goes ahead of the item's list mark.
            if (Peek().Is('[')) {
                Next();
                BracketedInteger();
            }
            Type(ValueType::List);
            while (IsPropertyName(Peek()))
                Property(level + 2);
            const Token end = Next();
            if (!end.IsWord("end"))
                Fail(TextFormFailure::Unexpected, end);
            // Ends this item's properties; the zero after the loop ends the collection.
            out_.push_back(0);
        }
        out_.push_back(0);
    }

    // The same text that tokens_ reads, so token offsets can be used in it by OwnBytes.
    std::string_view text_;
    Tokenizer tokens_;
    bool utf8Text_;
    // Held by reference, so the original must live as long as the writer.
    const OriginalForm& original_;
    // The one token read ahead, if there is one; tokens_ already stands behind it.
    std::optional<Token> peeked_;
    std::string out_;
};

} // namespace

TextFormStatus TextToBinary(std::string_view text, const BinaryWrapping& wrapping, std::string& bytes,
                            std::string_view original)
{
    const std::string_view afterMark = SkipByteOrderMark(text);
    // A shorter rest means that a mark was there. Offsets count from behind the mark from here on.
    const bool utf8Text = afterMark.size() != text.size();
    text = afterMark;
    std::string rootClass;
    std::string stream;
    try {
        const OriginalForm read(original);
        stream = StreamWriter(text, utf8Text, read).Form(rootClass);
    } catch (const TextDamage& damage) {
        // Bytes have not been touched yet, so a fault in the text leaves the caller's old content
        // in place.
        return {damage.failure, damage.line};
    }
    // The stream is finished and nothing reads text or original any more, so clearing does no harm
    // even if one of them is a view of bytes.
    bytes.clear();
    if (wrapping.resource) {
        bytes += ResourceStart;
        // Without a given name one is made from the root's class, which is why Form hands the
        // class back.
        bytes += wrapping.resourceName.empty() ? DesignerResourceName(rootClass) : wrapping.resourceName;
        bytes.push_back(0);
        AppendLittleEndian(wrapping.memoryFlags, 2, bytes);
        // The size stands ahead of the stream in the resource header, so the stream had to be
        // built first.
        if (stream.size() > std::numeric_limits<std::uint32_t>::max())
            return {TextFormFailure::TooLong, 1};
        AppendLittleEndian(stream.size(), ResourceSizeBytes, bytes);
    }
    // Without the resource wrapping the result is the bare stream.
    bytes += stream;
    return {};
}

/*
 * Checks BinaryToText and TextToBinary against byte strings and form texts written out by hand,
 * with no file or FormDocument involved. The larger tests are tables of cases run through one
 * loop, with ToText and ToBinary wrapping the two calls so that a failure shows as an empty string
 * and, where asked for, a status. A value under test usually sits in the one property P of the
 * small form that Stream builds, so its type byte is at offset 19 and expected offsets can be
 * counted by hand. The way back is tested from the text alone, which gives the designer's
 * encoding, and with the original bytes alongside, which gives those same bytes again.
 */
#include "BinaryFixtures.h"
#include "BinaryForm.h"
#include "FormMessages.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

std::string Repeat(std::string_view part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// The text expected for a form built with Stream, whose root is Form1 of class TForm1. Body must
// bring its own two-blank indent and its closing line break, since "end" is appended directly
// after it.
std::string FormText(const std::string& body)
{
    return "object Form1: TForm1\r\n" + body + "end\r\n";
}

// Gives an empty string when the reading fails, so a test that cares why must pass status.
// Restated receives firstRestated, the offset of the first value or object prefix that the text
// would not give back as stored, or npos when there is none; it is copied out even after a
// failure.
std::string ToText(const std::string& bytes, BinaryFormStatus* status = nullptr, std::size_t* restated = nullptr)
{
    BinaryFormText result;
    const BinaryFormStatus s = BinaryToText(bytes, result);
    if (status)
        *status = s;
    if (restated)
        *restated = result.firstRestated;
    return s.ok() ? result.text : std::string();
}

// The default wrapping asks for the bare stream without a resource header, so the result can be
// compared directly with what Stream builds. A failure gives an empty string, which equals none of
// the streams expected here.
std::string ToBinary(const std::string& text, BinaryWrapping wrapping = {false, {}, 0x1030}, TextFormStatus* status = nullptr)
{
    std::string bytes;
    const TextFormStatus s = TextToBinary(text, wrapping, bytes);
    if (status)
        *status = s;
    return s.ok() ? bytes : std::string();
}

// The text of Original turned back into a binary form, Original given.
std::string BackWithOriginal(const std::string& original)
{
    // Original goes in twice: first as the bytes to read, then as the reference TextToBinary may
    // copy unchanged parts from. The wrapping found while reading is handed on too. If either step
    // fails the result is empty and the caller's comparison with its non-empty original fails.
    BinaryFormText form;
    std::string bytes;
    if (!BinaryToText(original, form).ok() || !TextToBinary(form.text, form.wrapping, bytes, original).ok())
        return std::string();
    return bytes;
}

// Each value type: its bytes, the text the designer writes for them, and
// the same bytes back from that text.
TEST(BinaryForm, EveryValueTypeBecomesItsTextAndComesBack)
{
    // The value holds its type byte first and then its data, as it follows the property name in
    // the stream.
    struct Case {
        const char* name;
        std::string value;
        std::string text;  // after "P = ", up to the line break
    };
    // More than 255 characters, so the length can not fit in one byte and the long string type
    // with its 32-bit length is needed. The text then has four pieces of 64 and one of 44.
    const std::string long300(300, 'x');
    const std::string bytes40(40, '\x5A');
    // Numbers are little-endian: 2C 01 is 0x012C, 300. Currency counts ten-thousandths, so 40 E2
    // 01 is 123456 and reads 12.3456c. The s suffix keeps zero bytes, at which a plain literal
    // would end. Some literals are split, as in "\x07\x08" "alClient", because a \x escape takes
    // in all hex digits that follow and would swallow the "a".
    const Case cases[] = {
        {"int8", "\x02\xFB"s, "-5"},
        {"int16", "\x03\x2C\x01"s, "300"},
        {"int32", "\x04\xA0\x86\x01\x00"s, "100000"},
        {"int64", "\x13\x00\x00\x00\x00\x00\x01\x00\x00"s, "1099511627776"},
        {"int64 smallest", "\x13\x00\x00\x00\x00\x00\x00\x00\x80"s, "-9223372036854775808"},
        {"extended 1.5", "\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F"s, "1.500000000000000000"},
        {"extended -2", "\x05\x00\x00\x00\x00\x00\x00\x00\x80\x00\xC0"s, "-2.000000000000000000"},
        {"extended 0.1", "\x05\xCD\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xFB\x3F"s, "0.100000000000000000"},
        // One third needs 20 decimals to come back to its own bits.
        {"extended 1/3", "\x05\xAB\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xFD\x3F"s, "0.33333333333333333334"},
        {"extended negative zero", "\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80"s, "-0.000000000000000000"},
        {"extended largest", "\x05\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE\x7F"s, "1.189731495357231765E4932"},
        {"extended smallest", "\x05\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00"s, "4E-4951"},
        {"extended 1E-30", "\x05\x32\xFC\x14\x5E\xF7\x5F\x42\xA2\x9B\x3F"s, "1E-30"},
        {"single 0.1", "\x0F\xCD\xCC\xCC\x3D"s, "0.1s"},
        {"date", "\x11\x26\xC0\x4F\x45\x8D\x03\xE2\x40"s, "36892.4147108796d"},
        {"date whole", "\x11\x00\x00\x00\x00\x80\xF1\xE0\x40"s, "34700d"},
        {"currency", "\x10\x40\xE2\x01\x00\x00\x00\x00\x00"s, "12.3456c"},
        {"currency negative", "\x10\x78\xEC\xFF\xFF\xFF\xFF\xFF\xFF"s, "-0.5c"},
        {"string", "\x06\x04It's"s, "'It'#39's'"},
        {"string empty", "\x06\x00"s, "''"},
        {"string with breaks and tab", "\x06\x06" "a\r\n\tb\x7F"s, "'a'#13#10#9'b'#127"},
        {"string bytes above 127 stay", "\x06\x03\xC4\xE3\x21"s, "'\xC4\xE3!'"},
        {"long string", "\x0C"s + Length32(300) + long300,
         "\r\n    '" + long300.substr(0, 64) + "' +\r\n    '" + long300.substr(64, 64) + "' +\r\n    '"
             + long300.substr(128, 64) + "' +\r\n    '" + long300.substr(192, 64) + "' +\r\n    '"
             + long300.substr(256) + "'"},
        {"utf-8", "\x14"s + Length32(12) + "Copyright \xC2\xA9", "'Copyright '#169"},
        {"utf-16 with a lone surrogate", "\x12"s + Length32(2) + "A\x00\x3D\xD8"s, "'A'#55357"},
        {"identifier", "\x07\x08" "alClient"s, "alClient"},
        {"dotted identifier", "\x07\x11" "Form2.DataSource1"s, "Form2.DataSource1"},
        {"false", "\x08"s, "False"},
        {"true", "\x09"s, "True"},
        {"nil", "\x0D"s, "nil"},
        {"binary short", "\x0A"s + Length32(3) + "\x0A\x0B\xFF"s, "{0A0BFF}"},
        {"binary empty", "\x0A"s + Length32(0), "{}"},
        // 32 bytes and more go on lines of their own, 32 to a line.
        {"binary of two lines", "\x0A"s + Length32(40) + bytes40,
         "{\r\n    " + Repeat("5A", 32) + "\r\n    " + Repeat("5A", 8) + "}"},
        {"set", "\x0B\x06" "akLeft\x05" "akTop\x00"s, "[akLeft, akTop]"},
        {"set empty", "\x0B\x00"s, "[]"},
        {"list", "\x01\x02\x01\x06\x01" "a\x01\x00\x00"s, "(\r\n    1\r\n    'a'\r\n    ())"},
        {"collection", "\x0E\x01\x01X\x02\x01\x00\x02\x07\x01\x01Y\x08\x00\x00"s,
         "<\r\n    item\r\n      X = 1\r\n    end\r\n    item [7]\r\n      Y = False\r\n    end>"},
        {"collection empty", "\x0E\x00"s, "<>"},
        // A long string in a list: its item line holds only the indent.
        {"long string in a list", "\x01\x06\x41"s + std::string(65, 'y') + "\x00"s,
         "(\r\n    \r\n      '" + std::string(64, 'y') + "' +\r\n      'y')"},
    };
    for (const Case& c : cases) {
        const std::string bytes = Stream(Prop("P", c.value));
        BinaryFormStatus status;
        // Starts at 0, not npos, so the check below passes only if the reading really set it.
        std::size_t restated = 0;
        const std::string text = ToText(bytes, &status, &restated);
        // Stops the test here, as the comparisons below would only repeat the failure with an
        // empty text.
        ASSERT_TRUE(status.ok()) << c.name << ": " << int(status.failure) << " at " << status.offset;
        EXPECT_EQ(text, FormText("  P = " + c.text + "\r\n")) << c.name;
        // npos says that the value is already stored the designer's way, which is why the next
        // check can expect the same bytes from the text alone.
        EXPECT_EQ(restated, std::string::npos) << c.name;
        EXPECT_EQ(ToBinary(text), bytes) << c.name;
    }
}

TEST(BinaryForm, LongStringsAreCutEvery64CharactersNeverInsideOne)
{
    // Pieces are the quoted parts as they stand in the text, without the indent and the joining "
    // +".
    struct Case {
        const char* name;
        std::string value;
        std::vector<std::string> pieces;
    };
    // 69 bytes: the "a" and 31 pairs make 63, and the next pair would take the 64th and 65th. The
    // cut therefore comes one byte early, leaving 63 bytes in the first piece and three whole
    // pairs in the second.
    const std::string gbk = "a" + Repeat("\xC4\xE3", 34);       // a double-byte pair would straddle 64
    const std::string western = Repeat("\xC4 ", 35);             // no pair: a blank is no trail byte
    // In the code points case the limit counts characters, not bytes: 140 bytes of UTF-8 are 70
    // characters, each D0 9F being U+041F, written #1055, so the pieces hold 64 and 6.
    const Case cases[] = {
        {"code page 936", "\x06"s + Short(gbk), {"'" + gbk.substr(0, 63) + "'", "'" + gbk.substr(63) + "'"}},
        {"single-byte code page", "\x06"s + Short(western),
         {"'" + western.substr(0, 64) + "'", "'" + western.substr(64) + "'"}},
        {"code points", "\x14"s + Length32(140) + Repeat("\xD0\x9F", 70), {Repeat("#1055", 64), Repeat("#1055", 6)}},
    };
    for (const Case& c : cases) {
        const std::string bytes = Stream(Prop("P", c.value));
        // The blank after "=" stays at the end of the line even though the string starts on the
        // next one. Every piece but the last ends in " +".
        std::string body = "  P = ";
        for (std::size_t i = 0; i < c.pieces.size(); ++i)
            body += "\r\n    " + c.pieces[i] + (i + 1 < c.pieces.size() ? " +" : "");
        const std::string text = ToText(bytes);
        EXPECT_EQ(text, FormText(body + "\r\n")) << c.name;
        EXPECT_EQ(ToBinary(text), bytes) << c.name;
    }
}

TEST(BinaryForm, ObjectHeadersNestingAndTheResourceComeBack)
{
    // An object may begin with a prefix byte of 0xF0 plus flags: 1 for inherited, 2 for a child
    // position that follows as an integer value, 4 for inline. So F4 reads "inline", and F3 02 02
    // reads "inherited" with the position [2]. The button has an empty name, which leaves just its
    // class in the header line.
    const std::string children = Obj("TPanel", "Panel1", "", Obj("TButton", "", ""))
                                 + Obj("TFrame1", "Frame1", "", "", "\xF4")
                                 + Obj("TLabel", "Label1", "", "", "\xF3\x02\x02");
    const std::string stream = Stream(Prop("Left", "\x02\x0A"), children);
    const std::string expected = "object Form1: TForm1\r\n"
                                 "  Left = 10\r\n"
                                 "  object Panel1: TPanel\r\n"
                                 "    object TButton\r\n"
                                 "    end\r\n"
                                 "  end\r\n"
                                 "  inline Frame1: TFrame1\r\n"
                                 "  end\r\n"
                                 "  inherited Label1: TLabel [2]\r\n"
                                 "  end\r\n"
                                 "end\r\n";
    // Each object's own part: its prefix, class, name and properties.
    const std::string zero(1, '\0');
    // An own part ends with the zero that closes the property list. The children and the zero that
    // closes them lie outside it, so an object's part does not change when only its children do.
    const std::string ownParts[] = {Short("TForm1") + Short("Form1") + Prop("Left", "\x02\x0A") + zero,
                                    Short("TPanel") + Short("Panel1") + zero, Short("TButton") + Short("") + zero,
                                    "\xF4" + Short("TFrame1") + Short("Frame1") + zero,
                                    "\xF3\x02\x02" + Short("TLabel") + Short("Label1") + zero};
    // Lines count from 1. The order is that of the stream, each parent before its children, and
    // matches ownParts index by index.
    const std::size_t headerLines[] = {1, 3, 4, 7, 9};
    // The bare stream, a resource with the default name and one with a name of its own.
    for (const std::string& bytes : {stream, Resource(stream), Resource(stream, "OLDNAME")}) {
        BinaryFormText result;
        ASSERT_TRUE(BinaryToText(bytes, result).ok());
        EXPECT_EQ(result.text, expected);
        ASSERT_EQ(result.objects.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            const BinaryObjectPlace& place = result.objects[i];
            // Places are offsets into the whole input, so in the two resources they include the
            // resource header.
            EXPECT_EQ(bytes.substr(place.begin, place.end - place.begin), ownParts[i]) << i;
            EXPECT_EQ(place.headerLine, headerLines[i]) << i;
            // The last line is that of the object's last property, not its "end". Only Form1 has a
            // property, one line long, so the others end on their header line.
            EXPECT_EQ(place.lastLine, headerLines[i] + (i == 0 ? 1 : 0)) << i;
        }
        EXPECT_EQ(result.wrapping.resource, bytes != stream);
        // The name is recorded only when it differs from the default header's; an empty one makes
        // the writer derive it from the form's class.
        EXPECT_EQ(result.wrapping.resourceName, bytes == Resource(stream, "OLDNAME") ? "OLDNAME" : "");
        EXPECT_EQ(ToBinary(result.text, result.wrapping), bytes);
    }
    // Unless told otherwise, the header the designer writes: the class in capitals.
    EXPECT_EQ(ToBinary(expected, BinaryWrapping()), Resource(stream, "TFORM1"));
}

TEST(BinaryForm, DamageIsRefusedWithItsKindAndOffset)
{
    struct Case {
        const char* name;
        std::string bytes;
        BinaryFormFailure failure;
        std::size_t offset;
    };
    // 23 bytes: P's type byte is at 19, its value at 20, and the zeros closing properties and
    // children are at 21 and 22. The cut cases below count back from this end.
    const std::string good = Stream(Prop("P", "\x02\x01"));
    // 70 lists, each opened by one byte from offset 19 on, so the 64th opens at 19 + 63 = 82. The
    // lists are properly closed, which leaves depth as the only fault.
    std::string deepLists(70, '\x01');
    const std::string deep = Stream(Prop("P", deepLists + std::string(70, '\0')));
    // Each level puts 6 bytes before its child: 3 for "TX", 2 for "X" and the zero closing its
    // properties. The 66th object thus starts at 4 + 65 * 6 = 394.
    std::string deepObjects = Obj("TX", "X", "");
    for (int i = 0; i < 70; ++i)
        deepObjects = Obj("TX", "X", "", deepObjects);
    // An unknown type is reported at its type byte, 19, but a bad length, float or identifier at
    // the data after it, 20. A bad property name is reported at its length byte, 4 + 7 + 6 = 17.
    // UTF-16 lengths count units: 4 units need 8 bytes and only 6 follow. A class name of 240
    // bytes has the length byte F0, which would read as an object prefix. In a resource the header
    // takes 16 bytes, with the stream's size at offset 12.
    const Case cases[] = {
        {"empty", "", BinaryFormFailure::Truncated, 0},
        {"signature only", "TPF0", BinaryFormFailure::Truncated, 4},
        {"cut inside a value", good.substr(0, good.size() - 3), BinaryFormFailure::Truncated, good.size() - 3},
        {"cut before the last end", good.substr(0, good.size() - 1), BinaryFormFailure::Truncated, good.size() - 1},
        // 19 = 4 signature + 7 "TForm1" + 6 "Form1" + 2 "P"
        {"long string past the end", Stream(Prop("P", "\x0C"s + Length32(1000) + "abc")), BinaryFormFailure::LengthPastEnd, 20},
        {"length of 4 GB", Stream(Prop("P", "\x0A\xFF\xFF\xFF\xFF")), BinaryFormFailure::LengthPastEnd, 20},
        {"utf-16 length past the end", Stream(Prop("P", "\x12"s + Length32(4) + "abcd")), BinaryFormFailure::LengthPastEnd, 20},
        {"unknown value type", Stream(Prop("P", "\x16")), BinaryFormFailure::UnknownValueType, 19},
        {"value type 255", Stream(Prop("P", "\xFF")), BinaryFormFailure::UnknownValueType, 19},
        {"end of list as a value", Stream(Prop("P", "\x00"s)), BinaryFormFailure::Unexpected, 19},
        {"unknown object flag", "TPF0\xF8"s + Obj("TForm1", "Form1", ""), BinaryFormFailure::Unexpected, 4},
        {"position that is no integer", "TPF0\xF2\x06\x01" "a"s + Obj("TForm1", "Form1", ""), BinaryFormFailure::Unexpected, 5},
        {"item that is no list", Stream(Prop("P", "\x0E\x02\x01\x02"s)), BinaryFormFailure::Unexpected, 20},
        {"lists too deep (the 64th)", deep, BinaryFormFailure::TooDeep, 19 + 63},
        {"objects too deep (the 66th)", "TPF0" + deepObjects, BinaryFormFailure::TooDeep, 4 + 65 * 6},
        {"blank in a property name", Stream(Prop("A B", "\x02\x01")), BinaryFormFailure::BadName, 17},
        {"property named end", Stream(Prop("End", "\x02\x01")), BinaryFormFailure::BadName, 17},
        {"class name empty", "TPF0\x00\x05" "Form1\x00\x00"s, BinaryFormFailure::BadName, 4},
        {"class name of 240 bytes after flags", "TPF0\xF1"s + Obj("T" + std::string(239, 'A'), "A", ""), BinaryFormFailure::BadName, 5},
        {"identifier starting with a digit", Stream(Prop("P", "\x07\x02" "1a")), BinaryFormFailure::BadName, 20},
        {"extended NaN", Stream(Prop("P", "\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x7F"s)), BinaryFormFailure::BadFloat, 20},
        {"extended without its leading one", Stream(Prop("P", "\x05\x00\x00\x00\x00\x00\x00\x00\x40\xFF\x3F"s)), BinaryFormFailure::BadFloat, 20},
        {"single infinity", Stream(Prop("P", "\x0F\x00\x00\x80\x7F"s)), BinaryFormFailure::BadFloat, 20},
        {"bytes after the form", good + "x", BinaryFormFailure::TrailingBytes, good.size()},
        {"no signature", "TPF1"s + good.substr(4), BinaryFormFailure::NoSignature, 0},
        {"resource without the stream's signature", Resource("XXXX" + good.substr(4)), BinaryFormFailure::NoSignature, 16},
        {"resource size too small", Resource(good).replace(12, 4, Length32(good.size() - 1)), BinaryFormFailure::SizeMismatch, 12},
        {"resource cut short", Resource(good).substr(0, 20), BinaryFormFailure::SizeMismatch, 12},
        {"resource header cut short", Resource(good).substr(0, 7), BinaryFormFailure::Truncated, 7},
        {"resource of another type", Resource(good).replace(1, 1, "\x0B"), BinaryFormFailure::Unexpected, 1},
    };
    for (const Case& c : cases) {
        BinaryFormStatus status;
        ToText(c.bytes, &status);
        EXPECT_EQ(status.failure, c.failure) << c.name;
        EXPECT_EQ(status.offset, c.offset) << c.name;
    }
}

// Values stored otherwise than the designer stores them read the same, are
// written back the designer's way, and the reading says where the first is.
TEST(BinaryForm, ValuesStoredAnotherWayAreWrittenBackTheDesignersWay)
{
    // The value and the designers bytes must both read as the same text; only the second can come
    // back from that text alone.
    struct Case {
        const char* name;
        std::string value;
        std::string designers;  // the same value as the designer stores it
    };
    // The designer's way takes the smallest integer that fits, so 5 goes into 8 bits. Text that is
    // plain ASCII becomes a short string whatever it was stored as. C4 E3 is no UTF-8, since C4
    // must be followed by a byte from 80 to BF, and so it is kept as code page bytes. The double
    // is widened to an extended, here 1.5 in both.
    const Case cases[] = {
        {"small integer in 16 bits", "\x03\x05\x00"s, "\x02\x05"s},
        {"small integer in 64 bits", "\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s, "\x02\xFF"s},
        {"short text as a long string", "\x0C"s + Length32(2) + "ab", "\x06\x02" "ab"s},
        {"ASCII as UTF-8", "\x14"s + Length32(2) + "ab", "\x06\x02" "ab"s},
        {"bytes that are no UTF-8", "\x14"s + Length32(2) + "\xC4\xE3", "\x06\x02\xC4\xE3"s},
        {"UTF-16 that UTF-8 holds", "\x12"s + Length32(1) + "\xA9\x00"s, "\x14"s + Length32(2) + "\xC2\xA9"},
        {"double", "\x15\x00\x00\x00\x00\x00\x00\xF8\x3F"s, "\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F"s},
        {"identifier True", "\x07\x04True"s, "\x09"s},
    };
    for (const Case& c : cases) {
        const std::string bytes = Stream(Prop("P", c.value));
        std::size_t restated = 0;
        const std::string text = ToText(bytes, nullptr, &restated);
        ASSERT_FALSE(text.empty()) << c.name;
        // 19 is the offset of the value's type byte, not of its property's name.
        EXPECT_EQ(restated, 19u) << c.name;
        // No original is given here, so the stored form is lost and the designer's is written.
        EXPECT_EQ(ToBinary(text), Stream(Prop("P", c.designers))) << c.name;
        EXPECT_EQ(ToText(Stream(Prop("P", c.designers))), text) << c.name;
        // Told the bytes the text was read from, the text gives them back.
        EXPECT_EQ(BackWithOriginal(bytes), bytes) << c.name;
    }
    // Object prefixes the text can not say: inherited and inline at once, no flag at all.
    for (const char* prefix : {"\xF5", "\xF0"}) {
        std::size_t restated = 0;
        const std::string text = ToText("TPF0"s + prefix + Obj("TF", "F", ""), nullptr, &restated);
        EXPECT_EQ(text, prefix[0] == '\xF5' ? "inherited F: TF\r\nend\r\n" : "object F: TF\r\nend\r\n");
        // The prefix byte itself, directly after the four bytes of the signature.
        EXPECT_EQ(restated, 4u);
        EXPECT_EQ(BackWithOriginal("TPF0"s + prefix + Obj("TF", "F", "")), "TPF0"s + prefix + Obj("TF", "F", ""));
    }
}

TEST(BinaryForm, TextThatMakesNoBinaryFormSaysWhereAndWhy)
{
    struct Case {
        const char* name;
        std::string text;
        TextFormFailure failure;
        std::size_t line;
    };
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "object A: TA\r\n";
    const Case cases[] = {
        {"blanks only", " \r\n\r\n", TextFormFailure::NoForm, 3},
        {"unclosed string", "object A: TA\r\n  P = 'abc\r\nend\r\n", TextFormFailure::UnclosedString, 2},
        {"integer beyond 64 bits", "object A: TA\r\n  P = 9223372036854775808\r\nend\r\n", TextFormFailure::NumberOutOfRange, 2},
        {"extended beyond its range", "object A: TA\r\n  P = 1.5E4933\r\nend\r\n", TextFormFailure::NumberOutOfRange, 2},
        {"child position beyond 32 bits", "object A: TA [2147483648]\r\nend\r\n", TextFormFailure::NumberOutOfRange, 1},
        {"single beyond its range", "object A: TA\r\n  P = 1E39s\r\nend\r\n", TextFormFailure::NumberOutOfRange, 2},
        {"character beyond Unicode", "object A: TA\r\n  P = #1114112\r\nend\r\n", TextFormFailure::NumberOutOfRange, 2},
        {"name of 256 bytes", "object A: TA\r\n  " + std::string(256, 'N') + " = 1\r\nend\r\n", TextFormFailure::TooLong, 2},
        // Its length byte would read as the flags that may stand before it.
        {"class name of 240 bytes", "object A: T" + std::string(239, 'A') + "\r\nend\r\n", TextFormFailure::TooLong, 1},
        {"missing end", "object A: TA\r\n  P = 1\r\n", TextFormFailure::Unexpected, 3},
        {"item property named as a block word", "object A: TA\r\n  C = <\r\n    item\r\n      Inline = 1\r\n    end>\r\nend\r\n",
         TextFormFailure::Unexpected, 4},
        {"property after a child", "object A: TA\r\n  object B: TB\r\n  end\r\n  P = 1\r\nend\r\n", TextFormFailure::Unexpected, 4},
        {"odd hex digits", "object A: TA\r\n  P = {ABC}\r\nend\r\n", TextFormFailure::Unexpected, 2},
        {"two forms (the root cleared)", "  object B: TB\r\n  end\r\n  object C: TC\r\n  end\r\n", TextFormFailure::SecondForm, 3},
        {"too deep", deep, TextFormFailure::TooDeep, 66},
        {"a stray character", "object A: TA\r\n  P = ;\r\nend\r\n", TextFormFailure::Unexpected, 2},
    };
    for (const Case& c : cases) {
        TextFormStatus status;
        // The wrapping does not matter, as no bytes are expected; only the status is looked at.
        ToBinary(c.text, {}, &status);
        EXPECT_EQ(status.failure, c.failure) << c.name;
        EXPECT_EQ(status.line, c.line) << c.name;
    }
}

// What clearing leaves (blank lines, children deeper than their new
// parent) and what the designer accepts besides its own layout.
TEST(BinaryForm, TextReadsLikeTheDesignerReadsIt)
{
    // Also covered here: "END" in capitals, a string carried on over a line break and a tab, a
    // character code in hex, where $41 is "A", and a last line without a break.
    const std::string cleared = "object Form1: TForm1\r\n"
                                "            \r\n"
                                "      object Panel1: TPanel\r\n"
                                "        Caption = 'a' +\r\n"
                                "\t'b'#$41\r\n"
                                "      END\r\n"
                                "                 \r\n"
                                "end";
    const std::string bytes = ToBinary(cleared);
    // The pieces 'a', 'b' and #$41 join into one string of three bytes, and the blank lines and
    // deeper indent leave no trace.
    EXPECT_EQ(bytes, Stream("", Obj("TPanel", "Panel1", Prop("Caption", "\x06\x03" "abA"))));
    // Bare line feeds, no indent and a byte-order mark are accepted. $FF is 255, beyond the 127
    // that a signed 8-bit integer holds, so it is stored in 16 bits.
    EXPECT_EQ(ToBinary("\xEF\xBB\xBF" "object A: TA\nP = $FF\nQ=+1.5\nend"),
              "TPF0"s + Obj("TA", "A", Prop("P", "\x03\xFF\x00"s) + Prop("Q", "\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F"s)));

    // Quoted bytes are the code page's, or UTF-8 after a byte-order mark.
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8";  // "При" in UTF-8
    // Without the mark the six bytes are taken as they are, into a short string.
    EXPECT_EQ(ToBinary("object A: TA\nC = '" + privet + "'\nend"),
              "TPF0"s + Obj("TA", "A", Prop("C", "\x06\x06" + privet)));
    // With the mark the same six bytes are stored as a UTF-8 string, but 'ab' is still a short
    // one: the mark changes only text beyond ASCII.
    EXPECT_EQ(ToBinary("\xEF\xBB\xBF" "object A: TA\nC = '" + privet + "'\nD = 'ab'\nend"),
              "TPF0"s + Obj("TA", "A", Prop("C", "\x14"s + Length32(6) + privet) + Prop("D", "\x06\x02" "ab")));
}

TEST(BinaryForm, MessagesNameTheOffsetOrTheLine)
{
    // The wording is compared in full, so a change to a message must be made here too. These are
    // fragments without a file name or closing full stop, ready to be set into a longer message.
    EXPECT_EQ(BinaryFailureText({BinaryFormFailure::UnknownValueType, 1234}),
              "an unknown value type at byte 1234");
    EXPECT_EQ(TextFailureText({TextFormFailure::SecondForm, 12}),
              "line 12: more than one form (the form itself was cleared); a binary form holds one");
}

} // namespace

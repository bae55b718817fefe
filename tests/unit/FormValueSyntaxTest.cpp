// Which names and values may be written into a form or unit from outside it.
#include "FormValueSyntax.h"

#include "BinaryForm.h"
#include "Corpus.h"
#include "FormProperties.h"
#include "ProjectFiles.h"
#include "StrTools.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// One value and the fault expected for it. The value is a std::string and not a C string so that a
// row can hold a byte 0.
struct ValueRow {
    const char* name;
    std::string value;
    FormValueFault fault;
};

TEST(FormValueSyntax, ValuesAsTheTextFormReaderTakesThem)
{
    // Taken values come first, then refused ones grouped by fault. Several rows sit on a limit:
    // sixteen F digits fill 64 bits and a further leading 1 is refused; #1114112 is hex 110000,
    // one past the last Unicode code point 10FFFF. In 'it'' the last two quotes are one doubled
    // quote, so the string is still open. The row with byte 0 gives its length, 5, because the
    // literal would otherwise end at that byte. Line breaks are refused even inside quotes, while
    // a tab there is taken.
    const ValueRow rows[] = {
        {"integer", "7", FormValueFault::None},
        {"signed integer", "-12", FormValueFault::None},
        {"plus sign", "+3", FormValueFault::None},
        {"decimal", "1.500000000000000000", FormValueFault::None},
        {"exponent and type letter", "1.5E-30s", FormValueFault::None},
        {"date", "36892.4147108796d", FormValueFault::None},
        {"hex", "$1F", FormValueFault::None},
        {"hex of 64 bits", "$FFFFFFFFFFFFFFFF", FormValueFault::None},
        {"identifier", "True", FormValueFault::None},
        {"dotted identifier", "Form1.Button1", FormValueFault::None},
        {"name beyond ASCII", "\xC3\xA9t\xC3\xA9", FormValueFault::None},
        {"string", "'OK'", FormValueFault::None},
        {"doubled quote", "'it''s'", FormValueFault::None},
        {"empty string", "''", FormValueFault::None},
        {"characters between parts", "'a'#13#10'b'", FormValueFault::None},
        {"hex character", "#$41", FormValueFault::None},
        {"parts joined by plus", "'a' + 'b'#9", FormValueFault::None},
        {"bytes beyond ASCII in a string", "'\xE4\xF6'", FormValueFault::None},
        {"tab in a string", "'a\tb'", FormValueFault::None},
        {"set", "[akLeft, akTop]", FormValueFault::None},
        {"empty set", "[]", FormValueFault::None},
        {"list", "('a' 1 (2 3) [b])", FormValueFault::None},
        {"binary", "{0A0B 1C}", FormValueFault::None},
        {"empty collection", "< >", FormValueFault::None},
        {"blanks around", "  7\t", FormValueFault::None},

        {"empty", "", FormValueFault::Empty},
        {"blank", "   ", FormValueFault::Empty},
        {"CR LF and an object", "7\r\nend\r\nobject Evil: TEdit", FormValueFault::LineBreak},
        {"LF in a string", "'a\nb'", FormValueFault::LineBreak},
        {"lone CR", "x\r", FormValueFault::LineBreak},
        {"byte 0", std::string("'a\0b'", 5), FormValueFault::ControlByte},
        {"escape byte", "\x1B[2J", FormValueFault::ControlByte},
        {"unterminated string", "'unterminated", FormValueFault::UnclosedString},
        {"doubled quote at the end", "'it''", FormValueFault::UnclosedString},
        {"two values", "7 8", FormValueFault::MoreThanOneValue},
        {"string and a name", "'a' b", FormValueFault::MoreThanOneValue},
        {"two strings without plus", "'a' 'b'", FormValueFault::MoreThanOneValue},
        {"an assignment after it", "1; x = 2", FormValueFault::MoreThanOneValue},
        {"plus with nothing after", "'a' +", FormValueFault::NotAValue},
        {"plus before a number", "'a' + 1", FormValueFault::NotAValue},
        {"number and letters", "12px", FormValueFault::NotAValue},
        {"exponent without digits", "1E", FormValueFault::NotAValue},
        {"dollar alone", "$", FormValueFault::NotAValue},
        {"hex beyond 64 bits", "$1FFFFFFFFFFFFFFFF", FormValueFault::NotAValue},
        {"hash alone", "#", FormValueFault::NotAValue},
        {"character beyond Unicode", "#1114112", FormValueFault::NotAValue},
        {"unclosed set", "[a, b", FormValueFault::NotAValue},
        {"number in a set", "[1]", FormValueFault::NotAValue},
        {"set ending in a comma", "[a,]", FormValueFault::NotAValue},
        {"unclosed list", "(1 2", FormValueFault::NotAValue},
        {"odd hex digits", "{0A0}", FormValueFault::NotAValue},
        {"no hex in binary", "{zz}", FormValueFault::NotAValue},
        {"collection with items", "<item end>", FormValueFault::NotAValue},
        {"double quotes", "\"text\"", FormValueFault::NotAValue},
        {"leading dot", ".5", FormValueFault::NotAValue},
        {"lone minus", "-", FormValueFault::NotAValue},
        {"lists too deep", std::string(65, '(') + std::string(65, ')'), FormValueFault::TooDeep},
    };
    // The message runs the check a second time to print the fault that was found in words, next to
    // the name of the row.
    for (const ValueRow& row : rows)
        EXPECT_EQ(CheckFormValue(row.value), row.fault) << row.name << ": " << FormValueFaultText(CheckFormValue(row.value));
    // The deepest nesting still taken: 64 lists pass here, while the row above with 65 gives
    // TooDeep.
    EXPECT_EQ(CheckFormValue(std::string(64, '(') + std::string(64, ')')), FormValueFault::None);
}

// One name with the kind it is checked as; the same text can be good for one kind and refused for
// another.
struct NameRow {
    const char* name;
    std::string text;
    NameKind kind;
    NameFault fault;
};

TEST(FormValueSyntax, NamesOfClassesPropertiesAndUnits)
{
    // The kind decides on dots and on reserved words. Vcl.StdCtrls is a good unit, but Vcl.TButton
    // is no class, since a class name has no dots. For a property the first part counts:
    // Object.Name is refused and Options.end is taken, because only a line that starts with such a
    // word could be read as a block line. Type is fine as a property yet refused as a part of a
    // unit name, where it would be a Pascal keyword. Reserved words are found in any case, as
    // Begin and INLINE show.
    const NameRow rows[] = {
        {"class", "TButton", NameKind::Class, NameFault::None},
        {"class beyond ASCII", "T\xC3\xA9", NameKind::Class, NameFault::None},
        {"class with an underscore", "_TX1", NameKind::Class, NameFault::None},
        {"property", "Caption", NameKind::Property, NameFault::None},
        {"dotted property", "Font.Name", NameKind::Property, NameFault::None},
        {"property Item", "Item", NameKind::Property, NameFault::None},
        {"property ending in a keyword", "Options.end", NameKind::Property, NameFault::None},
        {"property named like a Pascal word", "Type", NameKind::Property, NameFault::None},
        {"unit", "StdCtrls", NameKind::Unit, NameFault::None},
        {"dotted unit", "Vcl.StdCtrls", NameKind::Unit, NameFault::None},

        {"empty class", "", NameKind::Class, NameFault::Empty},
        {"class with code after it", "TButton; end; procedure Evil; begin end; type X = class", NameKind::Class,
         NameFault::NotAName},
        {"class with a line break", "TButton\r\nend", NameKind::Class, NameFault::NotAName},
        {"class with a dot", "Vcl.TButton", NameKind::Class, NameFault::NotAName},
        {"class with a leading digit", "1T", NameKind::Class, NameFault::NotAName},
        {"class end", "end", NameKind::Class, NameFault::ReservedWord},
        {"class Begin in any case", "Begin", NameKind::Class, NameFault::ReservedWord},
        {"property end", "end", NameKind::Property, NameFault::ReservedWord},
        {"property Object in any case", "Object.Name", NameKind::Property, NameFault::ReservedWord},
        {"property inherited", "inherited", NameKind::Property, NameFault::ReservedWord},
        {"property inline", "INLINE", NameKind::Property, NameFault::ReservedWord},
        {"property with a blank", "Title name", NameKind::Property, NameFault::NotAName},
        {"property with an equals sign", "Tag = 1", NameKind::Property, NameFault::NotAName},
        {"property with two dots", "Font..Name", NameKind::Property, NameFault::NotAName},
        {"property ending in a dot", "Font.", NameKind::Property, NameFault::NotAName},
        {"property starting with a dot", ".Name", NameKind::Property, NameFault::NotAName},
        {"empty property", "", NameKind::Property, NameFault::Empty},
        {"unit with code", "StdCtrls; procedure X", NameKind::Unit, NameFault::NotAName},
        {"unit part reserved", "Vcl.Type", NameKind::Unit, NameFault::ReservedWord},
        {"unit quoted", "\"StdCtrls\"", NameKind::Unit, NameFault::NotAName},
    };
    // As with the values, the check is repeated for the message, so a failing row shows the fault
    // it really got.
    for (const NameRow& row : rows)
        EXPECT_EQ(CheckName(row.text, row.kind), row.fault) << row.name << ": " << NameFaultText(CheckName(row.text, row.kind));
}

// What the designer writes on one line is what the check takes: every value
// that ends on its property's line in the real forms, and every name.
TEST(FormValueSyntax, EveryOneLineValueAndNameOfRealFormsIsTaken)
{
    // The forms come from a folder that may be absent; without any text form in it the test is
    // skipped at the end.
    const std::string dir = CorpusDir();
    std::size_t files = 0;
    std::size_t values = 0;
    // With an error code the iterator's constructor does not throw for a folder it cannot open but
    // gives the end iterator, so the loop runs zero times and the skip below is reached.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FsPath(dir), error)) {
        const std::string name = entry.path().filename().string();
        // Leaves out folders as well as files whose names are not those of forms.
        if (!entry.is_regular_file() || !IsFormFileName(name))
            continue;
        const std::string whole = ReadAll(entry.path().string());
        // A binary form has no text lines to read, and it is not counted in files either.
        if (LooksLikeBinaryForm(whole))
            continue;
        ++files;
        // The view points into whole, which therefore has to live until the last line is read. The
        // mark is skipped so that it does not become part of the first line.
        std::string_view text = SkipByteOrderMark(whole);
        // The number goes up in the loop header, so the lines left by continue are counted too and
        // a failure names the true line of the form.
        for (std::size_t number = 1; !text.empty(); ++number) {
            std::string_view line;
            // Cuts the line off the front of text, which is what brings the loop to its end.
            CutFirstLine(text, line);
            const std::optional<PropertyLine> property = ReadProperty(line, number);
            // A value that is empty or ends in an opening bracket or a plus goes on in the next
            // line, so it is not a whole value here. For example, "Lines.Strings = (" is passed
            // over, while "Items = <>" ends in > and is checked.
            if (!property || property->value.empty() || std::string_view("(<{+").find(property->value.back()) != std::string_view::npos)
                continue;
            // Counted after the filter, so the total printed at the end is the number of values
            // really checked.
            ++values;
            EXPECT_EQ(CheckFormValue(property->value), FormValueFault::None) << name << ":" << number << ": " << line;
            EXPECT_EQ(CheckName(property->name, NameKind::Property), NameFault::None) << name << ":" << number << ": " << line;
        }
    }
    // Counts text forms, so a folder holding nothing but binary ones is skipped as well; otherwise
    // the test would pass without having checked a value.
    if (files == 0)
        GTEST_SKIP() << "no forms in " << dir;
    std::cout << values << " one-line values of " << files << " forms taken\n";
}

} // namespace

// Class tables: the text format, following ancestors, refusing malformed
// tables, and the LCL's table made from its sources.
#include "ClassTables.h"

#include <gtest/gtest.h>

namespace {

// Reads a table that must be well formed. A refusal fails the test with its line and reason, and
// an empty table is returned, so that the checks that follow still run instead of reading an empty
// optional.
ClassTable Table(std::string_view text)
{
    ClassTableFault fault;
    std::optional<ClassTable> table = ClassTable::Read(text, fault);
    EXPECT_TRUE(table.has_value()) << fault.line << ": " << fault.reason;
    return table ? std::move(*table) : ClassTable();
}

TEST(ClassTables, PropertiesOfTheClassAndItsAncestors)
{
    // The text mixes what a reader must put up with: a byte order mark, a comment, an empty line,
    // both kinds of line break and two blanks between properties. The empty field between two tabs
    // means the class has no ancestor.
    const ClassTable table = Table("\xEF\xBB\xBF# comment\r\n\r\nTBase\t\tName Tag\r\nTButton\tTBase\tCaption  OnClick\r\n"
                                   "TLoose\tTNowhere\tFlat\n");
    EXPECT_EQ(table.HasProperty("TButton", "Caption"), true);
    EXPECT_EQ(table.HasProperty("tbutton", "onclick"), true);
    EXPECT_EQ(table.HasProperty("TButton", "Tag"), true);  // from the ancestor
    EXPECT_EQ(table.HasProperty("TButton", "Caption.Sub.Part"), true);  // only the first part counts
    EXPECT_EQ(table.HasProperty("TButton", "Glyph"), false);
    EXPECT_EQ(table.HasProperty("TButton", "Glyph.Data"), false);
    EXPECT_EQ(table.HasProperty("TBase", "Caption"), false);  // a descendant's property is not the ancestor's
    // No value means the table cannot tell, which is not the same as false: false needs a known
    // class whose whole line of ancestors is known.
    EXPECT_EQ(table.HasProperty("TOther", "Caption"), std::nullopt);
    // An ancestor the table lacks: its own properties are known, others not.
    EXPECT_EQ(table.HasProperty("TLoose", "Flat"), true);
    // Name might come from TNowhere, so the answer is left open.
    EXPECT_EQ(table.HasProperty("TLoose", "Name"), std::nullopt);
}

TEST(ClassTables, AddedTableExtendsAndOverrides)
{
    ClassTable table = Table("TBase\t\tName\nTButton\tTBase\tCaption\n");
    // TMyButton's ancestors are followed through both tables: TButton to TBase, whose Name only
    // the first table gives. TButton is in both, which a single table may not do, and Kind from
    // the added one counts.
    table.Add(Table("TMyButton\tTButton\tFlat\nTButton\tTBase\tCaption Kind\n"));
    EXPECT_EQ(table.HasProperty("TMyButton", "Name"), true);
    EXPECT_EQ(table.HasProperty("TMyButton", "Kind"), true);
    EXPECT_EQ(table.HasProperty("TMyButton", "Glyph"), false);
}

TEST(ClassTables, MalformedTablesAreRefusedWithLineAndReason)
{
    // The reason is only the start of the expected text. A line of 0 means that no exact line is
    // asked for, as a loop of ancestors may be reported at any of its lines.
    const struct {
        const char* text;
        std::size_t line;
        const char* reason;
    } rows[] = {
        {"TA\t\tX\nTB TA X\n", 2, "has 1 field; a line is CLASS, ANCESTOR and the properties, split by tabs"},
        {"TA\t\tX\t\n", 1, "has 4 fields"},
        {"T-A\t\tX\n", 1, "the class 'T-A' is no name"},
        {"TA\tT.B\tX\n", 1, "the ancestor 'T.B' is no name"},
        {"TA\t\tFont.Name\n", 1, "the property 'Font.Name' is no name"},
        {"TA\t\tX\n#\nta\t\tY\n", 3, "ta is given twice (first at line 1)"},
        {"TA\tTA\tX\n", 1, "TA is its own ancestor"},
        {"TA\tTB\t\nTB\tTA\t\n", 0, "the class's ancestors lead back to it"},
    };
    for (const auto& row : rows) {
        ClassTableFault fault;
        EXPECT_FALSE(ClassTable::Read(row.text, fault).has_value()) << row.text;
        if (row.line != 0)
            EXPECT_EQ(fault.line, row.line) << row.text;
        else
            EXPECT_GE(fault.line, 1U) << row.text;
        // A search from the back that may only start at position 0 tests whether the reason begins
        // with the expected text.
        EXPECT_EQ(fault.reason.rfind(row.reason, 0), 0U) << row.text << ": " << fault.reason;
    }
}

TEST(ClassTables, LclTableKnowsTheStandardClasses)
{
    const ClassTable& lcl = LclClassTable();
    ASSERT_FALSE(lcl.Empty());
    const struct {
        const char* className;
        const char* property;
        bool has;
    } rows[] = {
        {"TButton", "Cancel", true},       {"TButton", "Default", true},    {"TButton", "OnClick", true},
        {"TButton", "Font.Name", true},    {"TButton", "Left", true},       {"TButton", "Name", true},
        {"TButton", "BorderSpacing.Left", true},
        {"TButton", "Glyph", false},       {"TButton", "Kind", false},      {"TButton", "Flat", false},
        {"TBitBtn", "Glyph.Data", true},   {"TBitBtn", "Kind", true},
        {"TDBGrid", "OnDrawColumnCell", true},
        {"TStringGrid", "Cells", true},    {"TStringGrid", "ColWidths", true},
        {"TImageList", "Bitmap", true},    {"TMainMenu", "Left", true},     // written by DefineProperties
        {"TCheckBox", "UseOnChange", true},  // skipped by the LCL's reader
        {"TMemo", "Lines.Strings", true},  {"TForm", "PixelsPerInch", true}, {"TDataSource", "DataSet", true},
    };
    // HasProperty gives an optional, and one without a value equals neither true nor false, so a
    // class missing from the table also fails the rows that expect false.
    for (const auto& row : rows)
        EXPECT_EQ(lcl.HasProperty(row.className, row.property), row.has) << row.className << "." << row.property;
    // TForm1 is a class a program declares for itself, so the table has no answer, even though it
    // knows TForm.
    EXPECT_EQ(lcl.HasProperty("TForm1", "Caption"), std::nullopt);
}

} // namespace

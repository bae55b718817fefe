// Removing and retyping form-class fields in small units: only the bytes of
// the fields concerned change.
#include "UnitEdits.h"

#include <gtest/gtest.h>

namespace {

// Short names that keep the tables below readable.
const UnitLanguage Pascal = UnitLanguage::Pascal;
const UnitLanguage Cpp = UnitLanguage::Cpp;

// A Pascal unit whose form class holds Fields (each a line, with its break).
std::string PascalUnit(const std::string& fields, const std::string& lineBreak = "\n")
{
    return "unit Unit1;" + lineBreak + "type" + lineBreak + "  TForm1 = class(TForm)" + lineBreak + fields
           + "  private" + lineBreak + "  end;" + lineBreak;
}

std::string CppUnit(const std::string& fields)
{
    return "#ifndef Unit1H\n#define Unit1H\nclass TForm1 : public TForm\n{\n__published:\n" + fields
           + "private:\n};\n#endif\n";
}

std::string Kept(const FieldRemoval& removal)
{
    std::string out;
    for (const KeptField& k : removal.kept) {
        out += (out.empty() ? "" : " ") + k.name + "@" + std::to_string(k.line)
               + (k.reason == FieldKeptBecause::InConditional ? ":conditional" : ":needed");
    }
    return out;
}

// One removal: the unit before, the names asked for and the whole unit expected. Comparing the
// whole text is what shows that no other byte moved.
struct RemovalCase {
    const char* what;
    UnitLanguage language;
    std::string before;
    // Matched in any case for Pascal: "PANEL1" removes Panel1. A name that no field has changes
    // nothing.
    std::vector<std::string> names;
    // Classes that must keep at least one field. If the removal would take the last one, the first
    // field of that class stays; if another field of the class remains anyway, nothing is held
    // back.
    std::vector<std::string> neededClasses;
    std::string after;
    // In the form that Kept writes; empty when every field asked for went.
    const char* kept;
};

// The cases fix who owns a comment: one after a declaration goes when its line is emptied, stays
// when another declaration remains there, and keeps its line when it runs on to the next. In a
// list one comma goes with each name, and in C++ the star goes with its name.
const RemovalCase RemovalCases[] = {
    {"a declaration alone goes with its line", Pascal, PascalUnit("    Panel1: TPanel;\n    Button1: TButton;\n"),
     {"Panel1"}, {}, PascalUnit("    Button1: TButton;\n"), ""},
    {"CR LF, a byte-order mark, the name in another case, a comment after it", Pascal,
     "\xEF\xBB\xBF" + PascalUnit("    Panel1: TPanel; { the main one }\r\n    Button1: TButton;\r\n", "\r\n"), {"PANEL1"}, {},
     "\xEF\xBB\xBF" + PascalUnit("    Button1: TButton;\r\n", "\r\n"), ""},
    {"from a list, the name and its comma", Pascal, PascalUnit("    A, B, C: TPanel;\n"), {"B"}, {},
     PascalUnit("    A, C: TPanel;\n"), ""},
    {"the first names of a list", Pascal, PascalUnit("    A, B, C: TPanel;\n"), {"A", "B"}, {},
     PascalUnit("    C: TPanel;\n"), ""},
    {"the last names of a list over two lines", Pascal, PascalUnit("    A,\n    B, C: TPanel;\n"), {"B", "C"}, {},
     PascalUnit("    A: TPanel;\n"), ""},
    {"every name of a list over two lines", Pascal, PascalUnit("    A,\n    B: TPanel;\n    D: TPanel;\n"), {"A", "B"}, {},
     PascalUnit("    D: TPanel;\n"), ""},
    {"one of two declarations on a line", Pascal, PascalUnit("    A: TPanel; B: TButton;\n"), {"A"}, {},
     PascalUnit("    B: TButton;\n"), ""},
    {"the other of two declarations on a line", Pascal, PascalUnit("    A: TPanel; B: TButton; // both\n"), {"B"}, {},
     PascalUnit("    A: TPanel; // both\n"), ""},
    {"two declarations on a line that both go take the line and its comment", Pascal,
     PascalUnit("    Panel2: TPanel; Panel1: TPanel; // both\n    B: TButton;\n"), {"Panel1", "Panel2"}, {},
     PascalUnit("    B: TButton;\n"), ""},
    {"three declarations on a line, the outer two go", Pascal, PascalUnit("    A: TPanel;  B: TButton; C: TPanel;\n"),
     {"A", "C"}, {}, PascalUnit("    B: TButton;\n"), ""},
    {"C++: a field of a later __published: section", Cpp,
     CppUnit("  TButton *B;\npublic:\n  int Count;\n__published:\n  TPanel *Panel1;\n"), {"Panel1"}, {},
     CppUnit("  TButton *B;\npublic:\n  int Count;\n__published:\n"), ""},
    {"C++: two declarations on a line that both go", Cpp, CppUnit("  TPanel *Panel1; TPanel *Panel2;\n  TButton *B;\n"),
     {"Panel2", "Panel1"}, {}, CppUnit("  TButton *B;\n"), ""},
    {"a comment running on to the next line keeps the line", Pascal,
     PascalUnit("    A: TPanel; { old\n    } B: TButton;\n"), {"A"}, {}, PascalUnit("    { old\n    } B: TButton;\n"), ""},
    {"a field in a conditional stays", Pascal,
     PascalUnit("    Panel1: TPanel;\n  {$IFDEF X}\n    Memo1: TMemo;\n  {$ENDIF}\n"), {"Panel1", "Memo1"}, {},
     PascalUnit("  {$IFDEF X}\n    Memo1: TMemo;\n  {$ENDIF}\n"), "Memo1@5:conditional"},
    {"the last field of a class still needed stays, its first", Pascal,
     PascalUnit("    B: TButton;\n    P1: TPanel;\n    P2, P3: Vcl.ExtCtrls.TPanel;\n"), {"B", "P1", "P2", "P3"}, {"tpanel"},
     PascalUnit("    P1: TPanel;\n"), "P1@4:needed"},
    {"a class still needed that keeps a field of its own", Pascal,
     PascalUnit("    P1: TPanel;\n    P2: TPanel;\n"), {"P1"}, {"TPanel"}, PascalUnit("    P2: TPanel;\n"), ""},
    {"names without a field", Pascal, PascalUnit("    P1: TPanel;\n"), {"Label9"}, {}, PascalUnit("    P1: TPanel;\n"), ""},
    {"C++: the first of a pointer list", Cpp, CppUnit("  TPanel *A, *B;\n"), {"A"}, {}, CppUnit("  TPanel *B;\n"), ""},
    {"C++: the last of a pointer list", Cpp, CppUnit("  TPanel *A, *B;\n"), {"B"}, {}, CppUnit("  TPanel *A;\n"), ""},
    {"C++: a declaration alone, an #if inside the class", Cpp,
     CppUnit("  TPanel *Panel1;\n#if DEBUG\n  TMemo *Memo1;\n#endif\n  void __fastcall Go(TObject *Sender);\n"),
     {"Panel1", "Memo1"}, {}, CppUnit("#if DEBUG\n  TMemo *Memo1;\n#endif\n  void __fastcall Go(TObject *Sender);\n"),
     "Memo1@7:conditional"},
};

TEST(UnitEdits, RemovesFieldsKeepingEveryOtherByte)
{
    for (const RemovalCase& c : RemovalCases) {
        SCOPED_TRACE(c.what);
        // The scan holds offsets into c.before, so RemoveFields must be given that very text.
        const UnitScan scan = ScanUnit(c.before, c.language, "TForm1");
        ASSERT_TRUE(scan.classFound);
        const FieldRemoval removal = RemoveFields(c.before, scan, c.names, c.neededClasses);
        EXPECT_EQ(removal.text, c.after);
        // Checked beside the text, as a field that stays must also be reported with its reason.
        EXPECT_EQ(Kept(removal), c.kept);
    }
}

// Unlike kept fields, removed ones are reported at their lines in the text before, since they have
// none after.
TEST(UnitEdits, ReportsRemovedFieldsAtTheirLinesBefore)
{
    const std::string text = PascalUnit("    A, B: TPanel;\n    C: TButton;\n");
    // The names are asked for as "c", "a" and come back as A, C: in the unit's order and spelling,
    // not in the request's.
    const FieldRemoval removal = RemoveFields(text, ScanUnit(text, Pascal, "TForm1"), {"c", "a"}, {});
    ASSERT_EQ(removal.removed.size(), 2u);
    EXPECT_EQ(removal.removed[0].name, "A");
    EXPECT_EQ(removal.removed[0].line, 4u);
    EXPECT_EQ(removal.removed[1].name, "C");
    EXPECT_EQ(removal.removed[1].line, 5u);
}

// One set of edits of a single text, given in any order.
struct EditsCase {
    const char* what;
    // Each edit is an offset, the number of bytes to replace and the new text. {2, 4, ""} deletes
    // bytes 2 to 5 and {4, 4, ""} bytes 4 to 7, which together take 2 to 7; {2, 0, "1"} only
    // inserts.
    std::vector<UnitTextEdit> edits;
    std::string after;  // empty: refused as overlapping
};

// Edits of "  AB: X; CD: Y;\n  E: Z;\n" (offsets 2, 9, 17).
const EditsCase EditsCases[] = {
    {"deletions that overlap are joined", {{2, 4, ""}, {4, 4, ""}}, "   CD: Y;\n  E: Z;\n"},
    {"deletions that touch are joined, and take the line they empty", {{2, 7, ""}, {9, 6, ""}}, "  E: Z;\n"},
    {"insertions at one offset keep their order, before a deletion there", {{2, 0, "1"}, {2, 2, ""}, {2, 0, "2"}},
     "  12: X; CD: Y;\n  E: Z;\n"},
    {"an insertion inside a deletion is refused", {{2, 7, ""}, {4, 0, "x"}}, ""},
    {"a change that overlaps a deletion is refused", {{2, 7, ""}, {8, 2, "Q"}}, ""},
};

// Only deletions may overlap one another, since their union is clear. A deletion of bytes 2 to 8
// and a change of bytes 8 and 9 share byte 8, so there is no single right result and the whole set
// is refused.
TEST(UnitEdits, EditsOfOneTextAreJoinedOrRefusedNeverAppliedOverlapping)
{
    const std::string text = "  AB: X; CD: Y;\n  E: Z;\n";
    for (const EditsCase& c : EditsCases) {
        SCOPED_TRACE(c.what);
        // The empty string marks a refusal, so no case in this table can expect an empty text as
        // its result.
        if (c.after.empty()) {
            EXPECT_THROW(WithUnitEdits(text, c.edits, Pascal), UnitEditsOverlap);
        } else {
            EXPECT_EQ(WithUnitEdits(text, c.edits, Pascal), c.after);
        }
    }
}

// One retyping, again with the whole unit before and after.
struct RetypeCase {
    const char* what;
    UnitLanguage language;
    std::string before;
    // Each pair is a field's name and its new class. For Pascal the name may be in another case:
    // "edit1" finds Edit1, which keeps its spelling.
    std::vector<FieldRetype> retypes;
    std::string after;
};

// A list is split only when its names end up with different classes. Names that keep the old class
// stay in place with the line's comment, and the others get lines of their own below, with the
// same indentation and line break. If no name keeps the old class, the first new type takes the
// old declaration's place.
const RetypeCase RetypeCases[] = {
    {"a declaration alone", Pascal, PascalUnit("    Edit1: TcxTextEdit;\n"), {{"edit1", "TEdit"}},
     PascalUnit("    Edit1: TEdit;\n")},
    {"a list, every name the same new type", Pascal, PascalUnit("    A, B: TcxTextEdit;\n"), {{"A", "TEdit"}, {"B", "TEdit"}},
     PascalUnit("    A, B: TEdit;\n")},
    {"a list split: the retyped name on a line of its own after it", Pascal,
     PascalUnit("\tA, B, C: TcxTextEdit; // edits\r\n    D: TLabel;\r\n", "\r\n"), {{"B", "TEdit"}},
     PascalUnit("\tA, C: TcxTextEdit; // edits\r\n\tB: TEdit;\r\n    D: TLabel;\r\n", "\r\n")},
    {"a list whose names take different types", Pascal, PascalUnit("    A, B: TcxTextEdit;\n"),
     {{"A", "TEdit"}, {"B", "TMemo"}}, PascalUnit("    A: TEdit;\n    B: TMemo;\n")},
    {"C++: a declaration alone", Cpp, CppUnit("  TcxTextEdit *Edit1;\n"), {{"Edit1", "TEdit"}}, CppUnit("  TEdit *Edit1;\n")},
    {"C++: a pointer list split", Cpp, CppUnit("  TcxTextEdit *A, *B;\n"), {{"A", "TEdit"}},
     CppUnit("  TcxTextEdit *B;\n  TEdit *A;\n")},
};

TEST(UnitEdits, RetypesFieldsSplittingListsWhenNeeded)
{
    for (const RetypeCase& c : RetypeCases) {
        SCOPED_TRACE(c.what);
        const UnitScan scan = ScanUnit(c.before, c.language, "TForm1");
        ASSERT_TRUE(scan.classFound);
        // Only the text is compared, as it shows both the new types and where a split list put its
        // names.
        EXPECT_EQ(RetypeFields(c.before, scan, c.retypes).text, c.after);
    }
}

} // namespace

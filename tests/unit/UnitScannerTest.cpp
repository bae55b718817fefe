// Reading small units: the form class, its designer-kept fields and its
// methods, with comments, strings and directives never read as code.
#include "UnitScanner.h"

#include <gtest/gtest.h>

namespace {

// "Name:Type@line" for each field, "?" after one in a conditional.
std::string Fields(const UnitScan& scan)
{
    std::string out;
    // The space goes before each item but the first, so a scan without fields gives "", the same
    // text the table holds for "none expected".
    for (const UnitField& f : scan.fields)
        out += (out.empty() ? "" : " ") + f.name + ":" + f.type + "@" + std::to_string(f.line) + (f.inConditional ? "?" : "");
    return out;
}

// Gives "Name@line" for each method in the order the scanner lists them, with one space between:
// "Button1Click@7 Helper@10".
std::string Methods(const UnitScan& scan)
{
    std::string out;
    for (const UnitMethod& m : scan.methods)
        out += (out.empty() ? "" : " ") + m.name + "@" + std::to_string(m.line);
    return out;
}

// One row: a source text, the class to look for in it, and what the scan must report. The expected
// fields and methods are written in the format of Fields() and Methods(), so a change to either
// format means rewriting the table.
struct ScanCase {
    const char* what;
    UnitLanguage language;
    std::string text;
    const char* className;
    // Also carries the expected classFound: "" means that the class must not be found.
    const char* parent;
    const char* fields;
    const char* methods;
};

const UnitLanguage Pascal = UnitLanguage::Pascal;
const UnitLanguage Cpp = UnitLanguage::Cpp;

const ScanCase ScanCases[] = {
    {"fields up to private, methods of every section", Pascal,
     "unit Unit1;\ninterface\ntype\n  TForm1 = class(TForm)\n    Panel1: TPanel;\n    A, B: TButton;\n"
     "    procedure Button1Click(Sender: TObject);\n  private\n    FCount: Integer;\n    function Helper: Integer; virtual;\n"
     "  public\n    constructor Create(AOwner: TComponent); override;\n  end;\n",
     "TForm1", "TForm", "Panel1:TPanel@5 A:TButton@6 B:TButton@6", "Button1Click@7 Helper@10 Create@12"},
    {"comments and strings that look like declarations", Pascal,
     "const S = 'TForm1 = class(TForm) Fake: TPanel; end;';\ntype\n  TForm1 = class(TForm)\n"
     "    // Old: TPanel;\n    { Old1: TPanel; }\n    (* Old2: TPanel; *)\n    Panel1: TPanel; // Panel2: TPanel;\n  end;\n",
     "TForm1", "TForm", "Panel1:TPanel@7", ""},
    {"a conditional inside the class, one around it", Pascal,
     "{$IFDEF MSWINDOWS}\ntype\n  TForm1 = class(Vcl.Forms.TForm)\n    Panel1: TPanel;\n  {$IFDEF DEBUG}\n"
     "    Memo1: TMemo;\n  {$ELSE}\n    Label1: TLabel;\n  {$ENDIF}\n    Button1: Vcl.StdCtrls.TButton;\n  end;\n{$ENDIF}\n",
     "TForm1", "Vcl.Forms.TForm", "Panel1:TPanel@4 Memo1:TMemo@6? Label1:TLabel@8? Button1:Vcl.StdCtrls.TButton@10", ""},
    {"the name in another case, a forward declaration first", Pascal,
     "type\n  TForm1 = class;\n  tform1 = class(tform)\n    panel1: tpanel;\n  end;\n", "TForm1", "tform", "panel1:tpanel@4", ""},
    {"other classes around it, nested types in it", Pascal,
     "type\n  THelper = class\n    Panel1: TPanel;\n  end;\n  TForm1 = class(TForm)\n    Panel2: TPanel;\n"
     "    FData: record A: Integer; end;\n    FOnX: procedure(A: Integer) of object;\n  private\n"
     "    type TInner = class\n      procedure Nested;\n    end;\n    procedure Inner;\n  end;\n"
     "  TForm2 = class(TForm1)\n    Panel3: TPanel;\n  end;\n",
     "TForm1", "TForm", "Panel2:TPanel@6 FData:record A: Integer; end@7 FOnX:procedure(A: Integer) of object@8", "Inner@13"},
    {"form ancestry: the parent of a derived form", Pascal,
     "type\n  TForm2 = class(TForm1, IDummy)\n    Edit1: TEdit;\n  end;\n", "TForm2", "TForm1", "Edit1:TEdit@3", ""},
    {"CR LF and a byte-order mark", Pascal,
     "\xEF\xBB\xBFunit U;\r\ntype\r\n  TForm1 = class(TForm)\r\n    A, B: TPanel;\r\n    Panel1: TPanel;\r\n  end;\r\n",
     "TForm1", "TForm", "A:TPanel@4 B:TPanel@4 Panel1:TPanel@5", ""},
    {"no such class", Pascal, "type\n  TForm2 = class(TForm)\n  end;\n", "TForm1", "", "", ""},
    {"a C++Builder header: guard, pointer lists, sections", Cpp,
     "#ifndef Unit1H\n#define Unit1H\n#include <Forms.hpp>\nclass PACKAGE TForm1 : public TForm\n{\n__published:\t// IDE\n"
     "  TPanel *Panel1;\n  TButton *A, *B;\n  // TPanel *Old;\n  /* TPanel *Old2; */\n#ifdef DEBUG\n  TMemo *Memo1;\n#endif\n"
     "  void __fastcall Button1Click(TObject *Sender);\nprivate:\n  int FCount;\n  void Helper() { FCount = 1; }\n"
     "public:\n  __fastcall TForm1(TComponent* Owner);\n};\nextern PACKAGE TForm1 *Form1;\n#endif\n",
     "TForm1", "TForm", "Panel1:TPanel@7 A:TButton@8 B:TButton@8 Memo1:TMemo@12?", "Button1Click@14 Helper@17 TForm1@19"},
    {"C++: another class first, qualified types, the exact case", Cpp,
     "class TOther : public TForm\n{\n__published:\n  TPanel *Other1;\n};\nclass tform1 : public TForm\n{\n};\n"
     "class TForm1 : public Forms::TForm\n{\n__published:\n  Extctrls::TPanel *Panel1;\n  TLabel* Label1;\n};\n",
     "TForm1", "Forms::TForm", "Panel1:Extctrls::TPanel@12 Label1:TLabel@13", ""},
};

TEST(UnitScanner, FindsTheFormClassItsFieldsAndMethods)
{
    for (const ScanCase& c : ScanCases) {
        SCOPED_TRACE(c.what);
        // The name is matched by the rule of the language: the Pascal row finds tform1 when asked
        // for TForm1, while the C++ row must pass over tform1 and take the later TForm1.
        const UnitScan scan = ScanUnit(c.text, c.language, c.className);
        EXPECT_EQ(scan.classFound, *c.parent != '\0');
        EXPECT_EQ(scan.formClass.parent, c.parent);
        EXPECT_EQ(Fields(scan), c.fields);
        EXPECT_EQ(Methods(scan), c.methods);
        for (const UnitField& f : scan.fields) {
            // Spans are byte offsets into the text exactly as passed in. The row with a byte-order
            // mark and CR LF breaks would fail here if the scanner counted offsets in a stripped
            // or converted copy.
            EXPECT_EQ(c.text.substr(f.nameSpan.offset, f.nameSpan.size), f.name);
            EXPECT_EQ(c.text.substr(f.typeSpan.offset, f.typeSpan.size), f.type);
            // A field's declaration span takes in its closing semicolon, so end() is one past it.
            EXPECT_EQ(c.text[f.declaration.end() - 1], ';');
            EXPECT_TRUE(scan.formClass.declaration.Holds(f.declaration.offset));
        }
    }
}

// Checks both ends of the class span: it starts at the class name, after the indentation, and
// stops right after the semicolon of "end;", leaving out the line break and "implementation".
TEST(UnitScanner, TheClassDeclarationSpansHeaderToEnd)
{
    const std::string text = "type\n  TForm1 = class(TForm)\n    P: TPanel;\n  end;\nimplementation\n";
    const UnitScan scan = ScanUnit(text, Pascal, "TForm1");
    EXPECT_EQ(scan.formClass.line, 2u);
    EXPECT_EQ(text.substr(scan.formClass.declaration.offset, scan.formClass.declaration.size),
              "TForm1 = class(TForm)\n    P: TPanel;\n  end;");
}

// One row of text searched for the single name Panel1. A line number stands for one use, so two
// uses on one line would have to be listed twice.
struct UsesCase {
    const char* what;
    UnitLanguage language;
    std::string text;
    std::vector<std::size_t> lines;  // of the uses of Panel1
};

const UsesCase UsesCases[] = {
    {"Pascal: any case, not in comments, strings, directives or longer words", Pascal,
     "procedure TForm1.Go;\nbegin\n  panel1.Visible := False; // Panel1\n  ShowMessage('Panel1'#13'x');\n"
     "  Self.Panel1.Caption := 'it''s Panel1'; Panel10.Free;\n  {$IFDEF Panel1} (*Panel1*) { Panel1 }\n  &Panel1.Free;\nend;\n",
     {3, 5, 7}},
    {"Pascal: a multi-line string", Pascal, "S := '''\n  Panel1\n  ''';\nPanel1.Free;\n", {4}},
    {"C++: exact case, not in comments, strings, directives", Cpp,
     "void __fastcall TForm1::Go(TObject *Sender)\n{\n  panel1->Free(); Panel1->Free(); // Panel1 \\\n  Panel1\n"
     "  ShowMessage(\"Panel1 \\\" Panel1\"); char c = '\"'; Panel1->Tag = 1;\n#define X Panel1 \\\n  Panel1\n"
     "  /* Panel1\n */ auto r = R\"x(Panel1 )\" Panel1)x\"; this->Panel1 = 0;\n}\n",
     {3, 5, 9}},
};

TEST(UnitScanner, FindsUsesOfNamesInCodeOnly)
{
    for (const UsesCase& c : UsesCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::size_t> lines;
        for (const NameUse& use : FindNameUses(c.text, c.language, {"Panel1"}))
            lines.push_back(use.line);
        // The whole lists are compared, so a missed use, an extra one or a wrong order all fail.
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(UnitScanner, UsesInsideTheClassDeclarationAreSkipped)
{
    const std::string text = "type\n  TForm1 = class(TForm)\n    Panel1: TPanel;\n    Button1: TButton;\n  end;\n"
                             "implementation\nbegin\n  Button1.Free; Panel1.Free;\nend.\n";
    const UnitScan scan = ScanUnit(text, Pascal, "TForm1");
    const std::vector<NameUse> uses = FindNameUses(text, Pascal, {"Panel1", "Button1"}, scan.formClass.declaration);
    // Stops the test here when the count is wrong, since the lines below index into the list.
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].name, 1u);
    EXPECT_EQ(uses[1].name, 0u);
    EXPECT_EQ(uses[1].line, 8u);
    EXPECT_EQ(text.substr(uses[1].offset, 6), "Panel1");
}

} // namespace

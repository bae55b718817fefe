// Units that tessel-cli cleared or retyped, compiled by the Free Pascal
// compiler against small stand-ins for the LCL's units: what Tessel writes
// must compile, and the fields of removed objects must be gone. Skipped
// where no fpc is installed.
#include "CliRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Whether the compiler can run is asked by running it through the shell: exit status 0 counts as
// installed, and anything else, a missing command included, as not.
bool HaveFreePascal()
{
    // The static is initialised on the first call only, so one shell at most is started in a test
    // process.
    static const bool have = std::system("fpc -iV >/dev/null 2>&1") == 0;
    return have;
}

// Units named as the LCL's, each declaring the classes the cases use.
void WriteStandIns(const TempDir& dir)
{
    // The types text stands between "type" and "implementation", so it must hold whole
    // declarations and end with a line break.
    const auto unit = [&](const std::string& name, const std::string& types) {
        dir.Write(name + ".pas", "unit " + name + ";\n{$mode objfpc}\ninterface\nuses Classes;\ntype\n" + types
                                     + "implementation\nend.\n");
    };
    unit("Forms", "  TForm = class(TComponent) end;\n");
    unit("StdCtrls", "  TButton = class(TComponent) end;\n  TLabel = class(TComponent) end;\n");
    unit("ExtCtrls", "  TPanel = class(TComponent) end;\n");
    // TBitBtn is declared here and TButton in StdCtrls alone. The retyping case starts without
    // StdCtrls in its uses clause, so its unit compiles only if the tool adds that unit as well as
    // changing the type.
    unit("Buttons", "  TBitBtn = class(TComponent) end;\n");
}

// One run of the tool. The numbers in args are 1-based lines of the form: in the first case 2 and
// 4 are the header lines of Panel2 and Panel1.
struct CompiledCase {
    const char* what;
    std::vector<std::string> form;  // lines of unit1.lfm
    std::string uses;               // the unit's uses clause's units
    // A body that starts with HEADER gets its class header twice, see FormUnit.
    std::string classBody;          // of TForm1, between its header and its end
    // The first element is the command and goes before the form's name. In the rest, each "FORM"
    // becomes the form's path, so "-o", "FORM" writes the result over the input.
    std::vector<std::string> args;  // after "FORM"
    // Sought in the whole unit as plain text with case respected, comments and uses clause
    // included.
    const char* gone;               // a text the unit must no longer hold
};

const CompiledCase CompiledCases[] = {
    {"two fields on one line, both cleared",
     {"object Form1: TForm1", "  object Panel2: TPanel", "  end", "  object Panel1: TPanel", "  end",
      "  object Label1: TLabel", "  end", "end"},
     "Classes, Forms, StdCtrls, ExtCtrls", "    Panel2: TPanel; Panel1: TPanel;\n    Label1: TLabel;\n", {"clear", "2", "4", "-o", "FORM"}, "TPanel;"},
    {"a field after a nested type, cleared",
     {"object Form1: TForm1", "  object Panel1: TPanel", "  end", "  object Label1: TLabel", "  end", "end"},
     "Classes, Forms, StdCtrls, ExtCtrls",
     "  type\n    TInner = class\n      X: Integer;\n    end;\n  var\n    Panel1: TPanel;\n    Label1: TLabel;\n",
     {"clear", "2", "-o", "FORM"}, "Panel1"},
    {"a class header in both branches of a conditional, cleared",
     {"object Form1: TForm1", "  object Panel1: TPanel", "  end", "  object Label1: TLabel", "  end", "end"},
     "Classes, Forms, StdCtrls, ExtCtrls",
     "HEADER    Panel1: TPanel;\n    Label1: TLabel;\n", {"clear", "2", "-o", "FORM"}, "Panel1"},
    {"an escaped name, cleared",
     {"object Form1: TForm1", "  object Panel1: TPanel", "  end", "  object Label1: TLabel", "  end", "end"},
     "Classes, Forms, StdCtrls, ExtCtrls",
     "    &Panel1: TPanel;\n    Label1: TLabel;\n", {"clear", "2", "-o", "FORM"}, "Panel1"},
    {"TBitBtn retyped to TButton in a unit that uses Buttons only",
     {"object Form1: TForm1", "  object BitBtn1: TBitBtn", "  end", "end"}, "Classes, Forms, Buttons",
     "    BitBtn1: TBitBtn;\n",
     {"replace", "--class", "TBitBtn", "--to", "TButton"}, "TBitBtn;"},
};

std::string FormUnit(const std::string& uses, const std::string& classBody)
{
    std::string header = "  TForm1 = class(TForm)\n";
    std::string body = classBody;
    // NEVER is not defined, so the compiler skips the first header and takes the second, while the
    // tool meets two headers for one class body. The 6 is the length of the marker HEADER.
    if (body.rfind("HEADER", 0) == 0)
        body.replace(0, 6, "{$IFDEF NEVER}\n  TForm1 = class(TForm, IUnknown)\n{$ELSE}\n" + header + "{$ENDIF}\n");
    else
        body.insert(0, header);
    // The class's closing "end" is added here, so a class body must not bring its own.
    return "unit unit1;\n{$mode objfpc}\ninterface\nuses\n  " + uses + ";\ntype\n" + body
           + "  end;\nimplementation\nend.\n";
}

TEST(UnitCompiler, UnitsTesselChangedCompile)
{
    if (!HaveFreePascal())
        GTEST_SKIP() << "no Free Pascal compiler (fpc) on the PATH";
    for (const CompiledCase& c : CompiledCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteStandIns(dir);
        std::string form;
        for (const std::string& line : c.form)
            form += line + "\n";
        // Form and unit share the base name unit1 in one folder, which is how the tool finds the
        // unit without being told.
        const std::string formName = dir.Write("unit1.lfm", form);
        const std::string unitName = dir.Write("unit1.pas", FormUnit(c.uses, c.classBody));
        std::vector<std::string> args{c.args.front(), formName};
        for (std::size_t i = 1; i < c.args.size(); ++i)
            args.push_back(c.args[i] == "FORM" ? formName : c.args[i]);
        const CliRun run = RunTool(args);
        // A failed run ends the whole test here, so the cases after it are not tried.
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string unit = ReadAll(unitName);
        EXPECT_EQ(unit.find(c.gone), std::string::npos) << unit;
        const std::string log = dir.Path("fpc.log");
        const std::string compile = "cd \"" + dir.Path("") + "\" && fpc -Fu. -FE. unit1.pas >fpc.log 2>&1";
        EXPECT_EQ(std::system(compile.c_str()), 0) << unit << ReadAll(log);
    }
}

} // namespace

// A form and its unit saved together when one of them can not be saved: a
// real refusal (a file made immutable, or a read-only mount) leaves both
// files as they were, the unit's older backup included, and the message
// names the file that refused.
#include "CliRun.h"
#include "FaultMakers.h"
#include "FormUnitSave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string TheForm = "object Form1: TForm1\r\n  object Panel1: TPanel\r\n  end\r\nend\r\n";
const std::string TheUnit = "type\r\n  TForm1 = class(TForm)\r\n    Panel1: TPanel;\r\n  end;\r\n";

TEST(UnitSaveFaults, NeitherFileChangesWhenOneCanNotBeSaved)
{
    // Every command that changes a form's unit saves the two this way.
    const std::vector<std::vector<std::string>> commands = {
        {"clear", "FORM", "2", "-o", "FORM"},
        {"clear", "FORM", "--class", "TPanel"},
        {"replace", "FORM", "--class", "TPanel", "--to", "TGroupBox"},
    };
    for (const std::vector<std::string>& command : commands)
    for (const bool formRefuses : {true, false}) {
        SCOPED_TRACE(command[0] + " " + command[2] + (formRefuses ? ": the form refuses: the unit saved first is put back"
                                                                  : ": the unit refuses"));
        TempDir dir;
        const std::string form = dir.Write("Unit1.dfm", TheForm);
        const std::string unit = dir.Write("Unit1.pas", TheUnit);
        dir.Write("Unit1.pas.bak.qel", "an older unit\r\n");
        const Locked locked(formRefuses ? form : unit);
        if (!locked.failure().empty())
            GTEST_SKIP() << locked.failure();
        std::vector<std::string> args = command;
        for (std::string& arg : args)
            arg = arg == "FORM" ? form : arg;
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.status, 1);
        // After the note of where the form's family was looked for.
        const std::size_t failure = run.err.find("tessel-cli: " + (formRefuses ? form : unit) + ": ");
        EXPECT_TRUE(failure == 0 || (failure != std::string::npos && run.err[failure - 1] == '\n'
                                     && run.err.rfind("tessel-cli: note: the forms that inherit", 0) == 0))
            << run.err;
        EXPECT_EQ(ReadAll(form), TheForm);
        EXPECT_EQ(ReadAll(unit), TheUnit);
        EXPECT_EQ(ReadAll(dir.Path("Unit1.pas.bak.qel")), "an older unit\r\n");
        EXPECT_FALSE(FileExists(dir.Path("Unit1.dfm.bak.qel")));
        EXPECT_EQ(Entries(dir.Path("")).size(), 3u) << "no scratch file left";
    }
}

TEST(UnitSaveFaults, ANumberedBackupTheUnitsSaveMadeIsTakenBack)
{
    TempDir dir;
    const std::string form = dir.Write("Unit1.dfm", TheForm);
    const std::string unit = dir.Write("Unit1.pas", TheUnit);
    dir.Write("Unit1.pas.bak.qel.~1~", "an older unit\r\n");
    FormDocument document;
    ASSERT_TRUE(document.Load(form).ok());
    document.SetBackupStyle(BackupStyle::Numbered);
    document.Clear({1});
    const Locked locked(form);
    if (!locked.failure().empty())
        GTEST_SKIP() << locked.failure();
    EXPECT_THROW(SaveFormWithUnit(document, {unit, "type\r\n", *StampOf(unit)}), PairSaveError);
    EXPECT_EQ(ReadAll(unit), TheUnit);
    EXPECT_EQ(Entries(dir.Path("")), (std::vector<std::string>{"Unit1.dfm", "Unit1.pas", "Unit1.pas.bak.qel.~1~"}));
}

// A replace whose object lives on in a descendant form saves the family
// together: when one of its forms refuses, the saves made are taken back
// and every file, backups included, is as it was.
TEST(UnitSaveFaults, AReplacedFamilyChangesNoFileWhenOneFormRefuses)
{
    const std::string base = "object Base: TBase\r\n  object Btn: TSpeedButton\r\n    Flat = True\r\n  end\r\nend\r\n";
    const std::string baseUnit = "type\r\n  TBase = class(TForm)\r\n    Btn: TSpeedButton;\r\n  end;\r\n";
    const std::string derived = "inherited Derived: TDerived\r\n  inherited Btn: TSpeedButton\r\n    Flat = False\r\n"
                                "  end\r\nend\r\n";
    const std::string derivedUnit = "type\r\n  TDerived = class(TBase)\r\n  end;\r\n";
    for (const bool ancestorRefuses : {true, false}) {
        SCOPED_TRACE(ancestorRefuses ? "the ancestor, saved last, refuses" : "the descendant refuses");
        TempDir dir;
        const std::string baseForm = dir.Write("Base.dfm", base);
        dir.Write("Base.pas", baseUnit);
        const std::string derivedForm = dir.Write("Derived.dfm", derived);
        dir.Write("Derived.pas", derivedUnit);
        const Locked locked(ancestorRefuses ? baseForm : derivedForm);
        if (!locked.failure().empty())
            GTEST_SKIP() << locked.failure();
        const CliRun run = RunTool({"replace", baseForm, "--class", "TSpeedButton", "--to", "TButton", "--drop-property", "Flat"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(ancestorRefuses ? baseForm : derivedForm), std::string::npos) << run.err;
        EXPECT_EQ(ReadAll(baseForm), base);
        EXPECT_EQ(ReadAll(dir.Path("Base.pas")), baseUnit);
        EXPECT_EQ(ReadAll(derivedForm), derived);
        EXPECT_EQ(ReadAll(dir.Path("Derived.pas")), derivedUnit);
        EXPECT_EQ(Entries(dir.Path("")).size(), 4u) << "no backup or scratch file left";
    }
}

} // namespace

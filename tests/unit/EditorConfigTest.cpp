// Which line breaks the .editorconfig files around a form ask for.
#include "CliCommands.h"
#include "CliRun.h"
#include "EditorConfig.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

#ifndef _WIN32
// P/.editorconfig is the root; P/sub has one of its own that wins for the
// files it covers; Q has none, and its folder's parents say nothing here.
TEST(EditorConfig, NearestMatchingSectionUpToTheRootDecides)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path("P/sub/deep"));
    std::filesystem::create_directories(dir.Path("Q"));
    dir.Write("P/.editorconfig", "root = true\n[*]\nend_of_line = crlf\n[*.{dfm,lfm}]\nend_of_line = LF\n"
                                 "[Forms/**.dfm]\nend_of_line = cr\n");
    dir.Write("P/sub/.editorconfig", "[*.lfm]\nend_of_line = crlf\n[deep/*.dfm]\nend_of_line = cr\n");
    dir.Write("Q/.editorconfig", "root = true\n[*.pas]\nend_of_line = lf\n");
    const struct {
        const char* file;
        const char* endOfLine;
    } cases[] = {
        {"P/Main.dfm", "lf"},           // [*.{dfm,lfm}] after [*]
        {"P/notes.txt", "crlf"},        // only [*]
        {"P/sub/Side.lfm", "crlf"},     // the nearer file wins
        {"P/sub/Other.dfm", "lf"},      // the nearer file says nothing of it
        {"P/sub/deep/Far.dfm", "cr"},   // a glob with a folder in it
        {"P/Forms/a/b/F.dfm", "cr"},    // ** crosses folders
        {"Q/Form.dfm", ""},             // a glob that does not match; root stops the search
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorConfigEndOfLine(dir.Path(c.file)), c.endOfLine) << c.file;
}

// A file the library can not parse is no silent CR LF: the run names it,
// once however many forms it covers, and the form is saved as without it.
TEST(EditorConfig, AFileThatCanNotBeParsedIsNamedOnce)
{
    TempDir dir;
    dir.Write(".editorconfig", "root = true\n[*.dfm\nend_of_line = lf\n");
    const std::string form = "object F: TF\r\n  object P: TPanel\r\n  end\r\nend\r\n";
    const std::string a = dir.Write("a.dfm", form);
    const std::string b = dir.Write("b.dfm", form);
    const CliRun run = RunTool({"clear", dir.Path(""), "--class", "TPanel"});
    EXPECT_EQ(run.status, CliOk) << run.err;
    const std::string warning = dir.Path(".editorconfig") + ":2: warning: this .editorconfig can not be parsed";
    const std::size_t at = run.err.find(warning);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(warning, at + 1), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(a), "object F: TF\r\n                  \r\n     \r\nend\r\n");
}
#endif

} // namespace

/*
 * Measures how tessel-cli copes with clearing very many objects, on two generated forms, one wide
 * and one deep, and on a form given by the caller. Each timing is the median of fresh processes,
 * and each clear works on a new copy, so the source form stays as it was. The outline of the
 * generated forms is timed as well, which gives the cost of reading to compare the clear with.
 */
#include "RemovalBenchmark.h"

#include "FileDiskTools.h"
#include "OutlineBuilder.h"
#include "ProcessTiming.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

constexpr int FlatObjects = 200000;
constexpr int NestedObjects = 10000;

// A form holding Count buttons side by side; the form names one of them.
std::string FlatForm(int count)
{
    std::string text = "object Form1: TForm1\r\n  Left = 0\r\n  Top = 0\r\n  ActiveControl = Button1\r\n";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        // The remainders vary the positions: button 701 gets Left 1 and Top 201.
        text += "  object Button" + n + ": TButton\r\n    Left = " + std::to_string(i % 700) + "\r\n    Top = "
                + std::to_string(i % 500) + "\r\n    Caption = 'Button" + n + "'\r\n  end\r\n";
    }
    return text + "end\r\n";
}

// A form holding Count panels, each inside the one before and aligned to
// fill it, around one label.
std::string NestedForm(int count)
{
    std::string text = "object Form1: TForm1\r\n  Left = 0\r\n  Top = 0\r\n";
    for (int i = 1; i <= count; ++i) {
        text += "object Panel" + std::to_string(i) + ": TPanel\r\n  Left = " + std::to_string(i % 7) + "\r\n  Top = "
                + std::to_string(i % 5) + "\r\n  Align = alClient\r\n";
    }
    text += "object Label1: TLabel\r\n  Left = 8\r\n  Top = 8\r\nend\r\n";
    // One end closes each panel, after the label's own and before the form's: two panels make four
    // ends in all.
    for (int i = 0; i < count; ++i)
        text += "end\r\n";
    return text + "end\r\n";
}

// Times `tessel-cli clear FILE --class Type` on a fresh copy of FileName
// each run; the copy and its backup are removed afterwards.
double TimeClear(const std::string& fileName, const std::string& type, int runs, const std::string& cliProgram)
{
    const std::string copy = fileName + ".clear.dfm";
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // The run before has changed the copy, so it is overwritten, and the old backup goes too:
        // each run then starts from the same files. Only the process itself is timed, not this
        // preparation.
        std::filesystem::copy_file(fileName, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(copy + ".bak.qel");
        times.push_back(TimeProcess({cliProgram, "clear", copy, "--class", type}));
    }
    std::filesystem::remove(copy);
    std::filesystem::remove(copy + ".bak.qel");
    return Median(times);
}

double TimeOutline(const std::string& fileName, int runs, const std::string& cliProgram)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(TimeProcess({cliProgram, "outline", fileName}));
    return Median(times);
}

} // namespace

void BenchmarkManyObjects(const std::string& folder, int runs, const std::string& cliProgram, Figures& figures)
{
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::string text;
        const char* type;
        int objects;
    };
    // The class of each case is the one its generator gives to all the counted objects, so the
    // clear takes out every button or every panel.
    const Case cases[] = {{"flat", FlatForm(FlatObjects), "TButton", FlatObjects},
                          {"nested", NestedForm(NestedObjects), "TPanel", NestedObjects}};
    for (const Case& c : cases) {
        const std::string fileName = folder + "/many-" + c.name + ".dfm";
        WriteStrToFile(c.text, fileName);
        TimeOutline(fileName, 1, cliProgram);  // brings the file and the program into the page cache
        const std::string prefix = std::string("many_") + c.name;
        // The keys are built from the case's name: flat gives many_flat_objects, many_flat_bytes
        // and many_flat_outline_ms, but clear_many_flat_ms for the clear.
        figures[prefix + "_objects"] = c.objects;
        figures[prefix + "_bytes"] = static_cast<double>(c.text.size());
        figures[prefix + "_outline_ms"] = TimeOutline(fileName, runs, cliProgram);
        figures[std::string("clear_many_") + c.name + "_ms"] = TimeClear(fileName, c.type, runs, cliProgram);
        std::filesystem::remove(fileName);
    }
}

// Counts in one pass and keeps the leader as it goes. Only a higher count replaces the leader, so
// in a tie the class that reached the count first wins: for A, B, B, A that is B. An outline
// without entries gives an empty string.
std::string CommonestClass(const MemoryOutline& outline)
{
    std::map<std::string_view, std::size_t> counts;
    std::string_view commonest;
    std::size_t most = 0;
    for (std::size_t e = 0; e < outline.size(); ++e) {
        const std::string_view type = outline.Class(static_cast<Outline::Entry>(e));
        if (++counts[type] > most) {
            most = counts[type];
            commonest = type;
        }
    }
    return std::string(commonest);
}

void BenchmarkCliClearMany(const std::string& fileName, int runs, const std::string& cliProgram, Figures& figures)
{
    // The form is read here only to learn which class to clear; none of this is in the timing.
    std::string text;
    if (!ReadFileToStr(fileName, text))
        throw std::runtime_error("cannot read " + fileName);
    MemoryOutline outline;
    BuildOutline(text, outline);
    figures["cli_clear_many_ms"] = TimeClear(fileName, CommonestClass(outline), runs, cliProgram);
}

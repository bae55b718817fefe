// tessel-bench: times the whole work of Tessel on generated form files of
// the given sizes and prints each figure as a time and as a multiple of a
// plain line-count pass over the same bytes.
#include "BatchBenchmark.h"
#include "ColdStart.h"
#include "CoreBenchmark.h"
#include "FamilyBenchmark.h"
#include "FormGenerator.h"
#include "ProcessTiming.h"
#include "RemovalBenchmark.h"
#include "WindowBenchmark.h"

#include "FileDiskTools.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The defaults describe a full run over generated forms; each flag turns one group of figures off.
// A non-empty project or binaryForms makes main run that mode alone and leave the generated forms
// out.
struct Options {
    std::vector<int> sizesMb{1, 20, 100};
    std::string jsonFile;
    int runs = 5;
    bool window = true;
    bool batch = true;
    bool many = true;
    bool family = true;
    std::vector<std::string> binaryForms;
    std::string project;
};

const char* const Usage =
    "Usage: tessel-bench [--sizes 1,20,100] [--json FILE] [--runs N] [--no-window] [--no-batch]\n"
    "                   [--no-many] [--no-family]\n"
    "       tessel-bench --binary FILE... [--runs N]\n"
    "       tessel-bench --project DIR [--runs N]\n"
    "Generates form files of the given sizes (MB), times the core and the window on\n"
    "each (medians of N runs), and prints a table; --json also writes the figures.\n"
    "Then times tessel-cli over a folder of 1,000 forms of about 20 KB (the batch\n"
    "figures), unless --no-batch, and clear --class of 200,000 objects side by side and\n"
    "of 10,000 nested against the outline of the same forms, unless --no-many; and\n"
    "clear of a base form's panel inherited by 1,000 forms, its time and peak memory\n"
    "against the family's bytes, unless --no-family.\n"
    "With --binary, times only the conversion of the given binary form files to\n"
    "text and back. With --project, times reading the forms and units of a real\n"
    "project, and counts how far removals from its forms reach into their families.\n";

// Replaces the default sizes, so "1,20" gives exactly 1 and 20. An empty item, as in "1,,20",
// refuses the whole list, and so does an item with anything after its digits, such as "5x". On
// false, sizes may hold the items read so far, so the caller must not use it.
bool ParseSizes(const std::string& list, std::vector<int>& sizes)
{
    sizes.clear();
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const long mb = std::strtol(item.c_str(), &end, 10);
        // strtol leaves end at the first character it can't use, so only a fully numeric item ends
        // at the terminator. A number too large for long comes back as LONG_MAX and fails the
        // upper bound, which also makes the cast to int lossless.
        if (item.empty() || *end != '\0' || mb <= 0 || mb > 4096)
            return false;
        sizes.push_back(static_cast<int>(mb));
    }
    // An empty list yields no items at all, so the loop never refuses it and this check must.
    return !sizes.empty();
}

// Returns false at the first argument it doesn't know, and main then prints the usage and exits
// with 2. An option that needs a value but stands last fails its hasValue test and falls through
// to the same refusal. When an option is repeated the last value wins, except that --binary adds
// to its list.
bool ParseOptions(int argc, char* argv[], Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--sizes" && hasValue) {
            if (!ParseSizes(argv[++i], options.sizesMb))
                return false;
        } else if (arg == "--json" && hasValue) {
            options.jsonFile = argv[++i];
        } else if (arg == "--runs" && hasValue) {
            // atoi gives 0 for text that doesn't begin with a number, which the check below
            // refuses together with zero and negative counts. The medians need at least one run.
            options.runs = std::atoi(argv[++i]);
            if (options.runs < 1)
                return false;
        } else if (arg == "--no-window") {
            options.window = false;
        } else if (arg == "--no-batch") {
            options.batch = false;
        } else if (arg == "--no-many") {
            options.many = false;
        } else if (arg == "--no-family") {
            options.family = false;
        } else if (arg == "--project" && hasValue) {
            options.project = argv[++i];
        } else if (arg == "--binary" && hasValue) {
            // Takes file names up to the next argument that begins with '-', so in "--binary a.dfm
            // b.dfm --runs 3" the loop stops before --runs and the outer loop reads it as an
            // option.
            while (i + 1 < argc && argv[i + 1][0] != '-')
                options.binaryForms.push_back(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

// Sets the order of the rows in the table and of the keys in the JSON. Both walk this list rather
// than the map, so a figure under a name not listed here shows up in neither; a listed one that
// wasn't measured is skipped.
const char* const FigureOrder[] = {
    "bytes", "lines", "objects", "read_ms", "linecount_ms", "split_ms", "outline_ms", "mark_root_ms",
    "clear_root_ms", "write_ms", "to_binary_ms", "to_text_ms", "window_open_ms", "window_mark_root_ms", "window_clear_root_ms",
    "window_save_ms", "window_clear_many_ms", "cli_clear_many_ms", "window_peak_rss_mb", "cold_wc_ms", "cold_cli_outline_ms", "cold_window_open_ms",
};

// The length test comes first because size() - 3 would wrap around for a shorter key. It also
// means that the bare suffix "_ms" is no time.
bool IsTime(const std::string& key)
{
    return key.size() > 3 && key.compare(key.size() - 3, 3, "_ms") == 0;
}

// Prints the figures of one size, each time also divided by the line-count time: 30 ms against a
// baseline of 10 ms shows as 3.0. The at() calls throw when BenchmarkCore's own figures are
// absent, while rows from the optional benchmarks may be missing.
void PrintTable(int mb, const Figures& figures)
{
    const double base = figures.at("linecount_ms");
    std::cout << "\n" << mb << " MB: " << std::fixed << std::setprecision(0) << figures.at("bytes") << " bytes, "
              << figures.at("lines") << " lines, " << figures.at("objects") << " objects\n";
    std::cout << "  " << std::left << std::setw(24) << "figure" << std::right << std::setw(12) << "value"
              << std::setw(14) << "x line count\n";
    for (const char* key : FigureOrder) {
        auto it = figures.find(key);
        // The counts are in the heading already, so only times and the peak memory become rows.
        if (it == figures.end() || !(IsTime(key) || std::string(key) == "window_peak_rss_mb"))
            continue;
        std::cout << "  " << std::left << std::setw(24) << key << std::right << std::setw(12)
                  << std::setprecision(1) << it->second;
        // Memory has no sense as a multiple of a time, so it's divided by the file's size in
        // millions of bytes: 300 for a file of 20,000,000 bytes prints 15.00.
        if (IsTime(key))
            std::cout << std::setw(13) << std::setprecision(1) << it->second / base;
        else
            std::cout << std::setw(13) << std::setprecision(2) << it->second / (figures.at("bytes") / 1e6)
                      << " (x size)";
        std::cout << "\n";
    }
}

// Every name here must be a key that BenchmarkBatch sets, because the table and the JSON both look
// them up with at(), which throws on a missing one.
const char* const BatchFigureOrder[] = {"batch_files", "batch_bytes", "batch_cat_ms", "batch_dry_run_ms", "batch_clear_ms"};

// The baseline is cat over the same files, so the cat row itself reads 1.0 and the other two show
// how many times longer the commands take.
void PrintBatchTable(const Figures& figures)
{
    const double base = figures.at("batch_cat_ms");
    std::cout << "\nbatch: " << std::fixed << std::setprecision(0) << figures.at("batch_files") << " files, "
              << figures.at("batch_bytes") << " bytes\n";
    std::cout << "  " << std::left << std::setw(24) << "figure" << std::right << std::setw(12) << "value"
              << std::setw(14) << "x cat\n";
    for (const char* key : BatchFigureOrder) {
        // The file and byte counts are printed in the heading above, so they get no row.
        if (!IsTime(key))
            continue;
        std::cout << "  " << std::left << std::setw(24) << key << std::right << std::setw(12) << std::setprecision(1)
                  << figures.at(key) << std::setw(13) << std::setprecision(1) << figures.at(key) / base << "\n";
    }
}

// WriteFigures reads each of these with at(), so a name that BenchmarkManyObjects doesn't set
// would end the run with an exception.
const char* const ManyFigureOrder[] = {"many_flat_objects", "many_flat_bytes", "many_flat_outline_ms", "clear_many_flat_ms",
                                       "many_nested_objects", "many_nested_bytes", "many_nested_outline_ms",
                                       "clear_many_nested_ms"};

// Each shape has its own baseline, the outline time of the same form, so the flat and nested
// clears can be compared by their ratios although their object counts differ.
void PrintManyTable(const Figures& figures)
{
    std::cout << "\nmany objects: " << std::fixed << std::setprecision(0) << figures.at("many_flat_objects")
              << " side by side, " << figures.at("many_nested_objects") << " nested\n";
    std::cout << "  " << std::left << std::setw(24) << "figure" << std::right << std::setw(12) << "value"
              << std::setw(14) << "x outline\n";
    for (const char* shape : {"flat", "nested"}) {
        const double outline = figures.at(std::string("many_") + shape + "_outline_ms");
        // The two names are built differently: for "flat" they are many_flat_outline_ms and
        // clear_many_flat_ms. They have to agree with ManyFigureOrder and with the keys in the
        // figures.
        for (const std::string& key : {std::string("many_") + shape + "_outline_ms", "clear_many_" + std::string(shape) + "_ms"})
            std::cout << "  " << std::left << std::setw(24) << key << std::right << std::setw(12)
                      << std::setprecision(1) << figures.at(key) << std::setw(13) << figures.at(key) / outline << "\n";
    }
}

// BenchmarkFamilyClear builds its keys from this count, as in "family_" + "1000" + "_clear_ms".
// The literal names in FamilyFigureOrder and PrintFamilyTable must change along with it, or at()
// throws.
constexpr int FamilyDescendants = 1000;
const char* const FamilyFigureOrder[] = {"family_1000_bytes_mb", "family_1000_clear_ms", "family_1000_peak_rss_mb"};

// The clear time stands without a ratio; the peak memory is divided by the family's size, both in
// megabytes, so 40 MB for a family of 0.5 MB prints 80.0.
void PrintFamilyTable(const Figures& figures)
{
    const double bytesMb = figures.at("family_1000_bytes_mb");
    std::cout << "\nfamily: a base form and " << FamilyDescendants << " forms inheriting it, " << std::fixed
              << std::setprecision(2) << bytesMb << " MB\n"
              << "  " << std::left << std::setw(24) << "family_1000_clear_ms" << std::right << std::setw(12)
              << std::setprecision(1) << figures.at("family_1000_clear_ms") << "\n"
              << "  " << std::left << std::setw(24) << "family_1000_peak_rss_mb" << std::right << std::setw(12)
              << figures.at("family_1000_peak_rss_mb") << std::setw(13) << std::setprecision(1)
              << figures.at("family_1000_peak_rss_mb") / bytesMb << " (x family)\n";
}

// Writes one named group as a further member of the JSON's outer object. It begins with a comma,
// so something must already stand before it; WriteJson calls it after "sizes". Twelve digits keep
// large counts whole: at the default six, 20000000 would print as 2e+07.
void WriteFigures(std::ostream& out, const char* name, const char* const* keys, std::size_t count, const Figures& figures)
{
    out << ", \"" << name << "\": {";
    for (std::size_t k = 0; k < count; ++k)
        out << (k ? ", " : "") << "\"" << keys[k] << "\": " << std::setprecision(12) << figures.at(keys[k]);
    out << "}";
}

// The result has the shape {"sizes": {"1": {...}, "20": {...}}, "batch": {...}}. An empty map
// means that its group was switched off, and the group is then left out instead of being written
// empty.
void WriteJson(const std::string& fileName, const std::vector<std::pair<int, Figures>>& results, const Figures& batch,
               const Figures& many, const Figures& family)
{
    std::ofstream out(fileName);
    out << "{\"sizes\": {";
    for (std::size_t i = 0; i < results.size(); ++i) {
        out << (i ? ", " : "") << "\"" << results[i].first << "\": {";
        // Keys may be skipped, so the loop position can't tell whether a comma is due; this flag
        // can.
        bool first = true;
        for (const char* key : FigureOrder) {
            auto it = results[i].second.find(key);
            if (it == results[i].second.end())
                continue;
            out << (first ? "" : ", ") << "\"" << key << "\": " << std::setprecision(12) << it->second;
            first = false;
        }
        out << "}";
    }
    out << "}";
    if (!batch.empty())
        WriteFigures(out, "batch", BatchFigureOrder, std::size(BatchFigureOrder), batch);
    if (!many.empty())
        WriteFigures(out, "many", ManyFigureOrder, std::size(ManyFigureOrder), many);
    if (!family.empty())
        WriteFigures(out, "family", FamilyFigureOrder, std::size(FamilyFigureOrder), family);
    out << "}\n";
}

// The first unreadable file throws out of the loop, so later files aren't timed; lines already
// printed for earlier ones stay.
void PrintBinaryForms(const Options& options)
{
    for (const std::string& fileName : options.binaryForms) {
        const Figures figures = BenchmarkBinaryForm(fileName, options.runs);
        std::cout << fileName << ": " << std::fixed << std::setprecision(0) << figures.at("bytes") << " bytes ("
                  << figures.at("text_bytes") << " as text): to text " << std::setprecision(2)
                  << figures.at("to_text_ms") << " ms, back to binary " << figures.at("to_binary_ms") << " ms\n";
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The benchmark passes argv[0] on so that its own program can be started again for a part of
    // the measuring. Such a child start must be recognised before ParseOptions, which would refuse
    // arguments it doesn't know.
    if (RunWindowBenchmarkChild(argc, argv) || RunMeasureProcessChild(argc, argv))
        return 0;
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << Usage;
        return 2;
    }
    // Project mode is tested first, so it wins when --binary is given too. Neither mode reaches
    // the temporary folder or the JSON file below.
    if (!options.project.empty()) {
        BenchmarkProject(options.project, options.runs, std::cout);
        return 0;
    }
    if (!options.binaryForms.empty()) {
        try {
            PrintBinaryForms(options);
        } catch (const std::exception& e) {
            std::cerr << "tessel-bench: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    // The process id in the name keeps two benchmarks running at the same time out of each other's
    // files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tessel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::pair<int, Figures>> results;
    int status = 0;
    try {
        for (int mb : options.sizesMb) {
            const std::string fileName = (dir / ("generated-" + std::to_string(mb) + "mb.dfm")).string();
            FormGeneratorOptions generator;
            // The cast comes before the multiplication because 4096 * 1000 * 1000 doesn't fit a
            // 32-bit int. Megabytes are decimal here, so 20 asks for 20,000,000 bytes.
            generator.targetBytes = static_cast<std::size_t>(mb) * 1000 * 1000;
            WriteStrToFile(GenerateForm(generator), fileName);
            Figures figures = BenchmarkCore(fileName, options.runs);
            if (options.window)
                BenchmarkWindow(argv[0], fileName, options.runs, figures);
            BenchmarkCliClearMany(fileName, options.runs, TESSEL_CLI_PROGRAM, figures);
            // An empty window program tells BenchmarkColdStart to leave out its window figure, so
            // --no-window covers both window benchmarks.
            BenchmarkColdStart(fileName, options.runs, TESSEL_CLI_PROGRAM,
                               options.window ? TESSEL_WINDOW_PROGRAM : "", figures);
            PrintTable(mb, figures);
            results.emplace_back(mb, figures);
            // Removing each form before the next is generated keeps the large files from piling up
            // on the disk.
            std::filesystem::remove(fileName);
        }
        // Stays empty when the group is switched off, which is how WriteJson knows to leave it
        // out. The same holds for many and family.
        Figures batch;
        if (options.batch) {
            BenchmarkBatch((dir / "batch").string(), options.runs, TESSEL_CLI_PROGRAM, batch);
            PrintBatchTable(batch);
        }
        Figures many;
        if (options.many) {
            BenchmarkManyObjects((dir / "many").string(), options.runs, TESSEL_CLI_PROGRAM, many);
            PrintManyTable(many);
        }
        Figures family;
        if (options.family) {
            BenchmarkFamilyClear((dir / "family").string(), FamilyDescendants, options.runs, argv[0],
                                 TESSEL_CLI_PROGRAM, family);
            PrintFamilyTable(family);
        }
        // Comes last, so a benchmark that throws leaves no JSON file written, though the tables
        // already printed remain.
        if (!options.jsonFile.empty())
            WriteJson(options.jsonFile, results, batch, many, family);
    } catch (const std::exception& e) {
        std::cerr << "tessel-bench: " << e.what() << "\n";
        status = 1;
    }
    // Reached after success and after a caught exception alike. The overload with an error code
    // doesn't throw on a failed removal, so status still reaches the caller.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}

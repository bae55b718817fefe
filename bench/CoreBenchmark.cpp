/*
 * Runs one form through the core's steps in order, each step working on what an earlier one left:
 * the text read is counted, split and outlined, the lines and the outline's line count feed
 * marking and clearing, and the cleared lines are what gets written. The binary round trip starts
 * again from the original text. A step that fails throws, so no figures are returned for a form
 * the core can't handle. The second function times only the conversions, beginning from a binary
 * file.
 */
#include "CoreBenchmark.h"

#include "BinaryForm.h"
#include "BlockScan.h"
#include "FileDiskTools.h"
#include "LineList.h"
#include "OutlineBuilder.h"
#include "StrTools.h"
#include "Timing.h"

#include <cstdio>
#include <stdexcept>

Figures BenchmarkCore(const std::string& fileName, int runs)
{
    Figures figures;
    std::string text;
    // A fresh string each time: a reused one would hide the cost of memory
    // that Open really pays.
    figures["read_ms"] = MedianMs(runs, [&] { text = std::string(); }, [&] {
        if (!ReadFileToStr(fileName, text))
            throw std::runtime_error("cannot read " + fileName);
    });
    figures["bytes"] = static_cast<double>(text.size());

    std::size_t breaks = 0;
    figures["linecount_ms"] = MedianMs(runs, [&] { breaks = CountLineFeeds(text); });
    // The line count is the baseline other times are divided by, so a text without a single line
    // feed is refused.
    if (breaks == 0)
        throw std::runtime_error("no line breaks in " + fileName);

    std::string copy;
    LineList lines;
    // The timed step moves copy away, so it has to be filled again before each run; the old lines
    // are dropped at the same point.
    figures["split_ms"] = MedianMs(runs, [&] { copy = text; lines = LineList(); },
                                   [&] { lines = LineList(std::move(copy)); });
    figures["lines"] = static_cast<double>(lines.size());

    MemoryOutline outline;
    std::size_t lineCount = 0;
    figures["outline_ms"] = MedianMs(runs, [&] { lineCount = BuildOutline(text, outline); });
    figures["objects"] = static_cast<double>(outline.size());

    std::size_t marked = 0;
    figures["mark_root_ms"] = MedianMs(runs, [&] { marked = ScanOwnLines(lines, lineCount, 0).lines.size(); });

    LineList cleared;
    // Clearing changes its list, so each run begins with the full lines again. A second clear of
    // the same list would find less to do.
    figures["clear_root_ms"] = MedianMs(runs, [&] { cleared = lines; }, [&] {
        if (!ClearOwnLines(cleared, lineCount, 0).ok())
            throw std::runtime_error("the root object of " + fileName + " cannot be cleared");
    });

    const std::string out = fileName + ".out";
    // Times joining the lines and saving them together. The target is a separate ".out" file,
    // which leaves the input as it was.
    figures["write_ms"] = MedianMs(runs, [&] { WriteStrToFile(cleared.Joined(), out); });
    std::remove(out.c_str());
    (void)marked;

    std::string binary;
    figures["to_binary_ms"] = MedianMs(runs, [&] {
        if (!TextToBinary(text, BinaryWrapping(), binary).ok())
            throw std::runtime_error(fileName + " makes no binary form");
    });
    BinaryFormText back;
    figures["to_text_ms"] = MedianMs(runs, [&] {
        if (!BinaryToText(binary, back).ok())
            throw std::runtime_error("the binary form of " + fileName + " can not be read");
    });
    return figures;
}

Figures BenchmarkBinaryForm(const std::string& fileName, int runs)
{
    Figures figures;
    std::string bytes;
    if (!ReadFileToStr(fileName, bytes))
        throw std::runtime_error("cannot read " + fileName);
    BinaryFormText form;
    figures["to_text_ms"] = MedianMs(runs, [&] {
        if (!BinaryToText(bytes, form).ok())
            throw std::runtime_error(fileName + " is no readable binary form");
    });
    std::string back;
    // Uses the wrapping that the conversion above found in the file, so to_text has to run first.
    figures["to_binary_ms"] = MedianMs(runs, [&] {
        if (!TextToBinary(form.text, form.wrapping, back).ok())
            throw std::runtime_error("the text of " + fileName + " makes no binary form");
    });
    figures["bytes"] = static_cast<double>(bytes.size());
    figures["text_bytes"] = static_cast<double>(form.text.size());
    return figures;
}

// What every command over files and folders shares: the form files its paths
// lead to, the work on each file (several at once) written out in the files'
// order with a progress line on a terminal, and the closing lines.
#pragma once

#include "InOrderWorkers.h"
#include "ProgressLine.h"
#include "ProjectCommands.h"
#include "ProjectFiles.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// "1 file", "3 files".
std::string Counted(std::size_t count, const char* noun);

// How many files to work on at once. Saving waits mostly for the disk, and
// the file system syncs many waiting saves at once about as fast as one:
// 1,000 small forms save in a fifth of the time with 8 at once as with one
// after another (more gained nothing). Other work waits for the processor.
unsigned WorkersFor(bool saving);

// The form files of Paths (ProjectFiles.h); what could not be looked at is
// said on Err at once, and its paths are in the result's failedPaths.
ProjectFiles WalkProject(const std::vector<std::string>& paths, std::ostream& err);

// A run that changes files changes none when a path it was given could not
// be looked at: a word meant as an option's second value ("--property A B")
// reads as a path, and the run must not go ahead without it. Says so on Err
// after the walk's own lines and returns true when Project has such paths.
bool RefuseWithoutEveryPath(const ProjectFiles& project, const std::string& command, std::ostream& err);

// "failed: FILE" for each, after a closing line.
void PrintFailed(const std::vector<std::string>& failed, std::ostream& err, bool quoted = true);

// What to say when memory ran out in the middle of a run: files saved
// before keep their changes.
std::string RunOutOfMemoryLine(bool saving);

// Runs Job(i) for every file on Workers threads; in the files' order writes
// each report's out and err (members of Report) and hands it to Take(i,
// report), showing the progress on a terminal.
template <class Report, class Job, class Take>
void RunJobsInOrder(const std::vector<std::string>& files, unsigned workers, std::ostream& out, std::ostream& err,
                    const CliTerminal& terminal, Job job, Take take)
{
    ProgressLine progress(out, err, terminal.errIsTerminal, terminal.progressDelay);
    RunInOrder<Report>(files.size(), workers, job, [&](std::size_t i, const Report& report) {
        if (!report.out.empty() || !report.err.empty())
            progress.Hide();
        out << report.out;
        err << report.err;
        take(i, report);
        progress.Update(i + 1, files.size());
    });
}

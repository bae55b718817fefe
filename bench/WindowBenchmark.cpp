/*
 * Drives the real window through its buttons and outline and times opening, marking, clearing and
 * saving a form. BenchmarkWindow starts this program again with the child flag; there
 * RunWindowBenchmarkChild sets up Qt and RunChild does the work, with BenchDesktop answering the
 * dialogs. The results travel back as lines of a key and a number on standard output, which
 * BenchmarkWindow puts into the figures. A failure in the child ends it with status 1, which the
 * parent turns into an exception.
 */
#include "WindowBenchmark.h"

#include "Desktop.h"
#include "ProcessTiming.h"
#include "RemovalBenchmark.h"
#include "Timing.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const ChildFlag = "--window-child";

// Answers every dialog with the file the benchmark names, and shows nothing.
class BenchDesktop : public Desktop {
public:
    // Both names are set by RunChild before it creates the window.
    std::string openName;
    std::string saveName;

    std::optional<std::string> OpenFileName(QWidget*, const std::string&) override { return openName; }
    std::optional<std::string> SaveFileName(QWidget*, const std::string&) override { return saveName; }
    void ShowMessage(QWidget*, const QString&) override {}
    // An error the window reports must not pass for a quick run, so it becomes an exception.
    void ShowError(QWidget*, const QString& text) override
    {
        throw std::runtime_error("the window reported: " + text.toStdString());
    }
    // Clearing the root asks first: the benchmark agrees.
    bool Confirm(QWidget*, const QString&, const QString&) override { return true; }
    // The timed clears leave changes that are not saved, and the next run opens the file afresh,
    // so they are dropped.
    SaveChoice AskToSave(QWidget*, const QString&) override { return SaveChoice::Discard; }
    std::optional<QString> AskText(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool ShowInFileManager(const std::string&) override { return true; }
    bool RunDialog(QDialog&) override { return false; }
};

// Reads the process's highest resident size from the kernel's status text, which gives it in KB:
// "VmHWM: 204800 kB" yields 200. The 6 skips the label, and strtod passes over the blanks and
// stops at the unit. Without such a line the result is 0.
double PeakResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// Lets the window finish what an event started and paint all of itself.
void Settle(QWidget& window)
{
    // Queued work runs first so that repaint, which paints at once instead of queueing, shows its
    // result; the second pass takes up what the painting itself queued.
    QApplication::processEvents();
    window.repaint();
    QApplication::processEvents();
}

void ClickRootEntry(QTreeView& tree)
{
    // The first top-level row is the root. The click goes to the viewport because visualRect gives
    // its coordinates in the viewport's system.
    const QModelIndex root = tree.model()->index(0, 0);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(root).center());
}

// Chooses every object of the form's commonest class as the outline's
// "Select all of class" does and clears them, until the window is painted.
double TimeClearMany(TForm1& window, QPushButton& open, QPushButton& clear, int runs)
{
    auto* selectClass = window.findChild<QAction*>(QStringLiteral("actSelectClass"));
    if (!selectClass)
        throw std::runtime_error("the window lacks the action to select a class");
    // The first function, which is not timed, opens the form again, since the run before removed
    // the objects. Finding the commonest class is inside the timed part and so belongs to the
    // figure.
    return MedianMs(runs, [&] { open.click(); Settle(window); }, [&] {
        selectClass->setData(QByteArray::fromStdString(CommonestClass(window.Document().Outline())));
        selectClass->trigger();
        Settle(window);
        clear.click();
        Settle(window);
    });
}

void RunChild(const std::string& fileName, int runs)
{
    auto desktop = std::make_shared<BenchDesktop>();
    desktop->openName = fileName;
    desktop->saveName = fileName + ".saved.dfm";
    TForm1 window(desktop);
    window.show();
    // The timings are to include painting, so nothing is measured until the window is exposed.
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window did not show");
    // The components are found by object name, so renaming one in the window makes the check below
    // throw.
    auto* open = window.findChild<QPushButton*>(QStringLiteral("btOpen"));
    auto* clear = window.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    auto* save = window.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("Tree1"));
    if (!open || !clear || !save || !tree)
        throw std::runtime_error("the window lacks a component the benchmark drives");

    double peak = 0;
    const double openMs = MedianMs(runs, [&] {
        open->click();
        Settle(window);
        // The peak is taken after the first opening only. The kernel's value never falls, so a
        // later reading would mix in the repeated openings, the clears and the saves.
        if (peak == 0)
            peak = PeakResidentMb();
    });
    const double markMs = MedianMs(runs, [&] {
        ClickRootEntry(*tree);
        Settle(window);
    });
    // Opening and marking the root are preparation here; only the clear and its painting are
    // timed.
    const double clearMs = MedianMs(runs, [&] { open->click(); Settle(window); ClickRootEntry(*tree); Settle(window); },
                                    [&] {
                                        clear->click();
                                        Settle(window);
                                    });
    // Each run saves a clear of its own: a form saved already has nothing
    // to save, and the button does nothing.
    const double saveMs = MedianMs(runs, [&] { open->click(); Settle(window); ClickRootEntry(*tree); Settle(window);
                                               clear->click(); Settle(window); },
                                   [&] {
                                       save->click();
                                       Settle(window);
                                   });
    const double clearManyMs = TimeClearMany(window, *open, *clear, runs);
    // The saved form and its backup are removed once all timings are done; the form that was
    // opened stays.
    std::remove(desktop->saveName.c_str());
    std::remove((fileName + ".saved.dfm.bak.qel").c_str());
    // Each line is a key without blanks and a number, the shape BenchmarkWindow reads back. Other
    // text on standard output would upset that reading.
    std::cout << "window_open_ms " << openMs << "\nwindow_mark_root_ms " << markMs << "\nwindow_clear_root_ms "
              << clearMs << "\nwindow_save_ms " << saveMs << "\nwindow_clear_many_ms " << clearManyMs
              << "\nwindow_peak_rss_mb " << peak << "\n";
}

// Runs this program again as the child and returns what it printed.
std::string RunSelf(const char* self, const std::string& fileName, int runs)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform set above only takes effect when the environment names none, so a caller can
    // still choose a real display. The four words here are what RunWindowBenchmarkChild expects.
    const std::optional<std::string> output = OutputOfProgram({self, ChildFlag, fileName, std::to_string(runs)});
    if (!output)
        throw std::runtime_error("the window benchmark failed on " + fileName);
    return *output;
}

} // namespace

void BenchmarkWindow(const char* self, const std::string& fileName, int runs, Figures& figures)
{
    std::istringstream lines(RunSelf(self, fileName, runs));
    std::string key;
    double value = 0;
    // Reading stops at the first pair that is not a word and a number.
    while (lines >> key >> value)
        figures[key] = value;
}

bool RunWindowBenchmarkChild(int argc, char* argv[])
{
    if (argc != 4 || std::strcmp(argv[1], ChildFlag) != 0)
        return false;
    // Qt needs the application object before any widget exists, and it has to outlive the window
    // that RunChild creates.
    QApplication app(argc, argv);
    try {
        // atoi gives 0 for text that is no number; at least one run is needed because the median
        // of no times does not exist.
        RunChild(argv[2], std::max(1, std::atoi(argv[3])));
    } catch (const std::exception& e) {
        std::cerr << "tessel-bench: " << e.what() << "\n";
        std::exit(1);
    }
    return true;
}

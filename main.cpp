// The window program: tessel [FILE].
#include "FileDiskTools.h"
#include "FinishedSaveNotes.h"
#include "Unit1.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>

namespace {

const char* const Usage =
    "Usage: tessel [FILE]\n"
    "Opens the window of Tessel, with the form FILE when it is given.\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// What the command line asks for: a file, or nothing; Exit is set when the
// program has nothing more to do.
struct StartRequest {
    std::optional<std::string> fileName;
    std::optional<int> exitStatus;
};

StartRequest ReadArguments(int argc, char* argv[])
{
    StartRequest request;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            request.exitStatus = 0;
        } else if (arg == "--version") {
            std::puts("Tessel " TESSEL_VERSION);
            request.exitStatus = 0;
        } else if (arg == "--") {
            if (i + 2 == argc && !request.fileName)
                request.fileName = argv[i + 1];
            else
                request.exitStatus = 2;
            break;
        } else if ((arg.size() > 1 && arg[0] == '-') || request.fileName) {
            request.exitStatus = 2;
        } else {
            request.fileName = arg;
        }
        if (request.exitStatus)
            break;
    }
    if (request.exitStatus == 2)
        std::fputs(Usage, stderr);
    return request;
}

// The file named on the command line as it stands before the toolkit reads
// it: the only argument that is no option.
std::optional<std::string> FileArgument(int argc, char* argv[])
{
    if (argc == 2 && argv[1][0] != '-')
        return std::string(argv[1]);
    if (argc == 3 && std::strcmp(argv[1], "--") == 0)
        return std::string(argv[2]);
    return std::nullopt;
}

// Options of the form --word are Tessel's; Qt takes those with one dash.
std::optional<int> AnswerWithoutWindow(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            break;
        if (arg.rfind("--", 0) == 0)
            return ReadArguments(argc, argv).exitStatus.value_or(2);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    // Help and errors need no display.
    if (const std::optional<int> status = AnswerWithoutWindow(argc, argv))
        return *status;
    // The form is read and outlined on a second thread while the toolkit
    // starts on this one: a user waits for the slower of the two, not both.
    // Saves cut short that the first read settles are told once the window shows.
    FinishedSaveNotes::Get();
    RaiseOpenFileLimit();
    std::future<PreparedForm> prepared;
    if (const std::optional<std::string> early = FileArgument(argc, argv))
        prepared = std::async(std::launch::async, PrepareForm, *early);
    QApplication application(argc, argv);  // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessel"));
    const StartRequest request = ReadArguments(argc, argv);
    if (request.exitStatus)
        return *request.exitStatus;
    TForm1 window;
    Form1 = &window;
    window.show();
    if (request.fileName && prepared.valid() && FileArgument(argc, argv) == request.fileName)
        window.OpenPrepared(prepared.get());
    else if (request.fileName)
        window.OpenFile(*request.fileName);
    // For the benchmark: the moment the form has been painted once, then quit.
    if (const char* quit = std::getenv("TESSEL_QUIT_WHEN_SHOWN"); quit && std::strcmp(quit, "1") == 0) {
        QTimer::singleShot(0, &window, [&window] {
            window.repaint();
            QApplication::quit();
        });
    }
    const int status = QApplication::exec();
    Form1 = nullptr;
    return status;
}

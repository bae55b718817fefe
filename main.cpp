// The window program: one window, no command line, no settings. The node
// stack MyStack exists before main() runs and after it returns.
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessel"));
    TForm1 window;
    Form1 = &window;
    window.show();
    const int status = QApplication::exec();
    Form1 = nullptr;
    return status;
}

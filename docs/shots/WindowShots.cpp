// Makes the pictures of the window for the documentation: the real window,
// a form opened through a stand-in desktop, then either one object marked
// by a click, or a filtered outline with all objects of a class cleared.
// Usage: tessel-shots FORM.dfm OUT.png mark HEADER_LINE
//        tessel-shots FORM.dfm OUT.png clear-class FILTER CLASS
#include "FakeDesktop.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Takes the first entry, in index order, whose class equals Type. The invalid index returned
// otherwise is what ClearClass tests before it touches the menu.
QModelIndex EntryOfClass(const OutlineModel& model, const char* type)
{
    for (std::size_t e = 0; e < model.Entries().size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        if (model.Entries().Class(entry) == type)
            return model.IndexOf(entry);
    }
    return QModelIndex();
}

// False means that no entry belongs to the line, and then no click is sent.
bool MarkOne(OutlineView& tree, const OutlineModel& model, const char* line)
{
    // Text without a leading number becomes 0 here, so IndexAtLine decides what such an argument
    // finds.
    const QModelIndex entry = model.IndexAtLine(std::strtoul(line, nullptr, 10));
    if (!entry.isValid())
        return false;
    tree.setFocus();
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the tree
    // around it.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(entry).center());
    return true;
}

// Works the window's own controls in a fixed order: filter, context menu, select action, then the
// button that acts on the selection. The entry is looked up after the filter has been typed.
bool ClearClass(TForm1& window, OutlineView& tree, const OutlineModel& model, const char* filter, const char* type)
{
    QTest::keyClicks(window.findChild<QLineEdit*>(QStringLiteral("edFilter")), QString::fromUtf8(filter));
    const QModelIndex entry = EntryOfClass(model, type);
    if (!entry.isValid())
        return false;
    // The signal is emitted by hand with a viewport position, as Qt does for a scroll area.
    // Triggering the action in code does not close an open menu, hence the hide() below.
    emit tree.customContextMenuRequested(tree.visualRect(entry).center());
    window.findChild<QAction*>(QStringLiteral("actSelectClass"))->trigger();
    window.findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();
    window.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    tree.setFocus();
    return true;
}

} // namespace

// Returns 2 for a wrong command line, 1 when the window, the form, the object or the saved picture
// fails, and 0 otherwise.
int main(int argc, char* argv[])
{
    const bool mark = argc == 5 && std::strcmp(argv[3], "mark") == 0;
    const bool clearClass = argc == 6 && std::strcmp(argv[3], "clear-class") == 0;
    if (!mark && !clearClass) {
        std::fprintf(stderr, "Usage: %s FORM.dfm OUT.png mark HEADER_LINE\n"
                             "       %s FORM.dfm OUT.png clear-class FILTER CLASS\n", argv[0], argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    auto desktop = std::make_shared<FakeDesktop>();
    TForm1 window(desktop);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // The answer has to be queued before the click, as click() runs directly connected slots
    // before it returns.
    desktop->openAnswers.push_back(std::string(argv[1]));
    window.findChild<QPushButton*>(QStringLiteral("btOpen"))->click();
    auto* tree = window.findChild<OutlineView*>(QStringLiteral("Tree1"));
    const auto& model = *window.findChild<OutlineModel*>();
    // A message collected while opening counts as failure, and neither picture is then set up.
    const bool shown = !desktop->messages.isEmpty() ? false
                       : mark                       ? MarkOne(*tree, model, argv[4])
                                                    : ClearClass(window, *tree, model, argv[4], argv[5]);
    if (!shown) {
        std::fprintf(stderr, "tessel-shots: nothing to show in %s\n", argv[1]);
        return 1;
    }
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}

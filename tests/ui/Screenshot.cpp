// Makes the picture of the window for the documentation: the real window,
// a form opened through the desktop seam, one object marked by a click.
// Usage: tessel_screenshot FORM.dfm OUT.png HEADER_LINE
#include "FakeDesktop.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "Unit1.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Walks the entries and compares the line that each label carries. Without a match it returns an
// invalid index, which main tests before it clicks.
QModelIndex EntryAtLine(const OutlineModel& model, std::size_t line)
{
    for (std::size_t e = 0; e < model.Entries().size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        if (LabelLine(model.Entries().Label(entry)) == line)
            return model.IndexOf(entry);
    }
    return QModelIndex();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s FORM.dfm OUT.png HEADER_LINE\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    auto desktop = std::make_shared<FakeDesktop>();
    TForm1 window(desktop);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // The answer is queued first, since the click itself asks the desktop for the file to open.
    desktop->openAnswers.push_back(std::string(argv[1]));
    window.findChild<QPushButton*>(QStringLiteral("btOpen"))->click();
    auto* tree = window.findChild<OutlineView*>(QStringLiteral("Tree1"));
    const QModelIndex entry = EntryAtLine(*qobject_cast<OutlineModel*>(tree->model()),
                                          std::strtoul(argv[3], nullptr, 10));
    // A message from the window ends the run even when the line has an entry, so no picture is
    // made of a form that opened with a notice.
    if (!desktop->messages.isEmpty() || !entry.isValid()) {
        std::fprintf(stderr, "tessel_screenshot: no entry for line %s in %s\n", argv[3], argv[1]);
        return 1;
    }
    tree->setFocus();
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the tree
    // around it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(entry).center());
    // Events posted by the click are handled before the window is painted into the picture.
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}

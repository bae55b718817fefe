// What the window tests share: the real window on a fake desktop, with
// settings of the test program's own and a fresh folder for each test's
// forms. A test class derives from it and calls KeepSettingsApart from
// initTestCase, ShowFreshWindow from init and CloseWindow from cleanup.
#pragma once

#include "FakeDesktop.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "SettingsApart.h"
#include "TempDir.h"
#include "TextView.h"
#include "Unit1.h"

#include <QModelIndex>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

// The offscreen platform that the tests run on warns each time a window asks
// for what it lacks (size hints, raising, grabbing the keyboard); that says
// nothing about Tessel, so it is left out of the test log. Every other message goes
// on to the test framework. Installed once the framework's own handler is.
inline void PassOverPlatformWarnings()
{
    static QtMessageHandler frameworks = nullptr;
    frameworks = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("This plugin does not support ")))
            return;
        if (frameworks)
            frameworks(type, context, message);
    });
}

struct WindowUnderTest {
    // What the window remembers goes to the settings folder of this program's
    // own (SettingsApart.h); false should it not.
    bool KeepSettingsApart()
    {
        PassOverPlatformWarnings();
        return SettingsAreApart();
    }

    // A fresh folder, and a fresh window shown that remembers nothing.
    bool ShowFreshWindow()
    {
        QSettings(QStringLiteral("Tessel"), QStringLiteral("Tessel")).clear();
        dir = std::make_unique<QTemporaryDir>();
        desktop = std::make_shared<FakeDesktop>();
        form = std::make_unique<TForm1>(desktop);
        form->show();
        if (!dir->isValid() || !QTest::qWaitForWindowExposed(form.get()))
            return false;
        rich = form->findChild<TextView*>(QStringLiteral("Rich1"));
        tree = form->findChild<OutlineView*>(QStringLiteral("Tree1"));
        model = tree ? qobject_cast<OutlineModel*>(tree->model()) : nullptr;
        return rich && tree && model;
    }

    void CloseWindow()
    {
        form.reset();
        dir.reset();
    }

    std::string Path(const char* name) const { return dir->filePath(QString::fromUtf8(name)).toStdString(); }

    // Writes a form file of this test's own; returns its name.
    std::string Write(const char* name, const std::string& bytes) const
    {
        const std::string fileName = Path(name);
        WriteAll(fileName, bytes);
        return fileName;
    }

    // Open, answered with FileName.
    void Open(const std::string& fileName)
    {
        desktop->openAnswers.push_back(fileName);
        form->findChild<QPushButton*>(QStringLiteral("btOpen"))->click();
    }

    QModelIndex EntryAtLine(std::size_t line) const { return model->IndexAtLine(line); }

    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<FakeDesktop> desktop;
    std::unique_ptr<TForm1> form;
    TextView* rich = nullptr;
    OutlineView* tree = nullptr;
    OutlineModel* model = nullptr;
};

#include "SettingsApart.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Made while the program's globals are, so before main makes the
// QApplication and before anything reads a setting. XDG_CONFIG_HOME covers
// what asks the platform for its configuration folder; the paths set here
// cover QSettings in either format, the machine-wide fallbacks included.
struct SettingsHome {
    SettingsHome()
    {
        if (!dir.isValid()) {
            std::fprintf(stderr, "window tests: can not make a settings folder in %s: %s\n",
                         qPrintable(QDir::tempPath()), qPrintable(dir.errorString()));
            std::exit(1);
        }
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        const QString machine = dir.filePath(QStringLiteral("machine"));
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, dir.path());
            QSettings::setPath(format, QSettings::SystemScope, machine);
        }
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tessel-window-test-settings-XXXXXX")};
};

const SettingsHome home;

} // namespace

QString TestSettingsHome() { return home.dir.path(); }

bool SettingsAreApart()
{
    const QString file = QSettings(QStringLiteral("Tessel"), QStringLiteral("Tessel")).fileName();
    return file.startsWith(TestSettingsHome() + QLatin1Char('/'));
}

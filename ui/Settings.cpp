/*
 * Each setting is a load and save pair sharing one key, and every pair goes through Load and Keep,
 * which open a QSettings for that one call. A setting's default stands in its load function, so
 * nothing is stored until a save.
 */
#include "Settings.h"

#include <QSettings>

namespace {

// These two names select the store; with either changed, the values kept so far are no longer
// found.
const QString Organisation = QStringLiteral("Tessel");
const QString Program = QStringLiteral("Tessel");

// None comes back when the store holds no such key; the callers turn the QVariant into their own
// type.
QVariant Load(const QString& key, const QVariant& none)
{
    return QSettings(Organisation, Program).value(key, none);
}

void Keep(const QString& key, const QVariant& value)
{
    QSettings(Organisation, Program).setValue(key, value);
}

} // namespace

bool LoadKeepPlace() { return Load(QStringLiteral("keepPlace"), false).toBool(); }
void SaveKeepPlace(bool keepPlace) { Keep(QStringLiteral("keepPlace"), keepPlace); }

bool LoadUpdateUnit() { return Load(QStringLiteral("updateUnit"), true).toBool(); }
void SaveUpdateUnit(bool updateUnit) { Keep(QStringLiteral("updateUnit"), updateUnit); }

QByteArray LoadWindowGeometry() { return Load(QStringLiteral("windowGeometry"), QByteArray()).toByteArray(); }
void SaveWindowGeometry(const QByteArray& geometry) { Keep(QStringLiteral("windowGeometry"), geometry); }

QString LoadLastFolder() { return Load(QStringLiteral("lastFolder"), QString()).toString(); }
void SaveLastFolder(const QString& folder) { Keep(QStringLiteral("lastFolder"), folder); }

// The prefix gives pane sizes a group of their own, so a pane called "keepPlace" does not meet the
// setting of that name.
int LoadPaneSize(const QString& pane, int fallback) { return Load(QStringLiteral("panes/") + pane, fallback).toInt(); }
void SavePaneSize(const QString& pane, int size) { Keep(QStringLiteral("panes/") + pane, size); }

int LoadFallbackCodePage() { return Load(QStringLiteral("fallbackCodePage"), 54936).toInt(); }
void SaveFallbackCodePage(int codePage) { Keep(QStringLiteral("fallbackCodePage"), codePage); }

QString LoadLineBreaks() { return Load(QStringLiteral("lineBreaks"), QString()).toString(); }
void SaveLineBreaks(const QString& lineBreaks) { Keep(QStringLiteral("lineBreaks"), lineBreaks); }

bool LoadNumberedBackups() { return Load(QStringLiteral("numberedBackups"), false).toBool(); }
void SaveNumberedBackups(bool numbered) { Keep(QStringLiteral("numberedBackups"), numbered); }

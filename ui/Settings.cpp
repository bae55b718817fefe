#include "Settings.h"

#include <QSettings>

namespace {

const QString Organisation = QStringLiteral("Tessel");
const QString Program = QStringLiteral("Tessel");

} // namespace

bool LoadKeepPlace()
{
    return QSettings(Organisation, Program).value(QStringLiteral("keepPlace"), false).toBool();
}

void SaveKeepPlace(bool keepPlace)
{
    QSettings(Organisation, Program).setValue(QStringLiteral("keepPlace"), keepPlace);
}

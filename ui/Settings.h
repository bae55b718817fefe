// What the window remembers between runs, kept where Qt keeps a program's
// settings on each system.
#pragma once

#include <QByteArray>
#include <QString>

bool LoadKeepPlace();
void SaveKeepPlace(bool keepPlace);

// "Update the unit": checked until the user unchecks it.
bool LoadUpdateUnit();
void SaveUpdateUnit(bool updateUnit);

// The window's size and place, as QWidget::saveGeometry gives them.
QByteArray LoadWindowGeometry();
void SaveWindowGeometry(const QByteArray& geometry);

// The folder of the last form opened.
QString LoadLastFolder();
void SaveLastFolder(const QString& folder);

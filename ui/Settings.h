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

// The size of a pane the user set by dragging a splitter, in pixels: the
// outline's width, the warnings' height. Fallback until the user drags one.
int LoadPaneSize(const QString& pane, int fallback);
void SavePaneSize(const QString& pane, int size);

// The code page a form is read in when it states none and is no UTF-8, by
// its Windows number; GB18030 (54936) until the user chooses another.
int LoadFallbackCodePage();
void SaveFallbackCodePage(int codePage);

// How a save ends lines: "keep" (each line's own break), "crlf" (CR LF
// after every line, the form designer's layout), or "" for what the
// .editorconfig files around the form say, else CR LF.
QString LoadLineBreaks();
void SaveLineBreaks(const QString& lineBreaks);

// True keeps every earlier version as a numbered backup; false keeps one.
bool LoadNumberedBackups();
void SaveNumberedBackups(bool numbered);

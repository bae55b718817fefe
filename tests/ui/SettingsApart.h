// Every window test program keeps what the window remembers in a folder of
// its own, made before the program's QApplication exists (SettingsApart.cpp
// is built into each of them): the tests never read or write the user's
// settings, nor do test programs running at once share theirs.
#pragma once

#include <QString>

// The folder that holds this program's settings.
QString TestSettingsHome();

// True when the window's settings file lies in that folder.
bool SettingsAreApart();

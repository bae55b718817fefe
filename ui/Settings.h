// What the window remembers between runs, kept where Qt keeps a program's
// settings on each system.
#pragma once

bool LoadKeepPlace();
void SaveKeepPlace(bool keepPlace);

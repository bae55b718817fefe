// Saving a text over a file while keeping the file's previous version under
// its backup name. Used by every command that writes a form file.
#pragma once

#include <string>
#include <string_view>

// The name with its extension (from the last "." of the last path component)
// replaced by ".dfm.bak.qel"; the suffix is appended when there is none.
std::string BackupName(const std::string& fileName);

// Moves an existing FileName to its backup name, replacing an older backup,
// then writes Text to FileName. Throws FileError, and leaves the file as it
// was, when the backup cannot be made; when the write fails after the backup
// was made, the backup is moved back before the error is thrown.
void SaveWithBackup(std::string_view text, const std::string& fileName);

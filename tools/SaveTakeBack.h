// Taking back a save that belongs with another: when a form and its unit
// are saved together and the second save fails, the first is undone, so that
// neither file changes. Made before the first save (with the file's lock
// held), it keeps the backup the file has then; taking back moves the
// backup the save made (the previous version) back under the file's name
// and puts the older backup back where it was.
#pragma once

#include <optional>
#include <string>

class SaveTakeBack {
public:
    // Reads the backup FileName has now, if any.
    explicit SaveTakeBack(const std::string& fileName);

    // Undoes the save of the file made after this was made: 0, or the
    // system's error (errno) of the step that failed.
    int TakeBack() const;

private:
    std::string folder_;
    std::string name_;
    std::optional<std::string> olderBackup_;
};

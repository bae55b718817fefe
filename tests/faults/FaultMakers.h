// Real faults for saving: files and folders that refuse changes, and disks
// that fill up. Permission bits stop nobody who runs as root (as CI does), so
// root gets the immutable flag, or a read-only mount in a mount namespace of
// this process's own; when neither works here, the maker says why and the
// test skips.
#pragma once

#include <string>
#include <sys/types.h>

bool RunningAsRoot();

// Makes Path (a file or a folder) refuse renames, writes and new entries for
// as long as the object lives.
class Locked {
public:
    explicit Locked(std::string path);
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // Empty when the lock holds; otherwise why it could not be made.
    const std::string& failure() const { return failure_; }

private:
    enum class How { None, Permissions, Immutable, ReadOnlyMount };
    std::string path_;
    How how_ = How::None;
    mode_t oldMode_ = 0;
    std::string failure_;
};

// A file system of Bytes at Path (an empty folder), private to this process,
// unmounted when the object goes.
class SmallDisk {
public:
    SmallDisk(std::string path, std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::string& failure() const { return failure_; }
    // Writes a file that takes all the room left.
    void FillUp() const;

private:
    std::string path_;
    bool mounted_ = false;
    std::string failure_;
};

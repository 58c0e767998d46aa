// The UUCP lock-file convention that serial programs (minicom, cu, ...)
// follow to keep out of each other's way: while a program uses a device it
// keeps a file LCK..<device name> in a common lock directory, holding its
// process id as ten ASCII digits and a newline ("%10d\n").
#pragma once

#include <sys/types.h>

#include <string>
#include <variant>

namespace polvane::serial {

// Where this system keeps the lock files; Debian's /var/lock links here.
inline constexpr const char* kSystemLockDirectory = "/run/lock";

// A lock file this process holds, or a stand-in holding none where the
// system leaves no way to take one.
class LockFile {
 public:
  // A live lock that refuses the device.
  struct Held {
    std::string path;
    pid_t holder;  // 0 when the file names no process that could be read
  };

  // Takes the lock on the device `deviceName` (the base name of its
  // resolved path, "ttyUSB0") in `directory`, writing this process's id in
  // it. A lock naming a process that no longer exists, or this process (a
  // leftover of an earlier process with the same id: a second use within
  // this process is stopped before a lock is looked at), is stale: it is
  // removed and taken afresh. A lock naming a live process, or naming none
  // (its writer may not have written yet), is Held and left alone.
  // The convention is a courtesy between programs, so where the lock cannot
  // be kept (the directory is absent or not writable, a stale lock cannot
  // be removed, the file cannot be written) the result is a LockFile that
  // holds nothing, and the device may still be used.
  static std::variant<LockFile, Held> Take(const std::string& directory,
                                           const std::string& deviceName);

  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  // Removes the file, unless it no longer names this process (someone
  // cleared it and took the device meanwhile).
  ~LockFile();

  // The file held; empty when none is.
  const std::string& Path() const { return path_; }

 private:
  LockFile() = default;
  LockFile(std::string path, pid_t owner) : path_(std::move(path)), owner_(owner) {}
  void Release();

  std::string path_;
  pid_t owner_ = 0;
};

}  // namespace polvane::serial

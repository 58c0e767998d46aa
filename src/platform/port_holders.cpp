/*
 * Finds another process that has a given character device open by walking /proc, and words a
 * process for a message. The search goes from each numeric entry of /proc into that process's fd
 * directory and compares device numbers, not paths, so a device reached under another name still
 * matches. It stops at the first match; a process whose descriptors cannot be listed counts as not
 * having the device.
 */
#include "port_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "retry_interrupted.h"

namespace polvane::serial {
namespace {

// A directory stream that closes itself.
class Directory {
 public:
  explicit Directory(DIR* dir) : dir_(dir) {}
  ~Directory() {
    if (dir_ != nullptr) closedir(dir_);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

std::optional<pid_t> PidOfEntry(const char* name) {
  pid_t pid = 0;
  const char* end = name + std::strlen(name);
  // from_chars stops quietly at the first non-digit, so the end is checked too: "1234" gives 1234,
  // while "12ab" parses as 12 but leaves `last` short of `end`.
  const auto [last, error] = std::from_chars(name, end, pid);
  if (error != std::errc() || last != end || pid <= 0) return std::nullopt;
  return pid;
}

bool HasDeviceOpen(pid_t pid, dev_t device) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  Directory dir(opendir(fds.c_str()));
  if (dir.get() == nullptr) return false;  // gone meanwhile, or not ours to read
  const int dirFd = dirfd(dir.get());
  while (const dirent* entry = readdir(dir.get())) {
    // Only descriptors of files reached by a path can be the device;
    // pipes, sockets and the like are not worth a stat.
    char target[2];
    // One byte of the link is enough to tell a path from "pipe:[...]", so truncation does no harm.
    // "." and ".." are not links and fail here.
    if (readlinkat(dirFd, entry->d_name, target, sizeof target) <= 0 || target[0] != '/') continue;
    struct stat st;
    // Flags 0 follow the link, so `st` describes the opened file and not the link.
    if (fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<pid_t> OtherProcessHolding(dev_t device) {
  Directory proc(opendir("/proc"));
  if (proc.get() == nullptr) return std::nullopt;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc.get())) {
    const std::optional<pid_t> pid = PidOfEntry(entry->d_name);
    if (pid && *pid != self && HasDeviceOpen(*pid, device)) return pid;
  }
  return std::nullopt;
}

std::string DescribeProcess(pid_t pid) {
  std::string text = "process " + std::to_string(pid);
  const std::string path = "/proc/" + std::to_string(pid) + "/comm";
  const int fd = RetryInterrupted([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return text;
  char name[64];
  const ssize_t n = RetryInterrupted([&] { return read(fd, name, sizeof name); });
  close(fd);
  // The buffer has no terminator; the length comes from `n`, and a failed or empty read leaves the
  // name out.
  std::string_view shown(name, n > 0 ? static_cast<size_t>(n) : 0);
  if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
  if (!shown.empty()) text.append(" \"").append(shown).append("\"");
  return text;
}

}  // namespace polvane::serial

#include "lock_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "retry_interrupted.h"

namespace polvane::serial {
namespace {

// Each round either takes the lock or clears a stale one; a program that
// keeps putting back a stale lock as fast as it is cleared wins after this.
constexpr int kAttempts = 3;

// The process id a lock file names; 0 when it names none. nullopt when the
// file is gone.
std::optional<pid_t> PidInLock(const std::string& path) {
  // Non-blocking and not through a link: whatever sits at the name, reading
  // it must never wait or lead elsewhere.
  const int fd = RetryInterrupted(
      [&] { return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return 0;
  }
  char text[32];
  const ssize_t n = RetryInterrupted([&] { return read(fd, text, sizeof text); });
  close(fd);
  if (n <= 0) return 0;
  std::string_view digits(text, static_cast<size_t>(n));
  digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || pid <= 0) return 0;
  const std::string_view rest(end, static_cast<size_t>(digits.data() + digits.size() - end));
  if (rest.find_first_not_of(" \n") != std::string_view::npos) return 0;
  return pid;
}

bool IsStale(pid_t pid) {
  if (pid == getpid()) return true;
  // EPERM: the process exists, it is only someone else's.
  return kill(pid, 0) != 0 && errno == ESRCH;
}

enum class Creation { kTaken, kExists, kImpossible };

// Creates `path` holding `pid`. Any failure but an existing file leaves no
// file behind.
Creation Create(const std::string& path, pid_t pid) {
  const int fd = RetryInterrupted([&] {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  });
  if (fd < 0) return errno == EEXIST ? Creation::kExists : Creation::kImpossible;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  const ssize_t n = RetryInterrupted([&] { return write(fd, text, static_cast<size_t>(length)); });
  close(fd);
  if (n == length) return Creation::kTaken;
  unlink(path.c_str());
  return Creation::kImpossible;
}

}  // namespace

std::variant<LockFile, LockFile::Held> LockFile::Take(const std::string& directory,
                                                      const std::string& deviceName) {
  const std::string path = directory + "/LCK.." + deviceName;
  const pid_t self = getpid();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    switch (Create(path, self)) {
      case Creation::kTaken: return LockFile(path, self);
      // Absent or unwritable directory, no space: there is no lock to
      // honour (an existing file answers EEXIST even where we may not
      // write) and none we could keep, so go on without.
      case Creation::kImpossible: return LockFile();
      case Creation::kExists: break;
    }
    const std::optional<pid_t> holder = PidInLock(path);
    if (!holder) continue;  // gone meanwhile: try again
    if (*holder == 0 || !IsStale(*holder)) return Held{path, *holder};
    // A stale lock we may not remove (another user's in a sticky
    // directory) keeps us from holding one, not from the device.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return LockFile();
  }
  return Held{path, 0};
}

LockFile::LockFile(LockFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), owner_(std::exchange(other.owner_, 0)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::exchange(other.path_, {});
    owner_ = std::exchange(other.owner_, 0);
  }
  return *this;
}

LockFile::~LockFile() { Release(); }

void LockFile::Release() {
  if (path_.empty()) return;
  if (PidInLock(path_) == owner_) unlink(path_.c_str());
  path_.clear();
}

}  // namespace polvane::serial

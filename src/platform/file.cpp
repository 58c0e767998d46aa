#include "file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "retry_interrupted.h"

namespace {

constexpr UINT kAccessMask = 0x0003;
constexpr UINT kKnownFlags = kAccessMask | CFile::modeCreate;

// Maps the program's flags to open(2) flags; -1 for a combination it does
// not use (unknown bits, both access bits at once, or create without write
// access, which could create the file but never truncate it).
int OpenFlagsFor(UINT flags) {
  if ((flags & ~kKnownFlags) != 0) return -1;
  if (flags == CFile::modeCreate) return -1;
  // O_NONBLOCK: opening a named pipe or a device must not wait for the far
  // end. O_NOCTTY: a terminal opened as a file never becomes ours.
  int result = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (flags & kAccessMask) {
    case CFile::modeRead: result |= O_RDONLY; break;
    case CFile::modeWrite: result |= O_WRONLY; break;
    case CFile::modeReadWrite: result |= O_RDWR; break;
    default: return -1;
  }
  // No O_TRUNC: truncating before the lock is held would destroy a file
  // that another holder has open. The truncation happens under the lock.
  if ((flags & CFile::modeCreate) != 0) result |= O_CREAT;
  return result;
}

bool ReadAccess(UINT flags) {
  const UINT access = flags & kAccessMask;
  return access == CFile::modeRead || access == CFile::modeReadWrite;
}

// Why a file of this type may not be opened with `flags`; nullptr when it
// may. A read from anything but a regular file can wait for another
// program, so read access needs a regular file.
const char* TypeRefusal(mode_t type, UINT flags) {
  if (S_ISDIR(type)) return "Is a directory";
  if (!ReadAccess(flags) || S_ISREG(type)) return nullptr;
  if (S_ISFIFO(type)) return "Is a named pipe, not a regular file";
  if (S_ISSOCK(type)) return "Is a socket, not a regular file";
  if (S_ISCHR(type)) return "Is a character device, not a regular file";
  if (S_ISBLK(type)) return "Is a block device, not a regular file";
  return "Not a regular file";
}

// Makes the freshly opened `fd` usable as `flags` ask: its type is checked
// before anything touches it, then it is locked exclusively, emptied in
// create mode, and set to blocking writes (a pipe's reader or a device may
// take its time). The lock belongs to this open file description, so a
// second CFile of this same process conflicts just as another program
// would. Returns nullptr on success, else the reason.
const char* Claim(int fd, UINT flags) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::strerror(errno);
  if (const char* refusal = TypeRefusal(info.st_mode, flags)) return refusal;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? "Held open by another program" : std::strerror(errno);
  // Devices and pipes have no length to cut; /dev/null and the like stay
  // usable as create-mode targets.
  if ((flags & CFile::modeCreate) != 0 && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0)
    return std::strerror(errno);
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return std::strerror(errno);
  return nullptr;
}

// The name a person can find the file by, wherever they started from.
std::string AbsoluteName(const char* name) {
  if (name == nullptr || *name == '\0') return name ? name : "";
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(name, failed);
  return failed ? std::string(name) : absolute.string();
}

BOOL Refuse(CFileException* error, const char* name, const char* reason) {
  if (error) {
    error->m_strFileName = AbsoluteName(name);
    error->m_strReason = reason;
  }
  return FALSE;
}

}  // namespace

CFile::~CFile() { Close(); }

BOOL CFile::Open(const char* name, UINT flags, CFileException* error) {
  if (IsOpen()) return Refuse(error, name, "This file object is open already");
  if (name == nullptr) return Refuse(error, name, "No file name");
  const int openFlags = OpenFlagsFor(flags);
  if (openFlags < 0) return Refuse(error, name, "Unsupported open mode");
  const int fd = polvane::RetryInterrupted([&] { return ::open(name, openFlags, 0666); });
  if (fd < 0) return Refuse(error, name, std::strerror(errno));
  if (const char* refusal = Claim(fd, flags)) {
    // The reason may be the system's text for errno: keep it before close.
    const BOOL result = Refuse(error, name, refusal);
    ::close(fd);
    return result;
  }
  m_fd = fd;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (!IsOpen()) return 0;
  auto* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    const ssize_t n = polvane::RetryInterrupted([&] { return ::read(m_fd, out + done, count - done); });
    if (n <= 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

BOOL CFile::Write(const void* buffer, UINT count) {
  if (!IsOpen()) return FALSE;
  const auto* in = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < count) {
    const ssize_t n = polvane::RetryInterrupted([&] { return ::write(m_fd, in + done, count - done); });
    if (n <= 0) return FALSE;
    done += static_cast<UINT>(n);
  }
  return TRUE;
}

long long CFile::Seek(long long offset, UINT from) {
  if (!IsOpen()) return -1;
  int whence;
  switch (from) {
    case begin: whence = SEEK_SET; break;
    case current: whence = SEEK_CUR; break;
    case end: whence = SEEK_END; break;
    default: return -1;
  }
  return ::lseek(m_fd, static_cast<off_t>(offset), whence);
}

void CFile::Close() {
  if (!IsOpen()) return;
  // Closing the only descriptor of the description releases the lock.
  ::close(m_fd);
  m_fd = -1;
}

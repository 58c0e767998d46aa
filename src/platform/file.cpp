#include "file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
  int result = O_CLOEXEC;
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

// Takes the exclusive lock and, for create mode, empties the file. The lock
// belongs to this open file description, so a second CFile of this same
// process conflicts just as another program would.
bool Claim(int fd, UINT flags) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // Devices and pipes have no length to cut; /dev/null and the like stay
  // usable as create-mode targets.
  if ((flags & CFile::modeCreate) != 0 && S_ISREG(info.st_mode)) return ftruncate(fd, 0) == 0;
  return true;
}

}  // namespace

CFile::~CFile() { Close(); }

BOOL CFile::Open(const char* name, UINT flags, CFileException*) {
  if (IsOpen() || name == nullptr) return FALSE;
  const int openFlags = OpenFlagsFor(flags);
  if (openFlags < 0) return FALSE;
  const int fd = polvane::RetryInterrupted([&] { return ::open(name, openFlags, 0666); });
  if (fd < 0) return FALSE;
  if (!Claim(fd, flags)) {
    ::close(fd);
    return FALSE;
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

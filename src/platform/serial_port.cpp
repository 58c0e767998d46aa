#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "port_holders.h"
#include "read_deadline.h"
#include "serial_errors.h"
#include "serial_termios.h"

namespace polvane::serial {
namespace {

// A modem-line request the device cannot do (a pseudo-terminal has no
// lines) is no failure: there is simply nothing to drive.
bool LineRequest(int fd, unsigned long request, int bits) {
  if (RetryInterrupted([&] { return ioctl(fd, request, &bits); }) == 0) return true;
  return MeaningOf(errno) == ErrnoMeaning::kUnsupported;
}

std::optional<int> ModemLines(int fd) {
  int bits = 0;
  if (RetryInterrupted([&] { return ioctl(fd, TIOCMGET, &bits); }) != 0) return std::nullopt;
  return bits;
}

bool GetLine(int fd, termios* line) {
  return RetryInterrupted([&] { return tcgetattr(fd, line); }) == 0;
}

bool SetLine(int fd, const termios& line) {
  return RetryInterrupted([&] { return tcsetattr(fd, TCSANOW, &line); }) == 0;
}

int PollTimeout(std::optional<std::chrono::milliseconds> remaining) {
  if (!remaining) return -1;
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(remaining->count(), INT_MAX));
}

// Sleeps until the read's time-outs have run out, on the monotonic clock
// the deadline keeps; returns at once when nothing limits the read, since
// nothing would ever end the wait.
void WaitOut(const ReadDeadline& deadline) {
  for (;;) {
    const std::optional<std::chrono::milliseconds> remaining =
        deadline.Remaining(ReadDeadline::Clock::now());
    if (!remaining || remaining->count() == 0) return;
    // No descriptors: a plain wait, which a signal may cut short (EINTR).
    poll(nullptr, 0, PollTimeout(remaining));
  }
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const char* path, bool exclusive,
                                             const std::string& lockDirectory,
                                             OpenFailure* failure) {
  const auto fail = [&](int error, std::string holder = {}) {
    *failure = {error, std::move(holder)};
    return nullptr;
  };
  // The lock file is named after the device itself, not after a link to
  // it, so that every program locking the device meets the same name.
  std::unique_ptr<char, decltype(&std::free)> device(realpath(path, nullptr), &std::free);
  if (!device) return fail(errno);
  // Non-blocking, so that a read after poll() can never stall, whatever the
  // line discipline makes of VMIN and VTIME before the line is set up.
  const int fd = RetryInterrupted(
      [&] { return open(device.get(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return fail(errno);
  std::unique_ptr<SerialPort> port(new SerialPort(fd));
  struct stat st;
  if (!isatty(fd) || fstat(fd, &st) != 0) return fail(ENOTTY);
  // Hold the port before touching its line: an open that is refused must
  // leave the holder's line as it was (root gets past TIOCEXCL, not flock).
  if (exclusive) {
    if (RetryInterrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
      if (errno != EWOULDBLOCK) return fail(errno);
      const std::optional<pid_t> other = OtherProcessHolding(st.st_rdev);
      return fail(EBUSY, other ? "held by " + DescribeProcess(*other) : std::string());
    }
    // The lock file comes before the look at other processes, so that a
    // program following the convention that opens the device meanwhile
    // sees our claim.
    std::variant<LockFile, LockFile::Held> lock =
        LockFile::Take(lockDirectory, std::filesystem::path(device.get()).filename());
    if (const LockFile::Held* held = std::get_if<LockFile::Held>(&lock)) {
      return fail(EBUSY, held->holder != 0
                             ? "held by " + DescribeProcess(held->holder) + ", lock file " + held->path
                             : "lock file " + held->path);
    }
    port->lock_ = std::move(std::get<LockFile>(lock));
    if (const std::optional<pid_t> other = OtherProcessHolding(st.st_rdev)) {
      return fail(EBUSY, "held by " + DescribeProcess(*other));
    }
    if (RetryInterrupted([&] { return ioctl(fd, TIOCEXCL); }) != 0 &&
        MeaningOf(errno) != ErrnoMeaning::kUnsupported) {
      return fail(errno);
    }
    port->exclusive_ = true;
  }
  termios line;
  if (!GetLine(fd, &line) || !SetLine(fd, RawLine(line))) return fail(errno);
  return port;
}

SerialPort::~SerialPort() {
  // TIOCEXCL belongs to the terminal, not to this descriptor: it would
  // outlive the close while anyone else still has the terminal open.
  if (exclusive_) ioctl(fd_, TIOCNXCL);
  close(fd_);
}

bool SerialPort::GetState(DCB* dcb) const {
  termios line;
  if (!GetLine(fd_, &line)) return false;
  DCB state = dcb_;
  ReadLine(line, &state);
  if (state.fDtrControl != DTR_CONTROL_HANDSHAKE) {
    if (const std::optional<int> lines = ModemLines(fd_)) {
      state.fDtrControl = (*lines & TIOCM_DTR) != 0 ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    } else if (MeaningOf(errno) != ErrnoMeaning::kUnsupported) {
      return false;
    }
  }
  *dcb = state;
  return true;
}

bool SerialPort::SetState(const DCB& dcb) {
  termios before;
  if (!GetLine(fd_, &before)) return false;
  const std::optional<termios> wanted = TermiosForLine(before, dcb);
  if (!wanted) return false;
  const std::optional<int> linesBefore = ModemLines(fd_);

  if (!SetLine(fd_, *wanted)) return false;
  termios actual;
  const bool took = GetLine(fd_, &actual) && LineTook(*wanted, actual);
  if (!took || !DriveModemLines(dcb)) {
    SetLine(fd_, before);
    if (linesBefore) LineRequest(fd_, TIOCMSET, *linesBefore);
    return false;
  }
  dcb_ = dcb;
  return true;
}

bool SerialPort::DriveModemLines(const DCB& dcb) {
  // A DTR handshake or an RTS toggle has no termios equivalent: those
  // lines are left as they are. Under RTS/CTS the kernel drives RTS.
  if (dcb.fDtrControl == DTR_CONTROL_ENABLE && !LineRequest(fd_, TIOCMBIS, TIOCM_DTR)) return false;
  if (dcb.fDtrControl == DTR_CONTROL_DISABLE && !LineRequest(fd_, TIOCMBIC, TIOCM_DTR)) return false;
  if (dcb.fOutxCtsFlow) return true;
  if (dcb.fRtsControl == RTS_CONTROL_ENABLE && !LineRequest(fd_, TIOCMBIS, TIOCM_RTS)) return false;
  if (dcb.fRtsControl == RTS_CONTROL_DISABLE && !LineRequest(fd_, TIOCMBIC, TIOCM_RTS)) return false;
  return true;
}

bool SerialPort::SetTimeouts(const COMMTIMEOUTS& timeouts) {
  if (timeouts.ReadIntervalTimeout == MAXDWORD && timeouts.ReadTotalTimeoutMultiplier == MAXDWORD &&
      timeouts.ReadTotalTimeoutConstant == MAXDWORD) {
    return false;
  }
  timeouts_ = timeouts;
  return true;
}

bool SerialPort::Purge(DWORD flags) {
  if ((flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) != 0) return false;
  const bool rx = (flags & PURGE_RXCLEAR) != 0;
  const bool tx = (flags & PURGE_TXCLEAR) != 0;
  if (!rx && !tx) return true;
  const int queue = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
  return RetryInterrupted([&] { return tcflush(fd_, queue); }) == 0;
}

bool SerialPort::Read(unsigned char* buffer, DWORD count, DWORD* got) {
  *got = 0;
  if (count == 0) return true;
  ReadDeadline deadline(timeouts_, count, ReadDeadline::Clock::now());
  DWORD done = 0;
  // Bytes already taken from the device belong to the caller even when the
  // device fails afterwards; the failure shows again on the next read. A
  // failed device answers every read at once, so a caller that reads on a
  // timer would spin: the failure costs what silence costs instead.
  const auto fail = [&] {
    *got = done;
    if (done > 0) return true;
    WaitOut(deadline);
    return false;
  };
  for (;;) {
    const std::optional<std::chrono::milliseconds> remaining =
        deadline.Remaining(ReadDeadline::Clock::now());
    pollfd entry{fd_, POLLIN, 0};
    const int ready = poll(&entry, 1, PollTimeout(remaining));
    if (ready < 0) {
      if (MeaningOf(errno) == ErrnoMeaning::kRetry) continue;
      return fail();
    }
    if (ready == 0) {
      if (remaining && remaining->count() == 0) break;
      continue;
    }
    if ((entry.revents & POLLNVAL) != 0) return fail();

    const ssize_t n = read(fd_, buffer + done, count - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      deadline.BytesArrived(ReadDeadline::Clock::now());
      if (done == count || deadline.EndsWithFirstBytes()) break;
      continue;
    }
    // With VMIN and VTIME 0 a terminal that poll() called readable and that
    // yields nothing while reporting a hang-up is gone; so is one answering
    // EIO. Without the hang-up, someone else took the bytes: keep waiting.
    if (n == 0) {
      if ((entry.revents & (POLLHUP | POLLERR)) != 0) return fail();
      continue;
    }
    const ErrnoMeaning meaning = MeaningOf(errno);
    if (meaning == ErrnoMeaning::kRetry) continue;
    if (meaning == ErrnoMeaning::kNoData && (entry.revents & (POLLHUP | POLLERR)) == 0) continue;
    return fail();
  }
  *got = done;
  return true;
}

}  // namespace polvane::serial

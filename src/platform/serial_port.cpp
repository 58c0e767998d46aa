#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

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

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const char* path, bool exclusive) {
  // Non-blocking, so that a read after poll() can never stall, whatever the
  // line discipline makes of VMIN and VTIME before the line is set up.
  const int fd = RetryInterrupted(
      [&] { return open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return nullptr;
  std::unique_ptr<SerialPort> port(new SerialPort(fd, false));
  if (!isatty(fd)) return nullptr;
  // Hold the port before touching its line: an open that is refused must
  // leave the holder's line as it was (root gets past TIOCEXCL, not flock).
  if (exclusive) {
    if (RetryInterrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) return nullptr;
    if (RetryInterrupted([&] { return ioctl(fd, TIOCEXCL); }) != 0 &&
        MeaningOf(errno) != ErrnoMeaning::kUnsupported) {
      return nullptr;
    }
    port->exclusive_ = true;
  }
  termios line;
  if (!GetLine(fd, &line) || !SetLine(fd, RawLine(line))) return nullptr;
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
  // device fails afterwards; the failure shows again on the next read.
  const auto fail = [&] {
    *got = done;
    return done > 0;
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

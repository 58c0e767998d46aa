#include "simlogger.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A UART with a small transmit FIFO: the receiver sees bytes arrive in
// bursts, never the whole log at once.
constexpr std::size_t kBurstBytes = 16;
// The port side's line mode can only be watched by looking at it.
constexpr auto kLineModePeriod = std::chrono::milliseconds(5);

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Owns a descriptor until released, so a constructor that fails half-way
// leaves nothing open behind it.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int CheckedFd(int fd, const char* what) {
  if (fd < 0) ThrowErrno(what);
  return fd;
}

}  // namespace

SimulatedLogger::SimulatedLogger(LoggerOptions options) : options_(std::move(options)) {
  if (options_.baud == 0) throw std::invalid_argument("SimulatedLogger: baud must not be 0");

  Fd master(CheckedFd(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC), "posix_openpt"));
  if (grantpt(master.get()) != 0) ThrowErrno("grantpt");
  if (unlockpt(master.get()) != 0) ThrowErrno("unlockpt");
  char name[PATH_MAX];
  if (int err = ptsname_r(master.get(), name, sizeof name); err != 0) {
    throw std::system_error(err, std::generic_category(), "ptsname_r");
  }

  // A port side that was never opened shows no hang-up on the master; once
  // opened and closed, hang-up reliably means "nobody has the port open".
  Fd(CheckedFd(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC), "open port side"));

  Fd wake(CheckedFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), "eventfd"));
  // A receiver that closes and reopens the port between two of our looks
  // leaves no hang-up to see; the queued close event still tells us.
  Fd watch(CheckedFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC), "inotify_init1"));
  if (inotify_add_watch(watch.get(), name, IN_OPEN | IN_CLOSE) < 0) ThrowErrno("inotify_add_watch");

  if (!options_.linkPath.empty() && symlink(name, options_.linkPath.c_str()) != 0) {
    ThrowErrno("symlink");
  }

  portPath_ = name;
  master_ = master.release();
  wake_ = wake.release();
  watch_ = watch.release();
}

SimulatedLogger::~SimulatedLogger() {
  if (!options_.linkPath.empty()) {
    // Only our own link: someone may have replaced it meanwhile.
    char target[PATH_MAX];
    const ssize_t n = readlink(options_.linkPath.c_str(), target, sizeof target);
    if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == portPath_) {
      unlink(options_.linkPath.c_str());
    }
  }
  for (int fd : {master_, wake_, watch_}) {
    if (fd >= 0) close(fd);
  }
}

const std::string& SimulatedLogger::PortPath() const { return portPath_; }

std::size_t SimulatedLogger::BytesSent() const { return sent_.load(); }

void SimulatedLogger::Stop() {
  const std::uint64_t one = 1;
  // Cannot fail short of the counter overflowing, which takes 2^64 calls.
  [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
}

bool SimulatedLogger::StopRequested() const {
  pollfd p{wake_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void SimulatedLogger::Run() {
  unsigned served = 0;
  while (master_ >= 0 && (options_.sessions == 0 || served < options_.sessions)) {
    if (StopRequested() || !WaitForReceiver()) return;
    Outcome outcome = WaitUntilReady();
    if (outcome == Outcome::kStopped) return;
    if (outcome == Outcome::kLeft) continue;
    outcome = Send(served == 0);
    if (outcome == Outcome::kStopped) return;
    ++served;
    if (options_.onSessionSent) options_.onSessionSent(served, sent_.load());
    if (outcome == Outcome::kVanished || !WaitForReceiverToLeave()) return;
  }
}

SimulatedLogger::Wakeup SimulatedLogger::Await(Clock::time_point deadline, MasterInterest interest) {
  short masterEvents = POLLIN;
  if (interest == MasterInterest::kReadWrite) masterEvents |= POLLOUT;
  pollfd fds[] = {
      {wake_, POLLIN, 0},
      {watch_, POLLIN, 0},
      // A hung-up master polls ready at once, so it is left out while we
      // wait for a receiver to turn up.
      {interest == MasterInterest::kNone ? -1 : master_, masterEvents, 0},
  };
  timespec timeout{};
  timespec* timeoutArg = nullptr;
  if (deadline != Clock::time_point::max()) {
    const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    timeoutArg = &timeout;
  }
  if (ppoll(fds, std::size(fds), timeoutArg, nullptr) < 0) {
    if (errno == EINTR) return {};
    ThrowErrno("ppoll");
  }
  if (fds[1].revents & POLLIN) ReadWatchEvents();
  if (fds[2].revents & POLLIN) DrainMaster();
  Wakeup w;
  w.stop = fds[0].revents & POLLIN;
  w.hungUp = fds[2].revents & (POLLHUP | POLLERR);
  return w;
}

bool SimulatedLogger::MasterHungUp() const {
  pollfd p{master_, 0, 0};
  if (poll(&p, 1, 0) < 0) ThrowErrno("poll");
  return p.revents & POLLHUP;
}

void SimulatedLogger::ReadWatchEvents() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(watch_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: queue empty
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Lost events may have held a close; assume one did.
      if (event->mask & (IN_CLOSE | IN_Q_OVERFLOW)) closeSeen_ = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void SimulatedLogger::DrainMaster() {
  unsigned char discard[512];
  for (;;) {
    const ssize_t n = read(master_, discard, sizeof discard);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN, or EIO once the receiver has gone
  }
}

bool SimulatedLogger::WaitForReceiver() {
  for (;;) {
    // Whatever happened before the receiver turned up is no news.
    ReadWatchEvents();
    closeSeen_ = false;
    if (!MasterHungUp()) return true;
    if (Await(Clock::time_point::max(), MasterInterest::kNone).stop) return false;
  }
}

SimulatedLogger::Outcome SimulatedLogger::WaitUntilReady() {
  // Bytes written while the port side is still canonical get cooked by the
  // kernel (echoed, erased, eaten), so wait for the receiver to make it raw.
  // On Linux the master reports the port side's line settings.
  for (;;) {
    termios line{};
    if (tcgetattr(master_, &line) != 0) ThrowErrno("tcgetattr");
    if (!(line.c_lflag & ICANON)) break;
    const Wakeup w = Await(Clock::now() + kLineModePeriod, MasterInterest::kRead);
    if (w.stop) return Outcome::kStopped;
    if (w.hungUp || closeSeen_) return Outcome::kLeft;
  }
  // The receiver flushes its input right after making the line raw.
  const auto start = Clock::now() + std::chrono::milliseconds(options_.startDelayMs);
  while (Clock::now() < start) {
    const Wakeup w = Await(start, MasterInterest::kRead);
    if (w.stop) return Outcome::kStopped;
    if (w.hungUp || closeSeen_) return Outcome::kLeft;
  }
  return Outcome::kReady;
}

SimulatedLogger::Outcome SimulatedLogger::Send(bool firstSession) {
  const std::vector<unsigned char>& log = options_.log;
  const bool vanish = firstSession && options_.vanishAfter && *options_.vanishAfter <= log.size();
  const std::size_t limit = vanish ? *options_.vanishAfter : log.size();
  const unsigned long long baud = options_.baud;
  // Deadlines come from the start time, not the previous burst, so lateness
  // never accumulates.
  const auto begin = Clock::now();
  const auto dueAt = [&](std::size_t bytes) {
    return begin + std::chrono::nanoseconds(bytes * 10'000'000'000ULL / baud);
  };
  const auto waitUntil = [&](Clock::time_point due) {
    while (Clock::now() < due) {
      const Wakeup w = Await(due, MasterInterest::kRead);
      if (w.stop || w.hungUp) return w;
    }
    return Wakeup{};
  };

  sent_.store(0);
  std::size_t sent = 0;
  while (sent < limit) {
    Wakeup w = waitUntil(dueAt(sent));
    if (w.stop) return Outcome::kStopped;
    if (w.hungUp) return Outcome::kSent;
    const std::size_t burstEnd = std::min(sent + kBurstBytes, limit);
    while (sent < burstEnd) {
      const ssize_t n = write(master_, log.data() + sent, burstEnd - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        sent_.store(sent);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EIO) return Outcome::kSent;  // the receiver has gone
      if (n < 0 && errno != EAGAIN) ThrowErrno("write");
      w = Await(Clock::time_point::max(), MasterInterest::kReadWrite);
      if (w.stop) return Outcome::kStopped;
      if (w.hungUp) return Outcome::kSent;
    }
  }
  if (!vanish) return Outcome::kSent;

  // Bytes still queued on the port side when the master closes are lost, as
  // a real device's last bytes would be if it died before they left the
  // wire; give the last burst its transmission time first.
  if (waitUntil(dueAt(sent)).stop) return Outcome::kStopped;
  close(master_);
  master_ = -1;
  return Outcome::kVanished;
}

bool SimulatedLogger::WaitForReceiverToLeave() {
  while (!closeSeen_) {
    const Wakeup w = Await(Clock::time_point::max(), MasterInterest::kRead);
    if (w.stop) return false;
    if (w.hungUp) return true;
  }
  return true;
}

// A pseudo-terminal pair for serial tests: the slave plays the serial port
// the code under test opens, the master plays the device at the far end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <string>
#include <string_view>

namespace polvane::test {

class PtyPair {
 public:
  PtyPair() = default;
  ~PtyPair() {
    CloseMaster();
    if (watch_ >= 0) close(watch_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Creates the pair; false when the system has no pseudo-terminals left.
  bool Open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const char* name = ptsname(master_);
    if (name == nullptr) return false;
    slavePath_ = name;
    // A port side descriptor of our own, opened before the code under test
    // holds the port exclusively, to watch the port's input queue with.
    watch_ = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return watch_ >= 0;
  }

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }

  // Sends `bytes` from the far end, all of them or false.
  bool Send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Waits (up to 5 s) until what was sent has reached the port side, where
  // the kernel hands it over asynchronously; false if it never does.
  bool WaitUntilPortHasInput() const {
    pollfd entry{watch_, POLLIN, 0};
    return poll(&entry, 1, 5000) == 1 && (entry.revents & POLLIN) != 0;
  }

  // Waits (up to 5 s) until the port side's input queue is empty: after
  // WaitUntilPortHasInput, that means the code under test has read it.
  bool WaitUntilPortInputIsRead() const {
    for (int i = 0; i < 5000; ++i) {
      int queued = 0;
      if (ioctl(watch_, FIONREAD, &queued) != 0) return false;
      if (queued == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The port side's termios: on Linux the master reports the slave's.
  bool PortLine(termios* line) const { return tcgetattr(master_, line) == 0; }

  // Closes our own port side descriptor. Another process (a forked child)
  // sees that descriptor as a holder of the port, and rightly refuses the
  // port while this process has it open.
  void StopWatching() {
    if (watch_ >= 0) close(watch_);
    watch_ = -1;
  }

  // The far end goes away: the port side sees a hang-up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int watch_ = -1;
  std::string slavePath_;
};

}  // namespace polvane::test

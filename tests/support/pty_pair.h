// A pseudo-terminal pair for serial tests: the slave plays the serial port
// the code under test opens, the master plays the device at the far end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace polvane::test {

class PtyPair {
 public:
  PtyPair() = default;
  ~PtyPair() { CloseMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Creates the pair; false when the system has no pseudo-terminals left.
  bool Open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const char* name = ptsname(master_);
    if (name == nullptr) return false;
    slavePath_ = name;
    return true;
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
    const int fd = open(slavePath_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    pollfd entry{fd, POLLIN, 0};
    const bool ready = poll(&entry, 1, 5000) == 1 && (entry.revents & POLLIN) != 0;
    close(fd);
    return ready;
  }

  // The port side's termios: on Linux the master reports the slave's.
  bool PortLine(termios* line) const { return tcgetattr(master_, line) == 0; }

  // The far end goes away: the port side sees a hang-up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace polvane::test

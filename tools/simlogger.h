// A stand-in for the GPS track logger: plays the device on a pseudo-terminal
// so the capture code (in tests) and people trying the program have a device
// to talk to without the hardware.
//
// A session, as the real device behaves: a receiver opens the port side and
// makes the line raw; after a short settling delay the logger sends the whole
// log, paced like a UART at the chosen baud rate, then falls silent; the
// session ends when the receiver closes the port. Anything the receiver
// writes is read and discarded so it never blocks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct LoggerOptions {
  std::vector<unsigned char> log{};  // bytes to send each session
  unsigned baud = 57600;             // pacing: 10 bit times per byte; must not be 0
  unsigned sessions = 1;             // receiver openings to serve; 0 = until Stop()
  // Close our side after this many bytes of the first session, as a device
  // unplugged mid-transfer. Ignored when larger than the log.
  std::optional<std::size_t> vanishAfter{};
  std::string linkPath{};  // if not empty, publish the port path as a symlink here
  unsigned startDelayMs = 300;  // after the receiver made the line raw, before the first byte
  // Called on the Run() thread when a session's sending ends (log complete,
  // receiver gone, or device vanished), with the 1-based session number and
  // the bytes sent in it. Not called for a session cut short by Stop().
  std::function<void(unsigned session, std::size_t bytesSent)> onSessionSent{};
};

class SimulatedLogger {
 public:
  // Creates the pseudo-terminal pair and, if asked, the symlink. Throws
  // std::system_error on failure (nothing is left behind: an existing file at
  // linkPath is a failure, not replaced) and std::invalid_argument if baud is 0.
  explicit SimulatedLogger(LoggerOptions options);
  // Closes the pair and removes the symlink if it still points at the port.
  // Run() must have returned (call Stop() and join its thread first).
  ~SimulatedLogger();

  SimulatedLogger(const SimulatedLogger&) = delete;
  SimulatedLogger& operator=(const SimulatedLogger&) = delete;

  // The port side (slave) path, e.g. /dev/pts/7.
  const std::string& PortPath() const;

  // Serves sessions on the calling thread. Returns once the receiver of the
  // last of `sessions` sessions has closed the port, promptly after Stop(),
  // or right after vanishing (and at once on any later call). A receiver that
  // leaves before the first byte does not use up a session. Throws
  // std::system_error if a system call fails unexpectedly.
  void Run();

  // Thread-safe and sticky: the running Run() returns promptly, and a later
  // Run() returns at once.
  void Stop();

  // Thread-safe: bytes sent so far in the current (or last) session.
  std::size_t BytesSent() const;

 private:
  enum class Outcome { kStopped, kLeft, kReady, kSent, kVanished };
  enum class MasterInterest { kNone, kRead, kReadWrite };
  struct Wakeup {
    bool stop = false;
    bool hungUp = false;
  };

  // One wait on Stop(), the port's open/close events and (as asked) the
  // master, until the deadline (time_point::max() = none); reads the events
  // and discards what the receiver wrote. EINTR gives an empty Wakeup.
  Wakeup Await(std::chrono::steady_clock::time_point deadline, MasterInterest interest);
  bool StopRequested() const;
  bool MasterHungUp() const;
  void ReadWatchEvents();
  void DrainMaster();
  bool WaitForReceiver();
  Outcome WaitUntilReady();
  Outcome Send(bool firstSession);
  bool WaitForReceiverToLeave();

  LoggerOptions options_;
  std::string portPath_;
  int master_ = -1;
  int wake_ = -1;   // eventfd: Stop() makes it readable for good
  int watch_ = -1;  // inotify on the port side: opens and closes queue up here
  bool closeSeen_ = false;  // a receiver closed the port since the session began
  std::atomic<std::size_t> sent_{0};
};

// The synthetic sample track log shipped as tools/sample_track.log.
std::vector<unsigned char> BuiltInLog();

// The object behind a serial HANDLE: the open terminal device, the last
// line description applied to it (for the fields termios cannot hold) and
// the read time-outs. Every call either does all it says or fails and
// changes nothing, as the serial calls of serial.h promise.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lock_file.h"
#include "serial.h"

namespace polvane::serial {

// Why SerialPort::Open failed.
struct OpenFailure {
  int error = 0;       // the system's errno; EBUSY when someone else holds the port
  std::string holder;  // who holds it, where known: "held by process 1234 \"cat\""
};

class SerialPort {
 public:
  // Opens the terminal at `path` (a link is followed to the device) read-
  // write, not as controlling terminal and without waiting for carrier.
  // `exclusive` holds it against every other user the system shows us:
  //  - flock, so another exclusive opener fails whoever it is;
  //  - the UUCP lock file of the device in `lockDirectory` (lock_file.h),
  //    honoured when live, taken while the port is open;
  //  - another process with the device open (port_holders.h) refuses it;
  //  - TIOCEXCL, so a later plain open fails except with administrative
  //    rights.
  // The line is made raw at once (see RawLine), rate and framing kept.
  // nullptr, with nothing left open or locked and the line untouched, when
  // the path cannot be opened, is no terminal, cannot be set up or is held
  // by someone else; *failure then says why.
  static std::unique_ptr<SerialPort> Open(const char* path, bool exclusive,
                                          const std::string& lockDirectory,
                                          OpenFailure* failure);

  ~SerialPort();  // drops exclusivity and the lock file, closes the device
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // See GetCommState / SetCommState in serial.h. SetState restores the line
  // and the modem lines when a step after changing them fails.
  bool GetState(DCB* dcb) const;
  bool SetState(const DCB& dcb);

  COMMTIMEOUTS Timeouts() const { return timeouts_; }
  // Fails for interval, multiplier and constant all MAXDWORD, a combination
  // that has no meaning.
  bool SetTimeouts(const COMMTIMEOUTS& timeouts);

  // Fails for flags outside the PURGE_ values.
  bool Purge(DWORD flags);

  // Reads up to `count` bytes into `buffer` by the rules of read_deadline.h.
  // Returns true with the count in *got; bytes that came before the device
  // failed or hung up are delivered with true at once, and the failure is
  // left to the next read. A read that fails before any byte came returns
  // false with *got = 0 only when its time-outs have run out, as on a
  // silent line (at once when it has none).
  bool Read(unsigned char* buffer, DWORD count, DWORD* got);

 private:
  explicit SerialPort(int fd) : fd_(fd) {}

  bool DriveModemLines(const DCB& dcb);

  int fd_;
  bool exclusive_ = false;
  std::optional<LockFile> lock_;
  DCB dcb_{};
  COMMTIMEOUTS timeouts_{};
};

}  // namespace polvane::serial

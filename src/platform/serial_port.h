// The object behind a serial HANDLE: the open terminal device, the last
// line description applied to it (for the fields termios cannot hold) and
// the read time-outs. Every call either does all it says or fails and
// changes nothing, as the serial calls of serial.h promise.
#pragma once

#include <memory>

#include "serial.h"

namespace polvane::serial {

class SerialPort {
 public:
  // Opens the terminal at `path` read-write, not as controlling terminal and
  // without waiting for carrier. `exclusive` locks it with flock, so another
  // exclusive opener fails whoever it is, and with TIOCEXCL, so any other
  // open fails except one with administrative rights. The line is made raw
  // at once (see RawLine), rate and framing kept. nullptr, with nothing
  // left open, when the path cannot be opened, is no terminal, cannot be
  // set up or is held by someone else.
  static std::unique_ptr<SerialPort> Open(const char* path, bool exclusive);

  ~SerialPort();  // drops exclusivity and closes the device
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
  // failed or hung up are delivered with true, and the failure is left to
  // the next read, which returns false with *got = 0.
  bool Read(unsigned char* buffer, DWORD count, DWORD* got);

 private:
  SerialPort(int fd, bool exclusive) : fd_(fd), exclusive_(exclusive) {}

  bool DriveModemLines(const DCB& dcb);

  int fd_;
  bool exclusive_;
  DCB dcb_{};
  COMMTIMEOUTS timeouts_{};
};

}  // namespace polvane::serial

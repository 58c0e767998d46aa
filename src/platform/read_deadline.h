// The read time-out rules of COMMTIMEOUTS as plain arithmetic on the
// monotonic clock, apart from any device so they can be reasoned about (and
// tested) on their own.
//
//  - Interval MAXDWORD, both totals 0: take what is there, do not wait.
//  - Interval and multiplier MAXDWORD, 0 < constant < MAXDWORD: take what is
//    there; if nothing is, wait up to `constant` for the first bytes and
//    return with them.
//  - Otherwise the total time-out, multiplier x count + constant, runs from
//    the start of the read (0 and 0: no total limit), and the interval
//    time-out, unless 0, runs afresh from each arrival of bytes; the first
//    to expire ends the read. All zero waits for the full count.
// A total beyond a century is taken as no limit: it cannot expire in the
// life of the program, and the clock could not represent it.
#pragma once

#include <chrono>
#include <optional>

#include "serial.h"

namespace polvane::serial {

class ReadDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  ReadDeadline(const COMMTIMEOUTS& timeouts, DWORD count, Clock::time_point start);

  // Records that bytes arrived at `now`; restarts the interval time-out.
  void BytesArrived(Clock::time_point now);

  // True when the read ends as soon as any bytes have come.
  bool EndsWithFirstBytes() const { return endsWithFirstBytes_; }

  // How long the read may still wait at `now`, rounded up to whole
  // milliseconds so that waiting that long reaches the deadline: nullopt
  // when nothing limits the wait, zero when a time-out has expired.
  std::optional<std::chrono::milliseconds> Remaining(Clock::time_point now) const;

 private:
  std::optional<Clock::time_point> total_;
  std::optional<Clock::duration> interval_;
  std::optional<Clock::time_point> intervalEnd_;
  bool endsWithFirstBytes_ = false;
};

}  // namespace polvane::serial

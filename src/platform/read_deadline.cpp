/*
 * Turns a set of time-outs into at most two points in time, the end of the whole read and the end
 * of the current interval, and reports the time left until the earlier one. The constructor picks
 * the rule; each arrival of bytes then moves only the interval's end.
 */
#include "read_deadline.h"

#include <algorithm>
#include <cstdint>

namespace polvane::serial {
namespace {

using std::chrono::milliseconds;

constexpr std::uint64_t kNoLimitBeyondMs = 100ull * 366 * 24 * 60 * 60 * 1000;

}  // namespace

ReadDeadline::ReadDeadline(const COMMTIMEOUTS& timeouts, DWORD count, Clock::time_point start) {
  const DWORD interval = timeouts.ReadIntervalTimeout;
  const DWORD multiplier = timeouts.ReadTotalTimeoutMultiplier;
  const DWORD constant = timeouts.ReadTotalTimeoutConstant;

  if (interval == MAXDWORD && multiplier == 0 && constant == 0) {
    total_ = start;
    endsWithFirstBytes_ = true;
    return;
  }
  if (interval == MAXDWORD && multiplier == MAXDWORD && constant > 0 && constant < MAXDWORD) {
    total_ = start + milliseconds(constant);
    endsWithFirstBytes_ = true;
    return;
  }
  // 64 bits hold MAXDWORD x MAXDWORD + MAXDWORD without wrapping.
  const std::uint64_t totalMs = std::uint64_t{multiplier} * count + constant;
  // For example multiplier 10, count 20 and constant 50 end the read 250 ms after `start`.
  if (totalMs != 0 && totalMs <= kNoLimitBeyondMs) {
    total_ = start + milliseconds(static_cast<milliseconds::rep>(totalMs));
  }
  if (interval != 0) interval_ = milliseconds(interval);
}

void ReadDeadline::BytesArrived(Clock::time_point now) {
  // Until the first call no interval end exists, so the interval cannot cut short the wait for the
  // first bytes.
  if (interval_) intervalEnd_ = now + *interval_;
}

std::optional<milliseconds> ReadDeadline::Remaining(Clock::time_point now) const {
  std::optional<Clock::time_point> end = total_;
  if (intervalEnd_) end = end ? std::min(*end, *intervalEnd_) : *intervalEnd_;
  if (!end) return std::nullopt;
  if (*end <= now) return milliseconds(0);
  // Rounding down would turn 0.3 ms left into 0, which means expired.
  return std::chrono::ceil<milliseconds>(*end - now);
}

}  // namespace polvane::serial

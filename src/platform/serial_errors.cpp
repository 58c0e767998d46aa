#include "serial_errors.h"

#include <cerrno>

namespace polvane::serial {
namespace {

struct Entry {
  int error;
  ErrnoMeaning meaning;
};

// EWOULDBLOCK equals EAGAIN on Linux, so one row serves both. EINVAL is
// what some serial drivers answer for modem-line requests they cannot do;
// callers only treat kUnsupported as harmless where such a request was made.
constexpr Entry kTable[] = {
    {EINTR, ErrnoMeaning::kRetry},        {EAGAIN, ErrnoMeaning::kNoData},
    {ENOTTY, ErrnoMeaning::kUnsupported}, {EINVAL, ErrnoMeaning::kUnsupported},
    {EIO, ErrnoMeaning::kDeviceGone},     {ENXIO, ErrnoMeaning::kDeviceGone},
    {ENODEV, ErrnoMeaning::kDeviceGone},
};

}  // namespace

ErrnoMeaning MeaningOf(int error) {
  for (const Entry& entry : kTable) {
    if (entry.error == error) return entry.meaning;
  }
  return ErrnoMeaning::kFailed;
}

}  // namespace polvane::serial

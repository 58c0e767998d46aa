// What a failed system call on a serial port means for the caller. Every
// call of the serial module classifies errno through this one table, so a
// given error is treated alike wherever it turns up.
#pragma once

#include "retry_interrupted.h"

namespace polvane::serial {

enum class ErrnoMeaning {
  kRetry,        // interrupted by a signal: make the same call again
  kNoData,       // nothing to read just now
  kUnsupported,  // the device lacks the feature (modem lines on a pty)
  kDeviceGone,   // unplugged or hung up: nothing more will come
  kFailed,       // anything else
};

// Never fails; an errno the table does not list is kFailed.
ErrnoMeaning MeaningOf(int error);

using polvane::RetryInterrupted;

}  // namespace polvane::serial

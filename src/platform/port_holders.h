// Which other process has a device open, as far as /proc lets us see: a
// plain reader (`cat /dev/ttyUSB0`) takes no lock of any kind, and
// TIOCEXCL stops nobody with administrative rights, so looking is the only
// way to notice it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace polvane::serial {

// The id of a process other than this one that has a descriptor open on
// the character device `device` (an st_rdev); nullopt when none is seen.
// Not seen: processes whose descriptors we may not read (another user's,
// unless we are privileged), and everything when /proc is not mounted.
// Descriptors of this process are not looked at: keeping a port to one
// handle in this process is flock's job. Never fails; changes nothing.
std::optional<pid_t> OtherProcessHolding(dev_t device);

// "process 1234 \"cat\"", or "process 1234" when its name cannot be read.
std::string DescribeProcess(pid_t pid);

}  // namespace polvane::serial

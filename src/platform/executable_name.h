// The name of the program's own executable file, as Windows gives a
// program its module name: whatever name or link it was started by, the
// file that runs decides.
#pragma once

#include <string>

namespace polvane {

// The base name of the executable file this process runs (from
// /proc/self/exe; an executable replaced on disk while running keeps its
// name). When the system cannot say, the base name of `fallback` (the name
// the program was started by; nullptr gives "").
std::string ExecutableName(const char* fallback);

}  // namespace polvane

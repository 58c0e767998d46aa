// CreateFileA with the directory of the UUCP lock files as a parameter:
// the program uses the system's (kSystemLockDirectory), tests their own.
#pragma once

#include <string>

#include "serial.h"

namespace polvane::serial {

// Opens a port as CreateFileA does (serial.h), taking and honouring lock
// files in `lockDirectory`. A failure writes one line on standard error:
// the port, its device and the system's reason, and who holds the port
// where that is known ("Polvane: COM1 (/dev/ttyUSB0): Device or resource
// busy (held by process 1234 \"cat\")"); a name the program has no port for
// says so ("Polvane: port \"COM3\": No such device"). Returns
// INVALID_HANDLE_VALUE on failure.
HANDLE OpenPort(const char* name, DWORD access, DWORD shareMode, DWORD creation,
                const std::string& lockDirectory);

}  // namespace polvane::serial

// The Windows-shaped serial calls over SerialPort. A HANDLE is a pointer to
// the SerialPort that CreateFileA made; these functions only check the
// arguments, find the port and translate the results.
#include "serial.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "diagnostics.h"
#include "lock_file.h"
#include "serial_open.h"
#include "serial_port.h"

using polvane::ReportFailure;
using polvane::serial::OpenFailure;
using polvane::serial::SerialPort;

namespace {

// The device behind a port name; nullptr for a name the program has no
// port for.
const char* DevicePath(const char* name) {
  if (name == nullptr) return nullptr;
  const char* variable = nullptr;
  const char* fallback = nullptr;
  if (std::strcmp(name, "COM1") == 0) {
    variable = "POLVANE_COM1";
    fallback = "/dev/ttyS0";
  } else if (std::strcmp(name, "COM2") == 0) {
    variable = "POLVANE_COM2";
    fallback = "/dev/ttyS1";
  } else {
    return nullptr;
  }
  const char* configured = std::getenv(variable);
  return configured != nullptr && configured[0] != '\0' ? configured : fallback;
}

SerialPort* PortOf(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return static_cast<SerialPort*>(handle);
}

}  // namespace

HANDLE polvane::serial::OpenPort(const char* name, DWORD access, DWORD shareMode,
                                 DWORD creation, const std::string& lockDirectory) {
  const char* path = DevicePath(name);
  if (path == nullptr) {
    // An empty name comes from a port index the program has no port for;
    // "Error opening " alone does not tell the user that.
    ReportFailure(std::string("port \"") + (name != nullptr ? name : "") + '"', ENODEV);
    return INVALID_HANDLE_VALUE;
  }
  const std::string subject = std::string(name) + " (" + path + ")";
  if (access != (GENERIC_READ | GENERIC_WRITE) || creation != OPEN_EXISTING) {
    ReportFailure(subject, EINVAL);
    return INVALID_HANDLE_VALUE;
  }
  OpenFailure failure;
  std::unique_ptr<SerialPort> port = SerialPort::Open(path, shareMode == 0, lockDirectory, &failure);
  if (!port) {
    ReportFailure(subject, failure.error, failure.holder);
    return INVALID_HANDLE_VALUE;
  }
  return port.release();
}

HANDLE CreateFileA(const char* name, DWORD access, DWORD shareMode, void* /*security*/,
                   DWORD creation, DWORD /*flags*/, HANDLE /*templateFile*/) {
  return polvane::serial::OpenPort(name, access, shareMode, creation,
                                   polvane::serial::kSystemLockDirectory);
}

BOOL GetCommState(HANDLE handle, DCB* dcb) {
  SerialPort* port = PortOf(handle);
  return port != nullptr && dcb != nullptr && port->GetState(dcb) ? TRUE : FALSE;
}

BOOL SetCommState(HANDLE handle, const DCB* dcb) {
  SerialPort* port = PortOf(handle);
  return port != nullptr && dcb != nullptr && port->SetState(*dcb) ? TRUE : FALSE;
}

BOOL SetupComm(HANDLE handle, DWORD /*inQueue*/, DWORD /*outQueue*/) {
  return PortOf(handle) != nullptr ? TRUE : FALSE;
}

BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
  SerialPort* port = PortOf(handle);
  if (port == nullptr || timeouts == nullptr) return FALSE;
  *timeouts = port->Timeouts();
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts) {
  SerialPort* port = PortOf(handle);
  return port != nullptr && timeouts != nullptr && port->SetTimeouts(*timeouts) ? TRUE : FALSE;
}

BOOL PurgeComm(HANDLE handle, DWORD flags) {
  SerialPort* port = PortOf(handle);
  return port != nullptr && port->Purge(flags) ? TRUE : FALSE;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead, void* /*overlapped*/) {
  if (bytesRead == nullptr) return FALSE;
  *bytesRead = 0;
  SerialPort* port = PortOf(handle);
  if (port == nullptr || (buffer == nullptr && count > 0)) return FALSE;
  return port->Read(static_cast<unsigned char*>(buffer), count, bytesRead) ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE handle) {
  SerialPort* port = PortOf(handle);
  if (port == nullptr) return FALSE;
  delete port;
  return TRUE;
}

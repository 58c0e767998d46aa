// Serial communications over termios, in the shape of the Windows
// communications calls the program is written against.
//
// Contract common to every call below: a call that fails returns 0 (FALSE)
// and leaves the port and the caller's records unchanged, except ReadFile,
// which always stores the count of bytes delivered (0 on failure).
// INVALID_HANDLE_VALUE and nullptr are invalid handles; any other handle must
// come from CreateFileA and not yet have been passed to CloseHandle.
#pragma once

#include "win_types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD OPEN_EXISTING = 3;

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;

inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;

inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_TOGGLE = 3;

inline constexpr DWORD PURGE_TXABORT = 0x0001;
inline constexpr DWORD PURGE_RXABORT = 0x0002;
inline constexpr DWORD PURGE_TXCLEAR = 0x0004;
inline constexpr DWORD PURGE_RXCLEAR = 0x0008;

// Line state. The flag bit-fields occupy one 32-bit word, least significant
// bit first: fBinary bit 0, fParity 1, fOutxCtsFlow 2, fOutxDsrFlow 3,
// fDtrControl 4-5, fDsrSensitivity 6, fTXContinueOnXoff 7, fOutX 8, fInX 9,
// fErrorChar 10, fNull 11, fRtsControl 12-13, fAbortOnError 14.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};

// All values in milliseconds.
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};

// Opens "COM1" or "COM2" (exactly so spelt). The device path is taken from
// the environment variable POLVANE_COM1 / POLVANE_COM2 when set and not
// empty, else /dev/ttyS0 / /dev/ttyS1; it must be a terminal, and a link
// is followed to it. The port is opened read-write, not as controlling
// terminal, without waiting for carrier. The terminal's interactive
// processing (echo, line editing, XON/XOFF) is switched off at once, as a
// freshly opened port has none; rate and framing stay as they were.
// Share mode 0 holds the port exclusively, and fails, leaving the line as
// it was, when anyone else the system shows us holds it: another handle or
// program that locked it (flock), a live UUCP lock file
// /run/lock/LCK..<device> (a stale one is cleared; ours is kept until
// CloseHandle), or another process with the device open. Any other share
// mode takes no lock. `access` must be GENERIC_READ | GENERIC_WRITE and
// `creation` OPEN_EXISTING; `security`, `flags` and `templateFile` are
// ignored. Any other name, an empty one included, fails. Returns
// INVALID_HANDLE_VALUE on failure, after writing one line on standard
// error that names the port, its device and the reason (serial_open.h).
HANDLE CreateFileA(const char* name, DWORD access, DWORD shareMode, void* security,
                   DWORD creation, DWORD flags, HANDLE templateFile);

// Fills *dcb from the device: rate, byte size, parity, stop bits, RTS/CTS
// flow control (as fRtsControl = RTS_CONTROL_HANDSHAKE), XON/XOFF flow
// control and characters, and the DTR line where the device has modem
// lines; DCBlength is sizeof(DCB) and fBinary 1. Fields termios cannot hold
// keep what the last SetCommState on this handle gave them (zero before
// any), so that applying what this returns changes nothing. fOutxCtsFlow
// is one of them while the line has RTS/CTS flow control, and 0 without:
// termios has one flag for both directions, so a state read from a line
// with RTS/CTS, applied with fRtsControl switched off, has none.
BOOL GetCommState(HANDLE port, DCB* dcb);

// Applies *dcb: a raw line delivering every byte unchanged, 5-8 data bits,
// parity (mark and space included), 1 or 2 stop bits (1.5 is taken as 2
// with 5 data bits only), the standard termios rates 50-4000000,
// RTS_CONTROL_HANDSHAKE or fOutxCtsFlow as RTS/CTS flow control, fOutX and
// fInX as XON/XOFF, DTR and RTS enabled or disabled where the device has
// modem lines. Fails, changing nothing, for a rate termios has no constant
// for, other values it cannot do, and a rate, framing or XON/XOFF the
// device did not take as asked (a pseudo-terminal, for one, only carries 8
// data bits without parity). RTS/CTS flow control the device cannot do
// (its driver drops it) is no failure, as modem lines a device lacks are
// none: the line then runs without. A DTR handshake and an RTS toggle
// leave those lines as they are.
BOOL SetCommState(HANDLE port, const DCB* dcb);

// Accepted and ignored: the kernel sizes its own queues.
BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);

// Stored with the handle for ReadFile; zero on a new handle. SetCommTimeouts
// fails for interval, multiplier and constant all MAXDWORD.
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);

// PURGE_RXCLEAR discards received, unread input; PURGE_TXCLEAR discards
// output not yet sent. The abort flags are accepted (nothing runs in the
// background to abort). Other flag bits fail.
BOOL PurgeComm(HANDLE port, DWORD flags);

// Reads up to `count` bytes with the read time-outs of COMMTIMEOUTS:
// the total time-out (multiplier x count + constant) runs from the call, the
// interval time-out between two bytes from the first byte on; either expiring
// returns what has come. Interval MAXDWORD with both totals 0 returns at once
// with what is there; interval and multiplier MAXDWORD with a constant
// between returns what is there, or else waits up to the constant for the
// first bytes and returns with them. All zero waits for `count` bytes.
// Returns TRUE with the count in *bytesRead, or FALSE with *bytesRead = 0
// when the device failed or hung up (a pulled adapter, the other side of a
// pseudo-terminal closed); the failure is reported once the read's
// time-outs have run out, as a silent line would end the read (at once
// with no time-outs at all), so that reading a dead port costs no more
// than reading a silent one. Bytes that came in the same call before such
// a failure are returned with TRUE at once; the next call reports the
// failure. The
// read is always synchronous: `overlapped` is ignored. Fails without a
// `bytesRead`, or without a `buffer` for a non-zero count.
BOOL ReadFile(HANDLE port, void* buffer, DWORD count, DWORD* bytesRead, void* overlapped);

// Releases the port and its locks, the lock file included.
BOOL CloseHandle(HANDLE port);

// Translation between the DCB line description and termios, with no device
// involved: what SetCommState asks of the kernel, and what GetCommState can
// learn back from it.
#pragma once

#include <termios.h>

#include <optional>

#include "serial.h"

namespace polvane::serial {

// The termios constant for a standard rate in bits per second (50 up to
// 4000000); nullopt for a rate termios has no constant for.
std::optional<speed_t> SpeedOfRate(DWORD rate);

// The rate of a termios speed constant; 0 for one not in the table (B0, or
// a custom rate set by another program).
DWORD RateOfSpeed(speed_t speed);

// `current` with the terminal's interactive processing taken away: raw
// (every byte passes unchanged, no echo, no signals, no output processing,
// no XON/XOFF flow control), reads that never wait inside the kernel (VMIN
// 0, VTIME 0), receiver on, modem status ignored for opening. Rate and
// framing are kept. This is how a port looks to the program before its
// first SetCommState; the kernel's defaults are made for a typist.
termios RawLine(const termios& current);

// RawLine(current) set to the line `dcb` describes: rate, data bits,
// parity, stop bits, RTS/CTS and XON/XOFF flow control and their
// characters. nullopt, when `dcb` asks for what termios cannot do: a rate
// without a constant, data bits outside 5-8, an unknown parity, stop bits
// other than 1 or 2 (1.5 is taken as 2 with 5 data bits only), or XON/XOFF
// flow control with equal XON and XOFF characters.
std::optional<termios> TermiosForLine(const termios& current, const DCB& dcb);

// Overwrites the fields of *dcb that termios holds: DCBlength, BaudRate,
// fBinary (always 1), ByteSize, Parity, StopBits (ONE5STOPBITS stays when
// *dcb had it and the line has 5 data bits and CSTOPB), fOutX, fInX,
// XonChar, XoffChar, and RTS/CTS: with CRTSCTS fRtsControl becomes
// RTS_CONTROL_HANDSHAKE unless *dcb has fOutxCtsFlow (which then accounts
// for the flag), and fOutxCtsFlow stays; without CRTSCTS fOutxCtsFlow
// becomes 0 and a handshake fRtsControl RTS_CONTROL_ENABLE. So
// TermiosForLine of the result gives the line back, and a result with
// fRtsControl switched off gives a line without CRTSCTS.
// Every other field is left as it is.
void ReadLine(const termios& line, DCB* dcb);

// True when `actual` (read back from the device) carries every setting of
// `wanted` that TermiosForLine governs: the kernel accepts a tcsetattr that
// changed only some of them, and drivers silently drop what they cannot do.
// One exception: RTS/CTS flow control the device dropped (a driver without
// those lines clears CRTSCTS) counts as taken; added, it does not.
bool LineTook(const termios& wanted, const termios& actual);

}  // namespace polvane::serial

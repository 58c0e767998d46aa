#include "serial_termios.h"

namespace polvane::serial {
namespace {

struct RateEntry {
  DWORD rate;
  speed_t speed;
};

constexpr RateEntry kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

constexpr tcflag_t kFramingFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kFlowInputFlags = IXON | IXOFF;

std::optional<tcflag_t> SizeFlag(BYTE byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return std::nullopt;
  }
}

std::optional<tcflag_t> ParityFlags(BYTE parity) {
  switch (parity) {
    case NOPARITY: return 0;
    case ODDPARITY: return PARENB | PARODD;
    case EVENPARITY: return PARENB;
    case MARKPARITY: return PARENB | CMSPAR | PARODD;
    case SPACEPARITY: return PARENB | CMSPAR;
    default: return std::nullopt;
  }
}

std::optional<tcflag_t> StopFlags(BYTE stopBits, BYTE byteSize) {
  if (stopBits == ONESTOPBIT) return 0;
  if (stopBits == TWOSTOPBITS) return CSTOPB;
  // With 5 data bits a UART sends 1.5 stop bits where 2 are asked for.
  if (stopBits == ONE5STOPBITS && byteSize == 5) return CSTOPB;
  return std::nullopt;
}

BYTE ByteSizeOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

BYTE ParityOf(tcflag_t cflag) {
  if ((cflag & PARENB) == 0) return NOPARITY;
  if ((cflag & CMSPAR) != 0) return (cflag & PARODD) != 0 ? MARKPARITY : SPACEPARITY;
  return (cflag & PARODD) != 0 ? ODDPARITY : EVENPARITY;
}

}  // namespace

std::optional<speed_t> SpeedOfRate(DWORD rate) {
  for (const RateEntry& entry : kRates) {
    if (entry.rate == rate) return entry.speed;
  }
  return std::nullopt;
}

DWORD RateOfSpeed(speed_t speed) {
  for (const RateEntry& entry : kRates) {
    if (entry.speed == speed) return entry.rate;
  }
  return 0;
}

termios RawLine(const termios& current) {
  termios line = current;
  line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | INPCK | IXANY |
                    IUCLC | IMAXBEL | kFlowInputFlags);
  line.c_oflag &= ~OPOST;
  line.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  line.c_cflag |= CREAD | CLOCAL;
  // The port reads through poll(), so the kernel must never hold a read back.
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  return line;
}

std::optional<termios> TermiosForLine(const termios& current, const DCB& dcb) {
  const std::optional<speed_t> speed = SpeedOfRate(dcb.BaudRate);
  const std::optional<tcflag_t> size = SizeFlag(dcb.ByteSize);
  const std::optional<tcflag_t> parity = ParityFlags(dcb.Parity);
  const std::optional<tcflag_t> stop = StopFlags(dcb.StopBits, dcb.ByteSize);
  if (!speed || !size || !parity || !stop) return std::nullopt;
  if ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar) return std::nullopt;

  termios line = RawLine(current);
  if (dcb.fOutX) line.c_iflag |= IXON;
  if (dcb.fInX) line.c_iflag |= IXOFF;
  line.c_cflag &= ~kFramingFlags;
  line.c_cflag |= *size | *parity | *stop;
  if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fOutxCtsFlow) line.c_cflag |= CRTSCTS;
  line.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  line.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  cfsetispeed(&line, *speed);
  cfsetospeed(&line, *speed);
  return line;
}

void ReadLine(const termios& line, DCB* dcb) {
  speed_t speed = cfgetispeed(&line);
  // An input speed of B0 means "as the output speed".
  if (speed == B0) speed = cfgetospeed(&line);
  const bool hadOne5 = dcb->StopBits == ONE5STOPBITS;

  dcb->DCBlength = sizeof(DCB);
  dcb->BaudRate = RateOfSpeed(speed);
  dcb->fBinary = 1;
  dcb->ByteSize = ByteSizeOf(line.c_cflag);
  dcb->Parity = ParityOf(line.c_cflag);
  if ((line.c_cflag & CSTOPB) == 0) {
    dcb->StopBits = ONESTOPBIT;
  } else {
    dcb->StopBits = hadOne5 && dcb->ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  }
  // termios has one flag, CRTSCTS, for both directions of RTS/CTS. It is
  // reported as the RTS handshake alone, so that a caller who switches the
  // handshake off switches the flag off; fOutxCtsFlow only says what the
  // caller asked for, where that is what set the flag.
  if ((line.c_cflag & CRTSCTS) != 0) {
    if (!dcb->fOutxCtsFlow) dcb->fRtsControl = RTS_CONTROL_HANDSHAKE;
  } else {
    dcb->fOutxCtsFlow = 0;
    if (dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) dcb->fRtsControl = RTS_CONTROL_ENABLE;
  }
  dcb->fOutX = (line.c_iflag & IXON) != 0;
  dcb->fInX = (line.c_iflag & IXOFF) != 0;
  dcb->XonChar = static_cast<char>(line.c_cc[VSTART]);
  dcb->XoffChar = static_cast<char>(line.c_cc[VSTOP]);
}

bool LineTook(const termios& wanted, const termios& actual) {
  // A driver for a device without RTS/CTS lines clears CRTSCTS: like modem
  // lines a pseudo-terminal lacks, that is nothing to drive, not a failure.
  // Flow control the device added on its own would hold the line back.
  constexpr tcflag_t kFraming = kFramingFlags & ~CRTSCTS;
  const bool flowAdded = (actual.c_cflag & CRTSCTS) != 0 && (wanted.c_cflag & CRTSCTS) == 0;
  return cfgetispeed(&wanted) == cfgetispeed(&actual) &&
         cfgetospeed(&wanted) == cfgetospeed(&actual) &&
         (wanted.c_cflag & kFraming) == (actual.c_cflag & kFraming) && !flowAdded &&
         (wanted.c_iflag & kFlowInputFlags) == (actual.c_iflag & kFlowInputFlags);
}

}  // namespace polvane::serial

/*
 * Tests a Win32-style serial API on POSIX terminals at three levels: read time-out arithmetic on
 * made-up clock values, DCB-to-termios translation on plain structs, and the calls themselves on a
 * pseudo-terminal pair. For the last level a PtyPair is opened, its slave path goes into the
 * POLVANE_COM1 environment variable, and only then does CreateFileA open "COM1", so that order
 * matters. A test then works both ends: Win32 calls on the handle, and Send, PortLine or
 * CloseMaster on the pair. The variable is process-wide state, so a test that opens COM1 sets it
 * again first. Whole structs are compared as text through the Describe overloads, which makes a
 * mismatch readable.
 */
#include "serial.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pty_pair.h"
#include "read_deadline.h"
#include "serial_termios.h"
#include "stderr_capture.h"
#include "unprivileged.h"

namespace {

using namespace std::chrono_literals;
using polvane::serial::ReadDeadline;
using polvane::test::PtyPair;
using Clock = std::chrono::steady_clock;

// Doubles as the equality test for DCBs: two of them count as equal when their texts match. A
// field missing from this list escapes those comparisons, so a new DCB field that matters has to
// be added here.
std::string Describe(const DCB& d) {
  std::ostringstream out;
  // int{} makes the byte-sized members print as numbers. Streamed as they are, they would come out
  // as characters: a ByteSize of 8 as a backspace, XonChar 0x11 as a control code.
  out << "rate " << d.BaudRate << " bits " << int{d.ByteSize} << " parity " << int{d.Parity}
      << " stop " << int{d.StopBits} << " cts " << d.fOutxCtsFlow << " rts " << d.fRtsControl
      << " dtr " << d.fDtrControl << " outx " << d.fOutX << " inx " << d.fInX << " xon "
      << int{d.XonChar} << " xoff " << int{d.XoffChar} << " len " << d.DCBlength << " binary "
      << d.fBinary << " parity-check " << d.fParity << " dsr " << d.fOutxDsrFlow << " eof "
      << int{d.EofChar} << " err " << int{d.ErrorChar} << " evt " << int{d.EvtChar} << " xonlim "
      << d.XonLim << " xofflim " << d.XoffLim;
  return out.str();
}

// Leaves out c_cc, so comparing two lines through this text does not notice a changed VMIN, VTIME,
// VSTART or VSTOP. Tests that care about those check them directly.
std::string Describe(const termios& t) {
  std::ostringstream out;
  // std::oct stays in force for the whole stream, so the two speeds print in octal as well; they
  // are speed_t codes, not necessarily the rate in baud.
  out << std::oct << "i " << t.c_iflag << " o " << t.c_oflag << " c " << t.c_cflag << " l "
      << t.c_lflag << " ispeed " << cfgetispeed(&t) << " ospeed " << cfgetospeed(&t);
  return out.str();
}

// Builds on a zeroed DCB, so flow control is off and RTS and DTR are disabled unless the caller
// changes them. The XON and XOFF characters are filled in even so, and they differ, because a line
// with fOutX set and two equal characters is refused.
DCB Line(DWORD rate, BYTE bits, BYTE parity, BYTE stop) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = rate;
  dcb.fBinary = 1;
  dcb.ByteSize = bits;
  dcb.Parity = parity;
  dcb.StopBits = stop;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

// Asks for the one combination the port accepts: read and write access with OPEN_EXISTING. The
// tests count on the device path being looked up at each open, since they point the variable at a
// new pair between opens.
HANDLE OpenCom1() {
  return CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// COM1 on a new pseudo-terminal pair, at 57600 8N1 with `timeouts`.
void OpenLineOnNewPty(PtyPair& pty, const COMMTIMEOUTS& timeouts, HANDLE* port) {
  // The ASSERT macros need a void function, hence the out parameter for the handle. A failure here
  // returns only from this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
  // well.
  ASSERT_TRUE(pty.Open());
  ASSERT_EQ(setenv("POLVANE_COM1", pty.SlavePath().c_str(), 1), 0);
  *port = OpenCom1();
  ASSERT_NE(*port, INVALID_HANDLE_VALUE);
  DCB dcb = Line(57600, 8, NOPARITY, ONESTOPBIT);
  ASSERT_TRUE(SetCommState(*port, &dcb));
  ASSERT_TRUE(SetCommTimeouts(*port, &timeouts));
}

// ---------------------------------------------------------------------------
// Time-out arithmetic, without a device.

struct DeadlineCase {
  const char* what;
  COMMTIMEOUTS timeouts;
  // Bytes asked for, which the total multiplier is applied to.
  DWORD count;
  std::optional<Clock::duration> bytesAt;  // since the start of the read
  Clock::duration now;                     // since the start of the read
  std::optional<std::chrono::milliseconds> remaining;
  bool endsWithFirstBytes;
};

// Feeds ReadDeadline invented time points instead of sleeping, so the expected remainders can be
// compared exactly.
TEST(ReadDeadlineTest, FollowsTheCommTimeoutsRules) {
  // Some rows worked out. Total: 10 x 10 + 100 = 200 ms, so 150 ms remain at 50 ms. Rounding: 0.5
  // ms left of 10 ms counts as 1 ms, since 0 would mean expired too early. Wrapping: 2 x
  // 4294967295 = 8589934590 ms, which 32 bits would cut to 4294967294. Earlier limit: at 20 ms the
  // total of 40 ms leaves 20 ms and the interval, due at 10 + 50 = 60 ms, leaves 40 ms, so 20 ms
  // wins.
  const DeadlineCase cases[] = {
      {"all zero waits without limit", {0, 0, 0, 0, 0}, 10, {}, 5s, std::nullopt, false},
      {"total is multiplier x count + constant", {0, 10, 100, 0, 0}, 10, {}, 50ms, 150ms, false},
      {"total expired", {0, 10, 100, 0, 0}, 10, {}, 250ms, 0ms, false},
      {"partial milliseconds round up", {0, 0, 10, 0, 0}, 1, {}, 9500us, 1ms, false},
      {"large totals do not wrap", {0, MAXDWORD, 0, 0, 0}, 2, {}, 0ms,
       std::chrono::milliseconds(2ll * MAXDWORD), false},
      {"interval waits for the first byte", {50, 0, 0, 0, 0}, 10, {}, 1s, std::nullopt, false},
      {"interval runs from the last bytes", {50, 0, 0, 0, 0}, 10, 10ms, 30ms, 30ms, false},
      {"interval expired", {50, 0, 0, 0, 0}, 10, 10ms, 70ms, 0ms, false},
      {"the earlier of total and interval", {50, 0, 40, 0, 0}, 10, 10ms, 20ms, 20ms, false},
      {"interval MAXDWORD alone does not wait", {MAXDWORD, 0, 0, 0, 0}, 10, {}, 0ms, 0ms, true},
      {"first bytes wait up to the constant", {MAXDWORD, MAXDWORD, 250, 0, 0}, 10, {}, 0ms, 250ms,
       true},
      {"interval MAXDWORD with a total is a long interval", {MAXDWORD, 0, 100, 0, 0}, 10, 10ms,
       50ms, 50ms, false},
  };
  for (const DeadlineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A start far from the clock's zero: code that mixed up elapsed time and absolute time would
    // be off by an hour.
    const Clock::time_point start{1h};
    ReadDeadline deadline(c.timeouts, c.count, start);
    // Without this call the interval has not started, which is why the 50 ms interval still
    // reports no limit after a full second.
    if (c.bytesAt) deadline.BytesArrived(start + *c.bytesAt);
    // An empty optional means no limit and 0 ms means expired. The comparison keeps the two apart.
    EXPECT_EQ(deadline.Remaining(start + c.now), c.remaining);
    EXPECT_EQ(deadline.EndsWithFirstBytes(), c.endsWithFirstBytes);
  }
}

// ---------------------------------------------------------------------------
// DCB <-> termios translation, without a device (a pseudo-terminal cannot
// carry other byte sizes or parity).

termios CookedLine() {
  // Starts with the settings a raw line must not have, so a flag the translation forgets to clear
  // shows up. VSTART and VSTOP stay zero here, which means the values checked later can only have
  // come from the DCB.
  termios t{};
  t.c_iflag = ICRNL | IXON | ISTRIP | INLCR | IGNCR | PARMRK | INPCK;
  t.c_oflag = OPOST | ONLCR;
  // HUPCL is here to be carried over and CLOCAL is absent to be added; LineTranslatesBothWays
  // checks both.
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN | ECHOE;
  // Non-zero on both counts, because the translated line must have 0 in each.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 5;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

// The flag members are exact values under the masks named beside them: a flag not listed in a row
// must be clear in the result.
struct FramingCase {
  DCB dcb;
  speed_t speed;
  tcflag_t cflags;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS
  tcflag_t iflags;  // of IXON | IXOFF
};

// Takes the DCB by value, so the caller's copy is untouched. The RTS handshake switches on both
// the RTS and the CTS half, the full two-way meaning of CRTSCTS. When it is false, fRtsControl
// keeps the value passed in.
DCB WithFlow(DCB dcb, bool rtsHandshake, bool outX, bool inX) {
  if (rtsHandshake) dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  dcb.fOutxCtsFlow = rtsHandshake;
  dcb.fOutX = outX;
  dcb.fInX = inX;
  return dcb;
}

TEST(SerialTermiosTest, LineTranslatesBothWays) {
  // Mark and space parity both need CMSPAR, with PARODD telling them apart: set for mark, clear
  // for space. With 5 data bits, 1.5 and 2 stop bits both become CSTOPB, since termios has a
  // single flag for a longer stop.
  const FramingCase cases[] = {
      {Line(50, 8, NOPARITY, ONESTOPBIT), B50, CS8, 0},
      {Line(4800, 7, EVENPARITY, ONESTOPBIT), B4800, CS7 | PARENB, 0},
      {Line(57600, 7, ODDPARITY, TWOSTOPBITS), B57600, CS7 | PARENB | PARODD | CSTOPB, 0},
      {Line(9600, 6, MARKPARITY, ONESTOPBIT), B9600, CS6 | PARENB | PARODD | CMSPAR, 0},
      {Line(9600, 8, SPACEPARITY, ONESTOPBIT), B9600, CS8 | PARENB | CMSPAR, 0},
      {Line(300, 5, NOPARITY, ONE5STOPBITS), B300, CS5 | CSTOPB, 0},
      {Line(115200, 5, NOPARITY, TWOSTOPBITS), B115200, CS5 | CSTOPB, 0},
      {WithFlow(Line(4000000, 8, NOPARITY, ONESTOPBIT), true, false, false), B4000000,
       CS8 | CRTSCTS, 0},
      {WithFlow(Line(19200, 8, NOPARITY, ONESTOPBIT), false, true, true), B19200, CS8,
       IXON | IXOFF},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(Describe(c.dcb));
    const std::optional<termios> line = polvane::serial::TermiosForLine(CookedLine(), c.dcb);
    // Must be fatal, because the checks below dereference the optional.
    ASSERT_TRUE(line.has_value());
    // termios stores the input and output speeds separately, so setting only one of them would go
    // unnoticed without both checks.
    EXPECT_EQ(cfgetispeed(&*line), c.speed);
    EXPECT_EQ(cfgetospeed(&*line), c.speed);
    EXPECT_EQ(line->c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), c.cflags);
    EXPECT_EQ(line->c_iflag & (IXON | IXOFF), c.iflags);
    // Raw: nothing the kernel would add, drop or change on the way in or out.
    EXPECT_EQ(line->c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK), 0u);
    // With OPOST clear the kernel skips output processing as a whole, so ONLCR may stay set
    // without effect.
    EXPECT_EQ(line->c_oflag & OPOST, 0u);
    EXPECT_EQ(line->c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // CREAD turns the receiver on; CLOCAL makes the line ignore the modem's carrier signal, so a
    // device that does not drive it is still usable.
    EXPECT_EQ(line->c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
    // HUPCL has no counterpart in the DCB. Finding it still set proves that the translation edits
    // the line it is given rather than building a new one.
    EXPECT_EQ(line->c_cflag & HUPCL, tcflag_t{HUPCL});
    // With VMIN and VTIME both 0, a kernel read returns at once with whatever is there. The
    // waiting that COMMTIMEOUTS describes therefore has to happen outside that read.
    EXPECT_EQ(line->c_cc[VMIN], 0);
    EXPECT_EQ(line->c_cc[VTIME], 0);
    // Checked for each row, including those without XON/XOFF: the characters go into the line even
    // while flow control is off.
    EXPECT_EQ(line->c_cc[VSTART], 0x11);
    EXPECT_EQ(line->c_cc[VSTOP], 0x13);

    // Wipes only what ReadLine can recover from termios alone. StopBits stays, because CS5 |
    // CSTOPB stands for both 1.5 and 2 stop bits, and so do the RTS and CTS fields, which share
    // one flag; for these the earlier DCB value is the only way to tell the cases apart.
    DCB back = c.dcb;
    back.BaudRate = 0;
    back.ByteSize = back.Parity = 0;
    back.fOutX = back.fInX = 0;
    back.XonChar = back.XoffChar = 0;
    polvane::serial::ReadLine(*line, &back);
    EXPECT_EQ(Describe(back), Describe(c.dcb));
  }
}

TEST(SerialTermiosTest, RefusesWhatTermiosCannotDo) {
  // Only fOutX is on: flow control in one direction is enough to make equal XON and XOFF
  // characters a conflict.
  DCB equalFlowChars = WithFlow(Line(9600, 8, NOPARITY, ONESTOPBIT), false, true, false);
  equalFlowChars.XoffChar = equalFlowChars.XonChar;
  // Why each is refused: rate 0 would be B0, which means hang up; 12345 and 4000001 have no speed
  // constant, and the nearest one is not used instead; termios has 5 to 8 data bits; parity 5 and
  // stop value 3 lie past the last defined constants; 1.5 stop bits go only with 5 data bits.
  const DCB cases[] = {
      Line(0, 8, NOPARITY, ONESTOPBIT),       Line(12345, 8, NOPARITY, ONESTOPBIT),
      Line(4000001, 8, NOPARITY, ONESTOPBIT), Line(9600, 4, NOPARITY, ONESTOPBIT),
      Line(9600, 9, NOPARITY, ONESTOPBIT),    Line(9600, 8, 5, ONESTOPBIT),
      Line(9600, 8, NOPARITY, 3),             Line(9600, 8, NOPARITY, ONE5STOPBITS),
      equalFlowChars,
  };
  for (const DCB& dcb : cases) {
    SCOPED_TRACE(Describe(dcb));
    EXPECT_FALSE(polvane::serial::TermiosForLine(CookedLine(), dcb).has_value());
  }
}

// What a driver hands back after a set-up: RTS/CTS it cannot do is no
// failure; anything else it changed is.
TEST(SerialTermiosTest, LineTookForgivesOnlyDroppedRtsCts) {
  // Dereferenced without a check: both set-ups are plain 57600 8N1, one of them with the RTS
  // handshake, and the translation accepts them.
  const termios asked = *polvane::serial::TermiosForLine(
      CookedLine(), WithFlow(Line(57600, 8, NOPARITY, ONESTOPBIT), true, false, false));
  const termios plain =
      *polvane::serial::TermiosForLine(CookedLine(), Line(57600, 8, NOPARITY, ONESTOPBIT));
  // Makes a copy of a line as a driver might report it. B0 as `speed` means leave the rate alone.
  const auto changed = [](termios line, tcflag_t clear, tcflag_t set, speed_t speed = B0) {
    // Clearing comes before setting so that a multi-bit field can be replaced. CS7 merely ORed
    // onto CS8 would leave CS8, because on Linux the bits of CS7 are contained in those of CS8.
    line.c_cflag = (line.c_cflag & ~clear) | set;
    if (speed != B0) cfsetspeed(&line, speed);
    return line;
  };
  // The rule is one-sided: CRTSCTS asked for and missing is forgiven, CRTSCTS present without
  // being asked for is not. A forgiven drop does not excuse another change in the same line, as
  // the row with the altered rate shows.
  const struct {
    const char* what;
    termios wanted;
    termios actual;
    bool took;
  } cases[] = {
      {"as asked", asked, asked, true},
      {"RTS/CTS dropped", asked, changed(asked, CRTSCTS, 0), true},
      {"RTS/CTS dropped, rate changed too", asked, changed(asked, CRTSCTS, 0, B9600), false},
      {"RTS/CTS added", plain, changed(plain, 0, CRTSCTS), false},
      {"rate not taken", plain, changed(plain, 0, 0, B38400), false},
      {"data bits not taken", plain, changed(plain, CSIZE, CS7), false},
      {"parity added", plain, changed(plain, 0, PARENB), false},
      {"stop bits not taken", asked, changed(asked, 0, CSTOPB), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(polvane::serial::LineTook(c.wanted, c.actual), c.took);
  }
}

// ---------------------------------------------------------------------------
// The calls on a pseudo-terminal standing in for the port.

class SerialPortTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs, which is why it checks the
  // handle before closing.
  void SetUp() override {
    ASSERT_TRUE(pty_.Open());
    ASSERT_EQ(setenv("POLVANE_COM1", pty_.SlavePath().c_str(), 1), 0);
    port_ = OpenCom1();
    ASSERT_NE(port_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    if (port_ != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(port_));
    }
  }

  // 57600 8N1 raw, so what the far end sends arrives untouched.
  void MakeRaw() {
    // Edits the reported DCB instead of a fresh one, so flow control stays as the open left it,
    // which is off. With XON/XOFF on, bytes 0x11 and 0x13 would be swallowed on the way in.
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port_, &dcb));
    dcb.BaudRate = 57600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(port_, &dcb));
  }

  // Returns the bytes the read delivered and hands its result out through `ok`. The time-outs are
  // set on the handle and stay in force for later reads until replaced. It uses EXPECT because
  // ASSERT does not compile in a function that returns a value.
  std::string Read(DWORD count, const COMMTIMEOUTS& timeouts, BOOL* ok) {
    EXPECT_TRUE(SetCommTimeouts(port_, &timeouts));
    std::string buffer(count, '\0');
    // An implausible start value: a ReadFile that forgot to store its count would fail the check
    // below for the small counts used here.
    DWORD got = 12345;
    *ok = ReadFile(port_, buffer.data(), count, &got, nullptr);
    EXPECT_LE(got, count);
    // Clamped so that a wrong count fails the test without padding the string with bytes that were
    // not read.
    buffer.resize(std::min(got, count));
    return buffer;
  }

  PtyPair pty_;
  // INVALID_HANDLE_VALUE also marks that there is nothing to close. A test that closes the port
  // itself must put it back, or TearDown would close the handle a second time.
  HANDLE port_ = INVALID_HANDLE_VALUE;
};

// A terminal starts out set up for a typist, XON/XOFF included; a port
// must not, or a program that changes only the rate loses bytes 0x11, 0x13.
TEST_F(SerialPortTest, OpensWithoutTerminalProcessing) {
  // Looks at the line before any SetCommState, once from the far end and once through
  // GetCommState, since the two views must agree.
  termios line{};
  ASSERT_TRUE(pty_.PortLine(&line));
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port_, &dcb));
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fInX, 0u);
  EXPECT_EQ(dcb.fBinary, 1u);
  // The caller passed a length of 0, so the call has to fill it in.
  EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
}

// Each row is checked three ways: GetCommState returns what was set, the pseudo-terminal really
// runs with it, and applying the reported DCB again alters nothing. All rows use 8 data bits
// without parity, the only framing the device keeps.
TEST_F(SerialPortTest, AppliesLineAndReadsItBack) {
  struct Case {
    DCB dcb;
    speed_t speed;
    tcflag_t cflags;
    tcflag_t iflags;
  };
  DCB flowChars = WithFlow(Line(2400, 8, NOPARITY, ONESTOPBIT), false, true, true);
  // Characters other than the usual 0x11 and 0x13, so a hard-wired default would be caught.
  flowChars.XonChar = 'Q';
  flowChars.XoffChar = 'S';
  const Case cases[] = {
      {Line(50, 8, NOPARITY, ONESTOPBIT), B50, CS8, 0},
      {Line(9600, 8, NOPARITY, TWOSTOPBITS), B9600, CS8 | CSTOPB, 0},
      {Line(57600, 8, NOPARITY, ONESTOPBIT), B57600, CS8, 0},
      {Line(460800, 8, NOPARITY, ONESTOPBIT), B460800, CS8, 0},
      {WithFlow(Line(4000000, 8, NOPARITY, ONESTOPBIT), true, false, false), B4000000,
       CS8 | CRTSCTS, 0},
      {flowChars, B2400, CS8, IXON | IXOFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.dcb));
    DCB wanted = c.dcb;
    // termios has no field for DTR control, so this too can come back only if the handle remembers
    // it.
    wanted.fDtrControl = DTR_CONTROL_ENABLE;
    wanted.EofChar = 0x1a;  // not termios's to hold: must come back as given
    wanted.XonLim = 2048;
    ASSERT_TRUE(SetCommState(port_, &wanted));

    DCB got{};
    ASSERT_TRUE(GetCommState(port_, &got));
    EXPECT_EQ(Describe(got), Describe(wanted));

    termios line{};
    ASSERT_TRUE(pty_.PortLine(&line));
    EXPECT_EQ(cfgetispeed(&line), c.speed);
    EXPECT_EQ(cfgetospeed(&line), c.speed);
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CMSPAR | CSTOPB | CRTSCTS), c.cflags);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), c.iflags);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    // The cast puts both sides in the same unsigned type; a plain char above 0x7f could otherwise
    // compare as negative.
    EXPECT_EQ(line.c_cc[VSTART], static_cast<cc_t>(wanted.XonChar));

    // What Get reports, applied again, changes nothing.
    ASSERT_TRUE(SetCommState(port_, &got));
    DCB again{};
    ASSERT_TRUE(GetCommState(port_, &again));
    EXPECT_EQ(Describe(again), Describe(got));
  }
}

// The receiver's set-up, as it edits what GetCommState reported.
void SetUpHandshake(DCB* dcb, bool on) {
  dcb->BaudRate = 57600;
  dcb->ByteSize = 8;
  dcb->Parity = NOPARITY;
  dcb->StopBits = ONESTOPBIT;
  if (on) {
    dcb->fDtrControl = DTR_CONTROL_DISABLE;
    dcb->fRtsControl = RTS_CONTROL_HANDSHAKE;
  } else {
    // The CTS field is left as reported. If GetCommState answered an RTS handshake with
    // fOutxCtsFlow set, switching off RTS alone would still ask for CRTSCTS, and the handshake-off
    // rounds would fail.
    dcb->fRtsControl = RTS_CONTROL_DISABLE;
  }
}

// Handshake on, off, on and off again on one line, with a fresh handle for
// each set-up (a Receive after a Stop) and with one handle for all: each
// set-up leaves RTS/CTS flow control exactly as asked, whatever the line
// ran with before, and applying what Get reports afterwards changes nothing.
TEST(SerialHandshakeTest, FollowsEachSetUpInBothOrders) {
  // Each mode gets its own pseudo-terminal, so the second starts without settings left by the
  // first.
  for (const bool reopen : {true, false}) {
    SCOPED_TRACE(reopen ? "a handle per set-up" : "one handle");
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    ASSERT_EQ(setenv("POLVANE_COM1", pty.SlavePath().c_str(), 1), 0);
    HANDLE port = OpenCom1();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // Four rounds cover both changes, on to off and off to on, as well as a repeat of the first.
    for (const bool on : {true, false, true, false}) {
      SCOPED_TRACE(on ? "handshake on" : "handshake off");
      if (reopen) {
        // Has to come before the new open: the port is exclusive, and a second open while the old
        // handle lives would be refused.
        ASSERT_TRUE(CloseHandle(port));
        port = OpenCom1();
        ASSERT_NE(port, INVALID_HANDLE_VALUE);
      }
      DCB dcb{};
      ASSERT_TRUE(GetCommState(port, &dcb));
      SetUpHandshake(&dcb, on);
      ASSERT_TRUE(SetCommState(port, &dcb));
      termios line{};
      ASSERT_TRUE(pty.PortLine(&line));
      EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, on);

      DCB got{};
      ASSERT_TRUE(GetCommState(port, &got));
      EXPECT_EQ(got.fRtsControl, on ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE);
      ASSERT_TRUE(SetCommState(port, &got));
      DCB again{};
      ASSERT_TRUE(GetCommState(port, &again));
      EXPECT_EQ(Describe(again), Describe(got));
      termios after{};
      ASSERT_TRUE(pty.PortLine(&after));
      // The DCB comparison above could pass on remembered values alone; this one proves that the
      // device's flags and speeds stayed put.
      EXPECT_EQ(Describe(after), Describe(line));
    }
    EXPECT_TRUE(CloseHandle(port));
  }
}

// A line another program left with RTS/CTS reads as the RTS handshake; the
// CTS half is only what this handle asked for, since termios has one flag
// for both.
TEST_F(SerialPortTest, RtsCtsSetElsewhereReadsAsTheHandshake) {
  termios line{};
  // Read first and then changed by one flag, so the rest of the line stays as the open set it.
  ASSERT_TRUE(pty_.PortLine(&line));
  line.c_cflag |= CRTSCTS;
  ASSERT_EQ(tcsetattr(pty_.Master(), TCSANOW, &line), 0);  // reaches the port side
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port_, &dcb));
  EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_HANDSHAKE);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);

  // CTS flow control alone asks for the flag too, and reads back as asked.
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  // Shows the opposite split from the one just read: termios holds the same single flag, yet the
  // handle must now report CTS on and RTS disabled.
  dcb.fOutxCtsFlow = 1;
  ASSERT_TRUE(SetCommState(port_, &dcb));
  DCB got{};
  ASSERT_TRUE(GetCommState(port_, &got));
  EXPECT_EQ(Describe(got), Describe(dcb));
  ASSERT_TRUE(pty_.PortLine(&line));
  EXPECT_NE(line.c_cflag & CRTSCTS, 0u);
}

TEST_F(SerialPortTest, RefusedLineChangesNothing) {
  // Two stop bits and an EofChar of 0x04 differ from a fresh port. One lives in termios and the
  // other only with the handle, so an undo that fell back to defaults, or restored just one side,
  // would be caught.
  DCB applied = Line(19200, 8, NOPARITY, TWOSTOPBITS);
  applied.EofChar = 0x04;
  ASSERT_TRUE(SetCommState(port_, &applied));
  DCB before{};
  ASSERT_TRUE(GetCommState(port_, &before));
  termios lineBefore{};
  ASSERT_TRUE(pty_.PortLine(&lineBefore));

  // The first two cannot be expressed in termios at all. The third can, so it gets as far as the
  // device and tests the path that compares and restores.
  const DCB cases[] = {
      Line(12345, 8, NOPARITY, ONESTOPBIT),
      Line(9600, 9, NOPARITY, ONESTOPBIT),
      // The kernel takes the request but a pseudo-terminal keeps 8 bits
      // without parity: the call must notice and undo it.
      Line(9600, 7, EVENPARITY, ONESTOPBIT),
  };
  for (const DCB& dcb : cases) {
    SCOPED_TRACE(Describe(dcb));
    EXPECT_FALSE(SetCommState(port_, &dcb));
    DCB after{};
    ASSERT_TRUE(GetCommState(port_, &after));
    // Each case must leave the state as it was, which also gives the next one the same starting
    // point.
    EXPECT_EQ(Describe(after), Describe(before));
    termios lineAfter{};
    ASSERT_TRUE(pty_.PortLine(&lineAfter));
    EXPECT_EQ(Describe(lineAfter), Describe(lineBefore));
  }
}

TEST_F(SerialPortTest, DeliversEveryByteValueUnchanged) {
  MakeRaw();
  std::string all;
  for (int value = 0; value < 256; ++value) all.push_back(static_cast<char>(value));
  ASSERT_TRUE(pty_.Send(all));
  BOOL ok = FALSE;
  // The read ends when all 256 bytes are in; the 5000 ms only bound a failure. The interval is 0,
  // so a pause between chunks does not cut the read short.
  const std::string got = Read(256, {0, 0, 5000, 0, 0}, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(got, all);
}

struct TimedWrite {
  std::chrono::milliseconds at;  // since the start of the case
  std::string bytes;
};

// One read: `pending` is in the port before it starts, `later` is sent while it waits, and
// `expected` is what it must return.
struct TimingCase {
  const char* rule;
  COMMTIMEOUTS timeouts;
  DWORD count;
  std::string pending;  // arrived before the read starts
  std::vector<TimedWrite> later;
  std::string expected;
  std::chrono::milliseconds atLeast;  // the read may not end sooner
};

// Every case sends a late "Z" well after the read should have ended: a read
// that waits too long takes it in and fails on the bytes, not on a clock.
TEST(SerialReadTimeoutTest, EndsByTheRules) {
  // Lower limits worked out: bytes at 300 ms plus a 50 ms interval give 350 ms, and 10 x 20 + 100
  // gives a total of 300 ms. In the last row "a" is waiting and "bc" completes the count of 3 at
  // 200 ms.
  const TimingCase cases[] = {
      {"interval counts only from the first byte", {50, 0, 0, 0, 0}, 10, "",
       {{300ms, "ab"}, {1500ms, "Z"}}, "ab", 350ms},
      {"interval after the last bytes ends the read", {100, 0, 0, 0, 0}, 10, "abc",
       {{1500ms, "Z"}}, "abc", 100ms},
      {"total is multiplier x count + constant", {0, 20, 100, 0, 0}, 10, "ab",
       {{1500ms, "Z"}}, "ab", 300ms},
      {"silent line returns nothing after the total", {0, 0, 300, 0, 0}, 5, "",
       {{1500ms, "Z"}}, "", 300ms},
      {"interval MAXDWORD takes what is there", {MAXDWORD, 0, 0, 0, 0}, 10, "abc",
       {{1500ms, "Z"}}, "abc", 0ms},
      {"interval MAXDWORD on a silent line", {MAXDWORD, 0, 0, 0, 0}, 10, "", {{1500ms, "Z"}}, "",
       0ms},
      {"first bytes end the wait", {MAXDWORD, MAXDWORD, 5000, 0, 0}, 10, "",
       {{200ms, "xy"}, {1500ms, "Z"}}, "xy", 200ms},
      {"first-bytes rule without bytes waits the constant", {MAXDWORD, MAXDWORD, 300, 0, 0}, 10,
       "", {{1500ms, "Z"}}, "", 300ms},
      {"all zero waits for the count", {0, 0, 0, 0, 0}, 3, "a", {{200ms, "bc"}, {1500ms, "Z"}},
       "abc", 200ms},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.rule);
    PtyPair pty;
    HANDLE port = INVALID_HANDLE_VALUE;
    ASSERT_NO_FATAL_FAILURE(OpenLineOnNewPty(pty, c.timeouts, &port));
    if (!c.pending.empty()) {
      ASSERT_TRUE(pty.Send(c.pending));
      // Sent bytes need a moment to reach the port. Without this wait, the row that takes only
      // what is there could read too early and get nothing.
      ASSERT_TRUE(pty.WaitUntilPortHasInput());
    }

    // One origin for the send schedule and the measured time. Taken before the read begins, it can
    // make the read look slightly longer, not shorter, so the lower limits hold.
    const Clock::time_point start = Clock::now();
    std::jthread writer([&] {
      for (const TimedWrite& w : c.later) {
        // Waits for absolute times, so a delay in one send does not push back the next.
        std::this_thread::sleep_until(start + w.at);
        pty.Send(w.bytes);
      }
    });
    std::string buffer(c.count, '\0');
    DWORD got = 12345;
    const BOOL ok = ReadFile(port, buffer.data(), c.count, &got, nullptr);
    // Measured before the join, which may wait for the "Z" at 1500 ms and would hide how soon the
    // read ended.
    const Clock::duration took = Clock::now() - start;
    writer.join();

    EXPECT_TRUE(ok);
    // Fatal, because resizing to a wrong count would lengthen the buffer instead of trimming it.
    ASSERT_LE(got, c.count);
    buffer.resize(got);
    EXPECT_EQ(buffer, c.expected);
    EXPECT_GE(took, c.atLeast);
    EXPECT_TRUE(CloseHandle(port));
  }
}

TEST_F(SerialPortTest, FullCountReturnsBeforeTheTotal) {
  MakeRaw();
  ASSERT_TRUE(pty_.Send("abcdef"));
  const Clock::time_point start = Clock::now();
  BOOL ok = FALSE;
  // Six bytes are waiting and four are asked for, so the count ends the read at once.
  EXPECT_EQ(Read(4, {0, 0, 30000, 0, 0}, &ok), "abcd");
  EXPECT_TRUE(ok);
  EXPECT_LT(Clock::now() - start, 15s);  // half the total: a wide margin
  // The two bytes beyond the first count must still be queued for the next read, not dropped.
  EXPECT_EQ(Read(10, {MAXDWORD, 0, 0, 0, 0}, &ok), "ef");
}

TEST_F(SerialPortTest, PurgeDiscardsPendingInput) {
  MakeRaw();
  ASSERT_TRUE(pty_.Send("stale"));
  // Makes sure the old bytes are in the port when the purge runs; arriving later, they would
  // survive it and turn up ahead of "fresh".
  ASSERT_TRUE(pty_.WaitUntilPortHasInput());
  EXPECT_TRUE(PurgeComm(port_, PURGE_RXCLEAR | PURGE_RXABORT));
  EXPECT_TRUE(PurgeComm(port_, PURGE_TXCLEAR | PURGE_TXABORT));
  // A bit outside the four PURGE flags makes the call fail instead of being ignored.
  EXPECT_FALSE(PurgeComm(port_, 0x10));
  ASSERT_TRUE(pty_.Send("fresh"));
  BOOL ok = FALSE;
  // Five of ten bytes arrive, so the 200 ms interval ends the read. The 5000 ms total only limits
  // the wait for the first of them.
  EXPECT_EQ(Read(10, {200, 0, 5000, 0, 0}, &ok), "fresh");
  EXPECT_TRUE(ok);
}

// A dead device answers every read at once. The failure must still take
// as long as a silent line would, or a caller reading on a short timer
// spins; and it must take no longer than the read's own time-outs say.
TEST(SerialHangUpTest, FailsOnceTheReadsTimeOutsRunOut) {
  // For 80 bytes the total is 80 x 1 + 1000 = 1080 ms; the 200 ms interval plays no part because
  // no byte arrives. The limits are about half the real waits, which leaves room for timing noise
  // while still catching a read that fails at once.
  const struct {
    const char* what;
    bool hangUpFirst;  // else 100 ms into the first read
    COMMTIMEOUTS timeouts;
    DWORD count;
    Clock::duration atLeast;  // for each of two reads
  } cases[] = {
      {"gone before, the reception's 1080 ms", true, {200, 1, 1000, 0, 0}, 80, 500ms},
      {"gone during the read", false, {200, 1, 1000, 0, 0}, 80, 500ms},
      {"first-bytes rule waits its constant", true, {MAXDWORD, MAXDWORD, 800, 0, 0}, 10, 400ms},
      {"interval MAXDWORD alone never waits", true, {MAXDWORD, 0, 0, 0, 0}, 10, 0ms},
      // Nothing would end the wait: failing beats hanging for ever.
      {"no time-outs at all", true, {0, 0, 0, 0, 0}, 10, 0ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyPair pty;
    HANDLE port = INVALID_HANDLE_VALUE;
    ASSERT_NO_FATAL_FAILURE(OpenLineOnNewPty(pty, c.timeouts, &port));
    if (c.hangUpFirst) pty.CloseMaster();
    // Started in every case and returns at once when the line is already gone, so the joining
    // below needs no special case.
    std::jthread farEnd([&] {
      if (c.hangUpFirst) return;
      std::this_thread::sleep_for(100ms);  // let the read start waiting
      pty.CloseMaster();
    });
    // The second read shows that the wait applies to each call on a dead line and not just to the
    // one that discovers it.
    for (int read = 0; read < 2; ++read) {
      SCOPED_TRACE(read == 0 ? "first read" : "second read");
      std::string buffer(c.count, '\0');
      DWORD got = 12345;
      const Clock::time_point start = Clock::now();
      EXPECT_FALSE(ReadFile(port, buffer.data(), c.count, &got, nullptr));
      EXPECT_GE(Clock::now() - start, c.atLeast);
      // A failed read must still overwrite the caller's count, here with 0.
      EXPECT_EQ(got, 0u);
      // Joined after the first read, so the second is certain to start on a line that has hung up.
      if (farEnd.joinable()) farEnd.join();
    }
    EXPECT_TRUE(CloseHandle(port));
  }
}

TEST_F(SerialPortTest, HangUpDeliversBytesAlreadyReadThenFails) {
  MakeRaw();
  ASSERT_TRUE(pty_.Send("abc"));
  ASSERT_TRUE(pty_.WaitUntilPortHasInput());
  // Hanging up before the read has taken the bytes could lose them together with the line, so the
  // thread waits for that first.
  std::jthread farEnd([&] {
    pty_.WaitUntilPortInputIsRead();  // the read has taken the bytes
    pty_.CloseMaster();
  });
  BOOL ok = FALSE;
  Clock::time_point start = Clock::now();
  // Three bytes of ten and still a success: a hang-up ends the read early but does not discard
  // what it had collected. The failure is left for the next call.
  EXPECT_EQ(Read(10, {0, 0, 10000, 0, 0}, &ok), "abc");
  EXPECT_TRUE(ok);
  // At the hang-up, not when the total runs out (half of it: a wide margin).
  EXPECT_LT(Clock::now() - start, 5s);
  farEnd.join();
  start = Clock::now();
  // Nothing is left to deliver, so this read fails, and only after waiting out its 1000 ms total,
  // checked at half that.
  EXPECT_EQ(Read(10, {0, 0, 1000, 0, 0}, &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_GE(Clock::now() - start, 500ms);
}

// Runs `child` in a forked process; returns its exit status, or -1.
template <typename Child>
int InChild(Child child) {
  const pid_t pid = fork();
  // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
  // parent, which would repeat test output. Only the low 8 bits of the result survive, so `child`
  // must return 0 to 255.
  if (pid == 0) _exit(child());
  int status = 0;
  // -1 covers a failed fork, a failed wait and a child killed by a signal; none of them can be
  // mistaken for an exit status.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// 0 when an unprivileged process could open `path`, else its errno.
int OpenAsNobody(const std::string& path) {
  return InChild([&] {
    const uid_t nobody = 65534;
    // The order matters: groups first and the user last, because after giving up root the process
    // may no longer change its groups. Setting the real, effective and saved ids leaves no way
    // back. A failure yields 255, which is neither 0 nor the EBUSY the caller looks for.
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
        setresuid(nobody, nobody, nobody) != 0) {
      return 255;
    }
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open from waiting for a carrier. The descriptor is closed when the child exits.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return fd >= 0 ? 0 : errno;
  });
}

TEST_F(SerialPortTest, HoldsThePortExclusively) {
  // A refused open must not touch the holder's line: XON/XOFF stays on.
  DCB held{};
  ASSERT_TRUE(GetCommState(port_, &held));
  // A successful open turns XON/XOFF off, so switching it on here exposes a refused open that had
  // already begun to set up the line.
  held.fOutX = held.fInX = 1;
  ASSERT_TRUE(SetCommState(port_, &held));

  EXPECT_EQ(OpenCom1(), INVALID_HANDLE_VALUE) << "second open in this process";
  // Root passes TIOCEXCL; the lock still stops another process.
  EXPECT_EQ(InChild([] { return OpenCom1() == INVALID_HANDLE_VALUE ? 0 : 1; }), 0);
  // Only root can switch to another user. The mode of 0666 rules out file permissions as the
  // cause, so EBUSY must come from the terminal's exclusive mode.
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(pty_.SlavePath().c_str(), 0666), 0);
    EXPECT_EQ(OpenAsNobody(pty_.SlavePath()), EBUSY) << "TIOCEXCL";
  }
  DCB after{};
  ASSERT_TRUE(GetCommState(port_, &after));
  EXPECT_EQ(after.fOutX, 1u);
  EXPECT_EQ(after.fInX, 1u);

  ASSERT_TRUE(CloseHandle(port_));
  port_ = INVALID_HANDLE_VALUE;
  if (geteuid() == 0) {
    // The same open now works, which shows that exclusive mode ended with the handle.
    EXPECT_EQ(OpenAsNobody(pty_.SlavePath()), 0);
  }
  pty_.StopWatching();  // else the child rightly sees this process holding the port
  EXPECT_EQ(InChild([] {
              const HANDLE port = OpenCom1();
              return port != INVALID_HANDLE_VALUE && CloseHandle(port) ? 0 : 1;
            }),
            0);
  // Leaves an open handle for TearDown and shows that the port can be taken again after another
  // process has used it.
  port_ = OpenCom1();
  EXPECT_NE(port_, INVALID_HANDLE_VALUE);
}

// Each refused open says on standard error, in one line, which port and
// device failed and why; an open that works says nothing.
TEST(SerialOpenTest, AcceptsOnlyItsPortsAndTerminals) {
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  ASSERT_EQ(setenv("POLVANE_COM1", pty.SlavePath().c_str(), 1), 0);
  // `complaint` is the entire expected standard error text, so an extra line fails as surely as a
  // missing one.
  struct Case {
    const char* name;
    DWORD access;
    DWORD creation;
    std::string com2Path;
    bool opens;
    std::string complaint;
  };
  const DWORD rw = GENERIC_READ | GENERIC_WRITE;
  const std::string pts = pty.SlavePath();
  // Names must match exactly: lower case and a trailing colon are refused, and a null name is
  // reported like an empty one. An unknown name is reported without a device path, while a known
  // port names its device. /dev/null can be opened but is not a terminal, hence the ioctl message.
  const Case cases[] = {
      {"COM2", rw, OPEN_EXISTING, pts, true, ""},
      {nullptr, rw, OPEN_EXISTING, pts, false, "Polvane: port \"\": No such device\n"},
      {"", rw, OPEN_EXISTING, pts, false, "Polvane: port \"\": No such device\n"},
      {"COM3", rw, OPEN_EXISTING, pts, false, "Polvane: port \"COM3\": No such device\n"},
      {"com1", rw, OPEN_EXISTING, pts, false, "Polvane: port \"com1\": No such device\n"},
      {"COM1:", rw, OPEN_EXISTING, pts, false, "Polvane: port \"COM1:\": No such device\n"},
      {"COM1", GENERIC_READ, OPEN_EXISTING, pts, false,
       "Polvane: COM1 (" + pts + "): Invalid argument\n"},
      {"COM1", rw, 1, pts, false, "Polvane: COM1 (" + pts + "): Invalid argument\n"},
      {"COM2", rw, OPEN_EXISTING, "/dev/null", false,
       "Polvane: COM2 (/dev/null): Inappropriate ioctl for device\n"},
      {"COM2", rw, OPEN_EXISTING, "/nonexistent/ttyX", false,
       "Polvane: COM2 (/nonexistent/ttyX): No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " -> " + c.com2Path);
    ASSERT_EQ(setenv("POLVANE_COM2", c.com2Path.c_str(), 1), 0);
    // A new capture for each row, so a message from one case does not count towards the next.
    StderrCapture err;
    const HANDLE port = CreateFileA(c.name, c.access, 0, nullptr, c.creation, 0, nullptr);
    EXPECT_EQ(port != INVALID_HANDLE_VALUE, c.opens);
    if (port != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(port));
    }
    EXPECT_EQ(err.Text(), c.complaint);
  }
  // The environment outlives the test; the last row's missing path would otherwise stay in place
  // for later tests in this process.
  unsetenv("POLVANE_COM2");
}

// A device an unprivileged user may not open says so (root opens anything).
TEST(SerialOpenTest, PermissionDeniedNamesTheDevice) {
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0600), 0);
  ASSERT_EQ(setenv("POLVANE_COM1", pty.SlavePath().c_str(), 1), 0);
  // Without root the pseudo-terminal belongs to the user running the test, and mode 0600 would let
  // the open succeed.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own the device as someone else";
  StderrCapture err;
  {
    // The block confines the unprivileged object to the open; the message is read after it is
    // gone.
    ScopedUnprivileged nobody;
    EXPECT_EQ(OpenCom1(), INVALID_HANDLE_VALUE);
  }
  EXPECT_EQ(err.Text(), "Polvane: COM1 (" + pty.SlavePath() + "): Permission denied\n");
}

TEST(SerialHandleTest, EveryCallFailsOnAnInvalidHandle) {
  // Both values that callers may hold for "no port" are tried; HANDLE{nullptr} gives the list a
  // single element type.
  for (const HANDLE port : {INVALID_HANDLE_VALUE, HANDLE{nullptr}}) {
    DCB dcb = Line(9600, 8, NOPARITY, ONESTOPBIT);
    // A failed GetCommState must leave the caller's structure as it was, not cleared or half
    // filled.
    const std::string before = Describe(dcb);
    EXPECT_FALSE(GetCommState(port, &dcb));
    EXPECT_EQ(Describe(dcb), before);
    EXPECT_FALSE(SetCommState(port, &dcb));
    EXPECT_FALSE(SetupComm(port, 4096, 4096));
    COMMTIMEOUTS timeouts{1, 2, 3, 4, 5};
    EXPECT_FALSE(GetCommTimeouts(port, &timeouts));
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 1u);
    EXPECT_FALSE(SetCommTimeouts(port, &timeouts));
    EXPECT_FALSE(PurgeComm(port, PURGE_RXCLEAR));
    char buffer[4];
    // Starts at a value other than 0 to prove that ReadFile resets the count even when the handle
    // itself is bad.
    DWORD got = 99;
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(CloseHandle(port));
  }
}

TEST_F(SerialPortTest, TimeoutsAndQueuesStayWithTheHandle) {
  // Filled with nines so that a field the call leaves unwritten shows. A new handle must report
  // zeros, which the sum checks in one go.
  COMMTIMEOUTS fresh{9, 9, 9, 9, 9};
  ASSERT_TRUE(GetCommTimeouts(port_, &fresh));
  EXPECT_EQ(fresh.ReadIntervalTimeout + fresh.ReadTotalTimeoutMultiplier +
                fresh.ReadTotalTimeoutConstant + fresh.WriteTotalTimeoutMultiplier +
                fresh.WriteTotalTimeoutConstant,
            0u);
  const COMMTIMEOUTS set{10, 20, 30, 40, 50};
  ASSERT_TRUE(SetCommTimeouts(port_, &set));
  // The first-bytes rule needs a constant below MAXDWORD. With MAXDWORD in all three read fields
  // the setting is refused, and the values stored just before must survive.
  const COMMTIMEOUTS meaningless{MAXDWORD, MAXDWORD, MAXDWORD, 0, 0};
  EXPECT_FALSE(SetCommTimeouts(port_, &meaningless));
  COMMTIMEOUTS got{};
  ASSERT_TRUE(GetCommTimeouts(port_, &got));
  EXPECT_EQ(got.ReadIntervalTimeout, 10u);
  EXPECT_EQ(got.ReadTotalTimeoutMultiplier, 20u);
  EXPECT_EQ(got.ReadTotalTimeoutConstant, 30u);
  EXPECT_EQ(got.WriteTotalTimeoutMultiplier, 40u);
  EXPECT_EQ(got.WriteTotalTimeoutConstant, 50u);
  EXPECT_TRUE(SetupComm(port_, 4096, 4096));
}

}  // namespace

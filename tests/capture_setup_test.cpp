// The line set-up read back from the port it configured.
#include <gtest/gtest.h>

#include <algorithm>

#include "capture_harness.h"

namespace {

using LineSetUp = CaptureTest;

TEST_F(LineSetUp, SettingsBecomeTheLineState) {
  const struct {
    int portIndex, baudIndex, handshake;
    const char* portName;
    DWORD rate;
    DWORD rtsControl;
  } cases[] = {
      {1, 0, 0, "COM2", 4800, RTS_CONTROL_DISABLE},
      {0, 4, 1, "COM1", 57600, RTS_CONTROL_HANDSHAKE},
      {0, 2, 2, "COM1", 19200, RTS_CONTROL_HANDSHAKE},  // any non-zero is on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.portName + std::string(" handshake ") + std::to_string(c.handshake));
    LoggerThread logger{LoggerOptions{}};
    ScopedPortPath port(c.portName, logger.PortPath());
    ObservedReceiver receiver;
    receiver.m_nPortIndex = c.portIndex;
    receiver.m_nBaudIndex = c.baudIndex;
    receiver.m_bHandshake = c.handshake;

    DCB line{};
    COMMTIMEOUTS timeouts{};
    bool opened = false;
    // OpenSerialPort is called directly, so no track file is needed. The state must be read before
    // StopReception gives up the handle, and `opened` is asserted after the loop because
    // ASSERT_TRUE inside the lambda would leave only the lambda.
    RunModal(
        receiver,
        [&] {
          opened = receiver.OpenSerialPort();
          if (!opened) return;
          GetCommState(receiver.m_hPort, &line);
          GetCommTimeouts(receiver.m_hPort, &timeouts);
          receiver.StopReception();
        },
        [] { return true; });

    ASSERT_TRUE(opened);
    EXPECT_EQ(receiver.m_strPortName, CString(c.portName));
    EXPECT_EQ(line.BaudRate, c.rate);
    EXPECT_EQ(line.ByteSize, 8);
    EXPECT_EQ(line.Parity, NOPARITY);
    EXPECT_EQ(line.StopBits, ONESTOPBIT);
    EXPECT_EQ(line.fRtsControl, c.rtsControl);
    // The receiver's own copy must agree with what the driver reports.
    EXPECT_EQ(receiver.m_dcb.fRtsControl, c.rtsControl);
    if (c.handshake) {
      EXPECT_EQ(receiver.m_dcb.fDtrControl, DTR_CONTROL_DISABLE);
      EXPECT_EQ(receiver.m_dcb.fOutxCtsFlow, 0u);  // left as the driver had it
    }
    // With these values a read of 80 bytes from a silent line ends after 1 * 80 + 1000 = 1080 ms;
    // once bytes arrive, a gap of 200 ms ends it.
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 200u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 1u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 1000u);
  }
  // m_events is not cleared between rows, so the three StopReception calls add up to three end
  // tones.
  EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "beep 1000"), 3);
}

}  // namespace

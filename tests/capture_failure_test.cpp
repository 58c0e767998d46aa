// The time-out and every way a Receive or a reception can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "capture_harness.h"
#include "pipe_release.h"
#include "stderr_capture.h"

namespace {

using CaptureFailureTest = CaptureTest;

LoggerOptions Silent() { return LoggerOptions{}; }

TEST_F(CaptureFailureTest, NoFileNameOpensNothing) {
  ObservedReceiver receiver;
  ReceiveOnce(receiver);
  EXPECT_EQ(m_events, (Events{"box: No file name entered yet!"}));
  EXPECT_FALSE(receiver.m_bReceiving);
}

// Also named on standard error with the reason; a named pipe nobody reads
// fails at once instead of holding the window until somebody does.
TEST_F(CaptureFailureTest, TrackFileThatCannotBeCreatedEmptiesTheNameWithoutATone) {
  const std::string fifo = m_dir.File("pipe.trk");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = m_dir.File("folder.trk");
  std::filesystem::create_directory(directory);
  const struct {
    const char* what;
    std::string path;
    const char* reason;
  } cases[] = {
      {"missing directory", m_dir.File("no-such-dir/track.trk"), "No such file or directory"},
      {"named pipe without reader", fifo, "No such device or address"},
      {"directory", directory, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_events.clear();
    ObservedReceiver receiver;
    receiver.m_strFileName = c.path.c_str();
    StderrCapture stderrLines;
    {
      PipeRelease guard(c.path);
      ReceiveOnce(receiver);
      EXPECT_FALSE(guard.Fired()) << "Receive waited for another program";
    }
    EXPECT_EQ(m_events, (Events{"box: Error Opening File!!!"}));
    EXPECT_TRUE(receiver.m_strFileName.IsEmpty());
    EXPECT_FALSE(receiver.m_bReceiving);
    EXPECT_EQ(stderrLines.ProgramLines(), (std::vector<std::string>{"Polvane: " + c.path + ": " + c.reason}));
  }
}

// Set-ups that fail name the port, release it, leave an empty track file and
// still sound the start tone.
TEST_F(CaptureFailureTest, FailedSetUpsNameThePortAndReleaseIt) {
  LoggerThread logger(Silent());
  ScopedPortPath com1("COM1", logger.PortPath());
  ScopedPortPath com2("COM2", m_dir.File("no-such-tty"));
  const struct {
    const char* what;
    int portIndex;
    int baudIndex;
    const char* box;
  } cases[] = {
      {"absent port", 1, 4, "box: Error opening COM2"},
      {"no port named", 5, 4, "box: Error opening "},
      {"rate never named (damaged baud index)", 0, 7, "box: Error opening COM1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_events.clear();
    ObservedReceiver receiver;  // fresh: no earlier set-up named a port or rate
    receiver.m_strFileName = TrackPath().c_str();
    WriteWholeFile(TrackPath(), "old contents");
    receiver.m_nPortIndex = c.portIndex;
    receiver.m_nBaudIndex = c.baudIndex;
    ReceiveOnce(receiver);
    EXPECT_EQ(m_events, (Events{c.box, "beep 440"}));
    EXPECT_FALSE(receiver.m_bReceiving);
    EXPECT_EQ(ReadWholeFile(TrackPath()), "");
    EXPECT_TRUE(PortIsFree("COM1"));
  }
}

TEST_F(CaptureFailureTest, PortHeldElsewhereFailsUntilItIsFree) {
  const std::vector<unsigned char> sent(100, ';');
  LoggerOptions options = Sending(sent);
  options.sessions = 0;  // the holder's opening may count as a session of its own
  LoggerThread logger(options);
  ScopedPortPath com1("COM1", logger.PortPath());
  HANDLE holder = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  ObservedReceiver receiver;
  receiver.m_strFileName = TrackPath().c_str();

  ReceiveOnce(receiver);
  EXPECT_EQ(m_events, (Events{"box: Error opening COM1", "beep 440"}));
  EXPECT_TRUE(receiver.ticks.empty());

  CloseHandle(holder);
  m_events.clear();
  ReceiveUntilIdle(receiver);
  EXPECT_EQ(m_events, (Events{"beep 440", "beep 1000"}));
  EXPECT_EQ(ReadWholeFile(TrackPath()), AsString(sent));
}

TEST_F(CaptureFailureTest, NoTimerReleasesThePort) {
  LoggerThread logger(Silent());
  ScopedPortPath com1("COM1", logger.PortPath());
  ObservedReceiver receiver;  // never shown: there is no window to own a timer
  receiver.m_strFileName = TrackPath().c_str();

  receiver.OnReceive();

  EXPECT_EQ(m_events, (Events{"box: Timer cannot be installed!!!", "beep 440"}));
  EXPECT_FALSE(receiver.m_bReceiving);
  EXPECT_TRUE(PortIsFree("COM1"));
  EXPECT_EQ(ReadWholeFile(TrackPath()), "");
}

TEST_F(CaptureFailureTest, VanishedDeviceEndsAsEndOfDataKeepingWhatCame) {
  // Slow enough that the receiver reads bytes before the device vanishes,
  // however late it is scheduled: the kernel drops what it had not read.
  LoggerOptions options = Sending(BuiltInLog(), 4800);
  options.vanishAfter = 700;
  LoggerThread logger(options);
  ScopedPortPath com1("COM1", logger.PortPath());
  ObservedReceiver receiver;
  receiver.m_strFileName = TrackPath().c_str();

  ReceiveUntilIdle(receiver);

  // The kernel drops what the port side had not read when the other side
  // closes, so the file holds a prefix of what was sent: every byte read.
  const std::string log = AsString(BuiltInLog());
  const std::string track = ReadWholeFile(TrackPath());
  DWORD read = 0;
  for (const TickRecord& tick : receiver.ticks) read += tick.bytesRead;
  EXPECT_EQ(track.size(), read);
  EXPECT_GT(track.size(), 0u);
  EXPECT_LE(track.size(), 700u);
  EXPECT_EQ(track, log.substr(0, track.size()));
  EXPECT_EQ(m_events, (Events{"beep 440", "beep 1000"}));
}

TEST_F(CaptureFailureTest, FailedWriteEndsTheReceptionAndSaysSo) {
  LoggerThread logger(Sending(BuiltInLog()));
  ScopedPortPath com1("COM1", logger.PortPath());
  ObservedReceiver receiver;
  receiver.m_strFileName = "/dev/full";

  ReceiveUntilIdle(receiver);

  EXPECT_EQ(m_events, (Events{"beep 440", "beep 1000", "box: Error Writing File!!!"}));
  EXPECT_FALSE(receiver.m_bReceiving);
  EXPECT_FALSE(receiver.m_fileTrack.IsOpen());
  EXPECT_TRUE(PortIsFree("COM1"));
  // It stopped on the first failing chunk instead of failing on every tick.
  EXPECT_EQ(receiver.ticks.size(), 1u);
}

TEST_F(CaptureFailureTest, TimeOutAfterStopOnASemicolonText) {
  // Lines of 20 bytes opening with ten ';': every 80-byte chunk shows one.
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += ";;;;;;;;;;abcdefgh\r\n";
  ObservedReceiver receiver;
  receiver.m_strFileName = TrackPath().c_str();
  {
    LoggerThread logger(Sending({lines.begin(), lines.end()}, 4800));
    ScopedPortPath com1("COM1", logger.PortPath());
    ReceiveUntilIdle(receiver, [&] {
      if (receiver.ticks.empty() || receiver.ticks.back().bytesRead == 0) return false;
      receiver.OnStop();
      return true;
    });
  }
  ASSERT_EQ(receiver.m_strTrackText.Bytes().substr(0, 10), ";;;;;;;;;;");
  EXPECT_EQ(receiver.m_nLinesReceived, 0);
  receiver.ticks.clear();

  LoggerThread silent(Silent());
  ScopedPortPath com1("COM1", silent.PortPath());
  ReceiveUntilIdle(receiver);

  // Awaiting ticks read nothing but still count the text's ten ';'; the
  // first silent read at 20 ends the reception.
  ASSERT_EQ(receiver.ticks.size(), 3u);
  EXPECT_EQ(receiver.ticks[0].count, 10);
  EXPECT_EQ(receiver.ticks[1].count, 20);
  EXPECT_EQ(receiver.ticks[2].count, 0);
  EXPECT_FALSE(receiver.ticks[2].receiving);
  EXPECT_EQ(m_events, (Events{"beep 440", "beep 1000", "beep 440", "beep 1000", "box: Time Out!!!"}));
}

}  // namespace

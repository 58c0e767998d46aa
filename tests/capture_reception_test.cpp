// Whole receptions through the simulated logger on a pseudo-terminal, with
// tones and message boxes observed in one event log.
#include <gtest/gtest.h>

#include <algorithm>

#include "capture_harness.h"
#include "modal_watcher.h"
#include "temp_dir.h"
#include "tone_recorder.h"

namespace {

using Events = std::vector<std::string>;

class ReceptionTest : public ::testing::Test {
 protected:
  std::string TrackPath() const { return m_dir.File("track.trk"); }

  // Receive with the receiver's current settings, then wait until the
  // reception has ended by itself.
  void ReceiveUntilIdle(ObservedReceiver& receiver) {
    bool started = false;
    EXPECT_TRUE(RunModal(
        receiver,
        [&] {
          receiver.OnReceive();
          started = true;
        },
        [&] { return started && !receiver.m_bReceiving; }));
  }

  TempDir m_dir;
  ScopedCurrentDir m_cwd{m_dir.Path()};  // the window keeps its preference file here
  Events m_events;
  ToneRecorder m_tones{m_events};
  ModalWatcher m_boxes{m_events};
};

LoggerOptions Log(std::vector<unsigned char> bytes, unsigned baud) {
  LoggerOptions options;
  options.log = std::move(bytes);
  options.baud = baud;
  return options;
}

struct TransferCase {
  unsigned baud;
  int baudIndex;
  int allByteRepeats;
};

class WholeTransferTest : public ReceptionTest,
                          public ::testing::WithParamInterface<TransferCase> {};

TEST_P(WholeTransferTest, FileHoldsExactlyTheSentBytesAndTheReceptionEndsOnSilence) {
  const TransferCase c = GetParam();
  std::vector<unsigned char> sent = BuiltInLog();
  const auto all = AllByteValues(c.allByteRepeats);
  sent.insert(sent.begin() + static_cast<long>(sent.size() / 2), all.begin(), all.end());
  if (c.baud < 9600) sent.resize(1200);  // keep the slow case short
  sent.insert(sent.end(), all.begin(), all.end());

  LoggerThread logger(Log(sent, c.baud));
  ScopedPortPath com1("COM1", logger.PortPath());
  ObservedReceiver receiver;
  receiver.m_strFileName = TrackPath().c_str();
  receiver.m_nBaudIndex = c.baudIndex;
  receiver.m_bHandshake = 0;

  ReceiveUntilIdle(receiver);

  EXPECT_EQ(ReadWholeFile(TrackPath()), AsString(sent));
  EXPECT_EQ(m_events, (Events{"beep 440", "beep 1000"}));
  EXPECT_EQ(receiver.m_nLinesReceived, 0);
  EXPECT_TRUE(receiver.m_strTrackText.IsEmpty());
  EXPECT_TRUE(receiver.m_bAwaitingData);
  ASSERT_FALSE(receiver.ticks.empty());
  EXPECT_EQ(receiver.ticks.back().bytesRead, 0u);
  // The count grew while lines came in.
  EXPECT_TRUE(std::any_of(receiver.ticks.begin(), receiver.ticks.end(),
                          [](const TickRecord& t) { return t.count > 0; }));

  // Everything was released: the port and the track file open at once.
  HANDLE again = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
  CFile track;
  EXPECT_TRUE(track.Open(TrackPath().c_str(), CFile::modeReadWrite));
}

INSTANTIATE_TEST_SUITE_P(Rates, WholeTransferTest,
                         ::testing::Values(TransferCase{57600, 4, 4}, TransferCase{4800, 0, 1}),
                         [](const auto& info) { return std::to_string(info.param.baud); });

// Finds the tick that read the chunk (there is exactly one for a short log).
const TickRecord& ChunkTick(const ObservedReceiver& receiver) {
  auto it = std::find_if(receiver.ticks.begin(), receiver.ticks.end(),
                         [](const TickRecord& t) { return t.bytesRead > 0; });
  EXPECT_NE(it, receiver.ticks.end());
  return *it;
}

TEST_F(ReceptionTest, ChunkOfExactlyEightyBytesIsWrittenAndShownWhole) {
  std::vector<unsigned char> sent(80, 'x');
  sent[0] = sent[1] = ';';
  LoggerThread logger(Log(sent, 57600));
  ScopedPortPath com1("COM1", logger.PortPath());
  ObservedReceiver receiver;
  receiver.m_strFileName = TrackPath().c_str();
  receiver.m_bHandshake = 0;

  ReceiveUntilIdle(receiver);

  const TickRecord& tick = ChunkTick(receiver);
  EXPECT_EQ(tick.bytesRead, 80u);
  EXPECT_EQ(tick.text, AsString(sent));
  EXPECT_EQ(tick.count, 2);
  EXPECT_EQ(ReadWholeFile(TrackPath()), AsString(sent));
}

TEST_F(ReceptionTest, NulInAChunkCutsTheTextAndTheCountButNotTheFile) {
  const std::string chunk(";;\0;;;;;;tail", 14);
  LoggerThread logger(Log({chunk.begin(), chunk.end()}, 57600));
  ScopedPortPath com1("COM1", logger.PortPath());
  ObservedReceiver receiver;
  receiver.m_strFileName = TrackPath().c_str();
  receiver.m_bHandshake = 0;

  ReceiveUntilIdle(receiver);

  const TickRecord& tick = ChunkTick(receiver);
  EXPECT_EQ(tick.bytesRead, chunk.size());
  EXPECT_EQ(tick.text, ";;");
  EXPECT_EQ(tick.count, 2);
  EXPECT_EQ(ReadWholeFile(TrackPath()), chunk);
}

}  // namespace

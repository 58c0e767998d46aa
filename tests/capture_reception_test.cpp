// Whole receptions through the simulated logger on a pseudo-terminal, with
// tones and message boxes observed in one event log.
#include <gtest/gtest.h>

#include <algorithm>

#include "capture_harness.h"

namespace {


struct TransferCase {
  unsigned baud;
  int baudIndex;
  int allByteRepeats;
};

class WholeTransferTest : public CaptureTest,
                          public ::testing::WithParamInterface<TransferCase> {};

TEST_P(WholeTransferTest, FileHoldsExactlyTheSentBytesAndTheReceptionEndsOnSilence) {
  const TransferCase c = GetParam();
  std::vector<unsigned char> sent = BuiltInLog();
  const auto all = AllByteValues(c.allByteRepeats);
  sent.insert(sent.begin() + static_cast<long>(sent.size() / 2), all.begin(), all.end());
  if (c.baud < 9600) sent.resize(1200);  // keep the slow case short
  sent.insert(sent.end(), all.begin(), all.end());

  LoggerThread logger(Sending(sent, c.baud));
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

using ChunkTest = CaptureTest;

// A log short enough to arrive as one chunk: the file gets every byte, the
// text stops at the first NUL, and the count looks only at that text.
TEST_F(ChunkTest, OneChunkIsWrittenWholeAndShownUpToItsFirstNul) {
  const std::string eighty = ";;" + std::string(78, 'x');
  const struct {
    const char* what;
    std::string chunk;
    std::string text;
    LONG count;
  } cases[] = {
      {"exactly 80 bytes", eighty, eighty, 2},
      {"NUL at position 2", std::string(";;\0;;;;;;tail", 14), ";;", 2},
      {"NUL first", std::string("\0;;;", 4), "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoggerThread logger(Sending({c.chunk.begin(), c.chunk.end()}));
    ScopedPortPath com1("COM1", logger.PortPath());
    ObservedReceiver receiver;
    receiver.m_strFileName = TrackPath().c_str();
    receiver.m_bHandshake = 0;

    ReceiveUntilIdle(receiver);

    auto chunk = std::find_if(receiver.ticks.begin(), receiver.ticks.end(),
                              [](const TickRecord& t) { return t.bytesRead > 0; });
    ASSERT_NE(chunk, receiver.ticks.end());
    EXPECT_EQ(chunk->bytesRead, c.chunk.size());
    EXPECT_EQ(chunk->text, c.text);
    EXPECT_EQ(chunk->count, c.count);
    EXPECT_EQ(ReadWholeFile(TrackPath()), c.chunk);
  }
}

}  // namespace

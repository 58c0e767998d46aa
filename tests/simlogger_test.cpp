// The simulated logger seen from the receiver's side, with plain POSIX calls:
// what arrives, how fast, across sessions, and when the device drops off.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "simlogger.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The logger sends in bursts at most tens of milliseconds apart; this much
// quiet means it has finished.
constexpr auto kSilence = 700ms;
constexpr auto kReturnWithin = 10s;

std::vector<unsigned char> Pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i);
  return bytes;
}

// Runs the logger on a background thread; always stops and joins it.
class Serving {
 public:
  explicit Serving(SimulatedLogger& logger)
      : logger_(logger), done_(std::async(std::launch::async, [&logger] { logger.Run(); })) {}
  ~Serving() {
    logger_.Stop();
    if (done_.valid()) done_.wait();
  }
  // Rethrows what Run() threw.
  bool Returned() {
    if (done_.wait_for(kReturnWithin) != std::future_status::ready) return false;
    done_.get();
    return true;
  }

 private:
  SimulatedLogger& logger_;
  std::future<void> done_;
};

// The receiving program's end of the line.
class Receiver {
 public:
  explicit Receiver(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
  }
  ~Receiver() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  void MakeRaw() {
    termios line{};
    ASSERT_EQ(tcgetattr(fd_, &line), 0);
    cfmakeraw(&line);
    ASSERT_EQ(tcsetattr(fd_, TCSANOW, &line), 0);
  }

  struct Received {
    std::vector<unsigned char> bytes;
    bool hungUp = false;
    Clock::time_point first, last;
  };
  // Everything until kSilence passes without a byte, or the line hangs up.
  Received ReadUntilSilence() {
    Received got;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(kSilence.count()));
      if (ready == 0) return got;
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        ADD_FAILURE() << "poll: " << errno;
        return got;
      }
      unsigned char buffer[512];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {  // 0 or EIO: the other end has gone
        got.hungUp = true;
        return got;
      }
      const auto now = Clock::now();
      if (got.bytes.empty()) got.first = now;
      got.last = now;
      got.bytes.insert(got.bytes.end(), buffer, buffer + n);
    }
  }

 private:
  int fd_;
};

TEST(SimulatedLogger, SendsEveryByteValueUncookedToASlowReceiver) {
  // Every value twice, NUL, 0xFF and line-editing characters included: any
  // cooking by a canonical line shows. The receiver takes its time to make
  // the line raw, and the logger is told not to wait after it did, so only
  // waiting for raw mode keeps the bytes intact.
  const std::vector<unsigned char> log = [] {
    auto once = Pattern(256);
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    return twice;
  }();
  SimulatedLogger logger({.log = log, .startDelayMs = 0});
  Serving serving(logger);

  Receiver receiver(logger.PortPath());
  std::this_thread::sleep_for(200ms);
  receiver.MakeRaw();
  const auto got = receiver.ReadUntilSilence();
  EXPECT_EQ(got.bytes, log);
  EXPECT_FALSE(got.hungUp);
  EXPECT_EQ(logger.BytesSent(), log.size());

  // The session ends, and with it Run(), when the receiver closes the port.
  receiver.Close();
  EXPECT_TRUE(serving.Returned());
}

TEST(SimulatedLogger, PacesBytesAtTheBaudRate) {
  // 960 bytes at 9600 baud are 1 s of line time; allow for the first burst
  // going out at once and for scheduling, never for going faster.
  const auto log = Pattern(960);
  SimulatedLogger logger({.log = log, .baud = 9600, .startDelayMs = 0});
  Serving serving(logger);

  Receiver receiver(logger.PortPath());
  receiver.MakeRaw();
  const auto raw = Clock::now();
  const auto got = receiver.ReadUntilSilence();
  EXPECT_EQ(got.bytes, log);
  EXPECT_GE(got.last - raw, 900ms);
  // Spread out, not held back and then sent in one go.
  EXPECT_GE(got.last - got.first, 500ms);
}

TEST(SimulatedLogger, ServesAgainAfterTheReceiverReopens) {
  const auto log = Pattern(300);
  std::vector<std::pair<unsigned, std::size_t>> reported;
  SimulatedLogger logger({.log = log,
                          .sessions = 2,
                          .startDelayMs = 50,
                          .onSessionSent = [&](unsigned session, std::size_t bytes) {
                            reported.emplace_back(session, bytes);
                          }});
  Serving serving(logger);

  for (int session = 1; session <= 2; ++session) {
    // Reopened straight after closing: no gap for the logger to notice.
    Receiver receiver(logger.PortPath());
    receiver.MakeRaw();
    EXPECT_EQ(receiver.ReadUntilSilence().bytes, log) << "session " << session;
  }
  ASSERT_TRUE(serving.Returned());
  const std::vector<std::pair<unsigned, std::size_t>> expected{{1, 300}, {2, 300}};
  EXPECT_EQ(reported, expected);
}

TEST(SimulatedLogger, VanishesAfterTheGivenBytes) {
  const auto log = Pattern(1000);
  SimulatedLogger logger({.log = log, .baud = 9600, .vanishAfter = 200, .startDelayMs = 0});
  Serving serving(logger);

  Receiver receiver(logger.PortPath());
  receiver.MakeRaw();
  const auto got = receiver.ReadUntilSilence();
  EXPECT_TRUE(got.hungUp);
  // Bytes still in the line when it drops are lost, as on a real port (how
  // many depends on when the reader runs); none beyond the cut.
  EXPECT_LE(got.bytes.size(), 200u);
  EXPECT_GE(got.bytes.size(), 1u);
  EXPECT_TRUE(std::equal(got.bytes.begin(), got.bytes.end(), log.begin()));
  ASSERT_TRUE(serving.Returned());
  EXPECT_EQ(logger.BytesSent(), 200u);
}

TEST(SimulatedLogger, PublishesTheLinkForItsLifetimeAndStopsWhileWaiting) {
  const std::string dir = testing::TempDir() + "simlogger-XXXXXX";
  std::vector<char> dirName(dir.begin(), dir.end());
  dirName.push_back('\0');
  ASSERT_NE(mkdtemp(dirName.data()), nullptr);
  const std::string link = std::string(dirName.data()) + "/logger";
  {
    SimulatedLogger logger({.log = Pattern(10), .sessions = 0, .linkPath = link});
    char target[256];
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(target, static_cast<std::size_t>(n)), logger.PortPath());

    // A second logger may not take the name, and leaves it as it was.
    EXPECT_THROW(SimulatedLogger({.linkPath = link}), std::system_error);
    EXPECT_EQ(readlink(link.c_str(), target, sizeof target), n);

    // Nobody ever opens the port: Stop() alone must end Run().
    Serving serving(logger);
    logger.Stop();
    EXPECT_TRUE(serving.Returned());
  }
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0);
  rmdir(dirName.data());
}

TEST(SimulatedLogger, BuiltInLogIsTheSampleFileOfSemicolonRecords) {
  std::ifstream file(POLVANE_SAMPLE_LOG, std::ios::binary);
  ASSERT_TRUE(file);
  const std::vector<unsigned char> onDisk{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
  const auto log = BuiltInLog();
  EXPECT_EQ(log, onDisk);

  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.back(), '\n');
  std::size_t lines = 0;
  for (std::size_t begin = 0; begin < log.size(); ++lines) {
    std::size_t end = begin;
    while (end < log.size() && log[end] != '\n') ++end;
    ASSERT_GT(end, begin + 1) << "line " << lines + 1;
    EXPECT_EQ(log[begin], ';') << "line " << lines + 1;
    EXPECT_EQ(log[end - 1], '\r') << "line " << lines + 1;
    for (std::size_t i = begin; i < end - 1; ++i) {
      ASSERT_TRUE(log[i] >= 0x20 && log[i] < 0x7f) << "line " << lines + 1;
    }
    begin = end + 1;
  }
  EXPECT_GE(lines, 200u);
}

}  // namespace

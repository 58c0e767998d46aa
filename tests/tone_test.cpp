/*
 * Checks Beep from two sides: which ToneOutput a call reaches, and what ALSA makes of it. The
 * routing tests put recording outputs in place with ScopedToneOutput and compare the logged calls.
 * The ALSA tests play in a forked child, which returns its result and timing through a pipe and
 * leaves its stderr in the test's directory, along with a WAV file where the configuration asks
 * for one. The parent then decodes the WAV and measures its length, pitch, peak and both ends.
 */
#include "tone.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace {

// ---- Routing ---------------------------------------------------------------

class RecordingOutput : public ToneOutput {
 public:
  explicit RecordingOutput(BOOL result = TRUE) : m_result(result) {}
  BOOL Play(DWORD frequency, DWORD milliseconds) override {
    calls.emplace_back(frequency, milliseconds);
    return m_result;
  }
  // Pairs of (frequency, milliseconds) in call order, kept in the output itself so tests can read
  // them after its scope has ended.
  std::vector<std::pair<DWORD, DWORD>> calls;

 private:
  BOOL m_result;
};

using Calls = std::vector<std::pair<DWORD, DWORD>>;

TEST(ScopedToneOutputTest, ScopesNestAndRestore) {
  RecordingOutput outer;
  RecordingOutput inner;
  {
    ScopedToneOutput outerScope(outer);
    EXPECT_TRUE(Beep(440, 10));
    {
      ScopedToneOutput innerScope(inner);
      EXPECT_TRUE(Beep(880, 20));
    }
    // Must land in outer again: ending the inner scope has to bring back the previous output, not
    // just clear the routing.
    EXPECT_TRUE(Beep(1000, 30));
  }
  EXPECT_EQ(outer.calls, (Calls{{440, 10}, {1000, 30}}));
  EXPECT_EQ(inner.calls, (Calls{{880, 20}}));
}

TEST(ScopedToneOutputTest, BeepReportsTheOutputsResult) {
  RecordingOutput failing(FALSE);
  ScopedToneOutput scope(failing);
  EXPECT_FALSE(Beep(440, 10));
  // The logged call shows that FALSE came from the output, not from a rejection before it was
  // reached.
  EXPECT_EQ(failing.calls, (Calls{{440, 10}}));
}

TEST(ScopedToneOutputTest, RoutingBelongsToTheConstructingThread) {
  RecordingOutput mainOutput;
  RecordingOutput threadOutput;
  ScopedToneOutput mainScope(mainOutput);
  // The latches fix the order: the thread sets up its scope, this thread beeps 1000, then the
  // other beeps 2000. With one routing for the whole process, the later scope would also catch
  // this thread's beep.
  std::latch threadScoped(1);
  std::latch mainBeeped(1);
  std::thread other([&] {
    ScopedToneOutput threadScope(threadOutput);
    threadScoped.count_down();
    mainBeeped.wait();
    Beep(2000, 2);
  });
  threadScoped.wait();  // both scopes are alive now
  Beep(1000, 1);
  mainBeeped.count_down();
  other.join();
  Beep(1000, 3);  // the other thread's scope ended without touching ours
  EXPECT_EQ(mainOutput.calls, (Calls{{1000, 1}, {1000, 3}}));
  EXPECT_EQ(threadOutput.calls, (Calls{{2000, 2}}));
}

TEST(BeepTest, FrequenciesOutsideTheAudibleRangeFailWithoutPlaying) {
  // The range is inclusive: 37 and 32767 pass, while their outer neighbours 36 and 32768 return
  // FALSE and never reach the output.
  const struct {
    DWORD frequency;
    bool accepted;
  } cases[] = {{0, false}, {36, false}, {37, true}, {32767, true}, {32768, false}, {MAXDWORD, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    RecordingOutput output;
    ScopedToneOutput scope(output);
    EXPECT_EQ(Beep(c.frequency, 50), c.accepted ? TRUE : FALSE);
    EXPECT_EQ(output.calls.size(), c.accepted ? 1u : 0u);
  }
}

// ---- ALSA, through a configuration of the test's own -------------------------
//
// ALSA reads its configuration once per process, so every case runs in a
// forked child that points ALSA_CONFIG_PATH at the case's file before its
// first ALSA call. The parent never touches ALSA.

struct Outcome {
  // Crosses the pipe as raw bytes, so the struct must stay trivially copyable, without strings or
  // pointers. The -1 values mark an outcome that never arrived.
  BOOL result = -1;
  long long elapsedMs = -1;
};

class AlsaToneTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) const { return m_dir.File(name); }

  // Runs `call` in a child whose ALSA configuration is `config` and whose
  // stderr goes to a file; returns what the call returned and how long it took.
  Outcome RunWithConfig(const std::string& config, const std::function<BOOL()>& call) {
    const std::string configPath = PathOf("asound.conf");
    // The temporary stream is destroyed at the end of this statement, so the file is written out
    // and closed before the fork.
    std::ofstream(configPath) << config;
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "pipe";
      return {};
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      setenv("ALSA_CONFIG_PATH", configPath.c_str(), 1);
      // Truncating drops what an earlier case in the same test wrote, so Stderr() shows the latest
      // run only.
      const int err = open(PathOf("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(2);
      Outcome outcome;
      const auto start = std::chrono::steady_clock::now();
      outcome.result = call();
      outcome.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start).count();
      const bool sent = write(fds[1], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
      // Returning would carry on with the parent's tests in a second process, and exit() would
      // flush stdio buffers copied by the fork. Status 2 means stderr could not be redirected, 3
      // that the outcome could not be sent.
      _exit(sent ? 0 : 3);
    }
    // While the parent held its own write end, read would block forever if the child died early.
    // With it closed, read returns 0 and the outcome keeps its -1 values.
    close(fds[1]);
    Outcome outcome;
    const ssize_t got = read(fds[0], &outcome, sizeof outcome);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(got, static_cast<ssize_t>(sizeof outcome));
    return outcome;
  }

  std::string Stderr() const {
    std::ifstream in(PathOf("stderr"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  TempDir m_dir;
};

struct Recording {
  unsigned rate = 0;
  std::vector<std::int16_t> samples;
};

// Little-endian: the loop starts at the highest byte, so 44 AC 00 00 (hex) gives 0xAC44 = 44100.
// The unsigned char cast stops bytes from 0x80 up from being sign-extended over the higher bits.
// The caller must keep at + width within bytes.
std::uint32_t Le(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Reads a WAV file of mono 16-bit samples; the data chunk runs to the end
// of the file when its size field was never filled in.
Recording ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  Recording recording;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    ADD_FAILURE() << "not a WAV file: " << bytes.size() << " bytes";
    return recording;
  }
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = Le(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      EXPECT_EQ(Le(bytes, body, 2), 1u);       // PCM
      EXPECT_EQ(Le(bytes, body + 2, 2), 1u);   // mono
      EXPECT_EQ(Le(bytes, body + 14, 2), 16u); // bits
      recording.rate = Le(bytes, body + 4, 4);
    } else if (id == "data") {
      // With the body at 44, a size of 0 and a file of 1044 bytes, length is 1000, which makes 500
      // samples.
      const std::size_t length = (size == 0 || body + size > bytes.size()) ? bytes.size() - body : size;
      for (std::size_t i = 0; i + 1 < length; i += 2) {
        recording.samples.push_back(static_cast<std::int16_t>(Le(bytes, body + i, 2)));
      }
      break;
    }
    // Chunks are padded to an even length: one of size 5 takes up 6 bytes.
    at = body + size + (size & 1);
  }
  return recording;
}

// Pitch from the spacing of the first and last rising zero crossings,
// interpolated between samples.
double MeasuredFrequency(const Recording& r) {
  double first = -1;
  double last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < r.samples.size(); ++i) {
    const double a = r.samples[i - 1];
    const double b = r.samples[i];
    if (a < 0 && b >= 0) {
      // With a = -100, b = 300 and i = 5, the crossing lies a quarter of the way on, at 4.25.
      const double t = static_cast<double>(i - 1) + (-a) / (b - a);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  // N crossings enclose N - 1 periods: 101 crossings spread over 10000 samples at 48000 Hz give
  // 480 Hz. A single crossing spans no period and would divide by zero.
  if (crossings < 2) return 0;
  return (crossings - 1) / (last - first) * r.rate;
}

int Peak(const Recording& r) {
  int peak = 0;
  for (std::int16_t s : r.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

TEST_F(AlsaToneTest, PlaysTheRequestedPitchForTheRequestedTime) {
  const struct {
    DWORD frequency;
    DWORD milliseconds;
  } cases[] = {{440, 300}, {1000, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.milliseconds << " ms");
    const std::string wav = PathOf("tone.wav");
    // Otherwise a run that wrote nothing would be judged by the previous case's recording.
    std::filesystem::remove(wav);
    // The file plugin stores the samples and the null slave discards them, so no sound card is
    // needed.
    const std::string config = "pcm.!default {\n"
                               "  type file\n"
                               "  slave { pcm { type null } }\n"
                               "  file \"" + wav + "\"\n"
                               "  format \"wav\"\n"
                               "}\n";
    const Outcome outcome = RunWithConfig(config, [&] { return Beep(c.frequency, c.milliseconds); });
    EXPECT_EQ(outcome.result, TRUE);
    EXPECT_EQ(Stderr(), "");
    const Recording recording = ReadWav(wav);
    // The rate stays 0 when no format chunk was found, and the next line divides by it.
    ASSERT_GT(recording.rate, 0u);
    const double lengthMs = 1000.0 * static_cast<double>(recording.samples.size()) / recording.rate;
    EXPECT_NEAR(lengthMs, c.milliseconds, 10.0);
    EXPECT_NEAR(MeasuredFrequency(recording), c.frequency, c.frequency * 0.02);
    EXPECT_GT(Peak(recording), 3000);
    // Faded in: the first samples are far below the peak, so no click.
    EXPECT_LT(std::abs(static_cast<int>(recording.samples.front())), Peak(recording) / 10);
    // A tone cut off at full height would click too, so the end must have faded out.
    EXPECT_LT(std::abs(static_cast<int>(recording.samples.back())), Peak(recording) / 10);
  }
}

TEST_F(AlsaToneTest, MissingDeviceFailsAtOnceAndSilently) {
  const struct {
    const char* label;
    const char* config;
  } cases[] = {
      {"hw card that does not exist", "pcm.!default { type hw card 99 }\n"},
      {"no default device defined", "# nothing\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Outcome outcome = RunWithConfig(c.config, [] { return Beep(440, 3000); });
    EXPECT_EQ(outcome.result, FALSE);
    // Far less than the tone would have lasted: it was never played.
    EXPECT_LT(outcome.elapsedMs, 1500);
    // The ALSA library prints its errors to stderr by default, so an empty file shows they were
    // kept quiet.
    EXPECT_EQ(Stderr(), "");
  }
}

TEST_F(AlsaToneTest, EmptyToneSucceedsWithoutADevice) {
  const Outcome outcome = RunWithConfig("pcm.!default { type hw card 99 }\n", [] {
    // Calls the output directly, past Beep and its routing. The same configuration makes a 3000 ms
    // tone fail above, so TRUE here means that zero length does not depend on a working device.
    AlsaToneOutput alsa;
    return alsa.Play(440, 0);
  });
  EXPECT_EQ(outcome.result, TRUE);
}

}  // namespace

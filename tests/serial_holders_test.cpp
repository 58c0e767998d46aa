// Ports that someone else holds: the UUCP lock files serial programs
// share, other processes with the device open, and the line on standard
// error that says who.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "lock_file.h"
#include "pty_pair.h"
#include "serial.h"
#include "serial_open.h"
#include "simlogger.h"
#include "stderr_capture.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace {

using polvane::serial::LockFile;
using polvane::serial::OpenPort;
using polvane::test::PtyPair;

// Another process, alive until this object goes; it holds `path` open when
// one is given, as a plain reader (`cat`) would.
class OtherProcess {
 public:
  explicit OtherProcess(const std::string& path = {}) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      const bool opened =
          path.empty() || open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK) >= 0;
      const char answer = opened ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char ignored;
      while (read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 'n';
    ok_ = pid_ > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~OtherProcess() { End(); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  bool Ok() const { return ok_; }
  pid_t Pid() const { return pid_; }

  // Lets the process end and waits until it has.
  void End() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool ok_ = false;
};

// The id of a process that has ended: a lock naming it is stale.
pid_t EndedProcess() {
  OtherProcess gone;
  const pid_t pid = gone.Pid();
  gone.End();
  return pid;
}

std::string LockText(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

std::string ProcessName() { return "test_serial"; }

HANDLE OpenCom1(const std::string& lockDirectory) {
  return OpenPort("COM1", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, lockDirectory);
}

// ---------------------------------------------------------------------------
// Lock files on their own.

TEST(LockFileTest, TakesFreeAndStaleLocksAndHonoursLiveOnes) {
  OtherProcess live;
  ASSERT_TRUE(live.Ok());
  const std::string livePid = std::to_string(live.Pid());
  const struct {
    const char* what;
    std::optional<std::string> before;  // the file found, if any
    std::optional<pid_t> heldBy;        // refused, naming this holder
  } cases[] = {
      {"no lock", std::nullopt, std::nullopt},
      {"stale: its process has ended", LockText(EndedProcess()), std::nullopt},
      {"a leftover naming this process's id", LockText(getpid()), std::nullopt},
      {"live", LockText(live.Pid()), live.Pid()},
      {"live, written without padding", livePid + "\n", live.Pid()},
      {"empty: its writer may not have written yet", "", pid_t{0}},
      {"naming no process", "our modem\n", pid_t{0}},
      {"a number and more", livePid + "x\n", pid_t{0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("LCK..ttyUSB0");
    if (c.before) WriteWholeFile(path, *c.before);

    std::variant<LockFile, LockFile::Held> result = LockFile::Take(dir.Path(), "ttyUSB0");
    if (c.heldBy) {
      const LockFile::Held* held = std::get_if<LockFile::Held>(&result);
      ASSERT_NE(held, nullptr);
      EXPECT_EQ(held->holder, *c.heldBy);
      EXPECT_EQ(held->path, path);
      EXPECT_EQ(ReadWholeFile(path), *c.before);  // left alone
      continue;
    }
    {
      const LockFile* lock = std::get_if<LockFile>(&result);
      ASSERT_NE(lock, nullptr);
      EXPECT_EQ(lock->Path(), path);
      EXPECT_EQ(ReadWholeFile(path), LockText(getpid()));
      result = LockFile::Held{};  // drops the lock
    }
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(LockFileTest, LeavesALockItNoLongerOwns) {
  OtherProcess other;
  ASSERT_TRUE(other.Ok());
  TempDir dir;
  const std::string path = dir.File("LCK..ttyS0");
  {
    std::variant<LockFile, LockFile::Held> result = LockFile::Take(dir.Path(), "ttyS0");
    ASSERT_TRUE(std::holds_alternative<LockFile>(result));
    // Someone took our lock for stale and the device with it.
    WriteWholeFile(path, LockText(other.Pid()));
  }
  EXPECT_EQ(ReadWholeFile(path), LockText(other.Pid()));
}

// Without a lock directory we can write in, the device is still usable,
// and a live lock that can be read there still refuses it.
TEST(LockFileTest, GoesOnWithoutALockWhereNoneCanBeKept) {
  TempDir dir;
  {
    std::variant<LockFile, LockFile::Held> absent =
        LockFile::Take(dir.File("no-such-dir"), "ttyUSB0");
    ASSERT_TRUE(std::holds_alternative<LockFile>(absent));
    EXPECT_EQ(std::get<LockFile>(absent).Path(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.File("no-such-dir")));
  }

  OtherProcess live;
  ASSERT_TRUE(live.Ok());
  const std::string locks = dir.File("locks");
  ASSERT_EQ(mkdir(locks.c_str(), 0700), 0);
  WriteWholeFile(locks + "/LCK..ttyUSB1", LockText(live.Pid()));
  // Readable, not writable, for whoever runs the lookups below.
  const bool root = geteuid() == 0;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(locks.c_str(), root ? 0755 : 0555), 0);
  ScopedUnprivileged nobody;

  std::variant<LockFile, LockFile::Held> unwritable = LockFile::Take(locks, "ttyUSB0");
  ASSERT_TRUE(std::holds_alternative<LockFile>(unwritable));
  EXPECT_EQ(std::get<LockFile>(unwritable).Path(), "");
  EXPECT_FALSE(std::filesystem::exists(locks + "/LCK..ttyUSB0"));

  std::variant<LockFile, LockFile::Held> held = LockFile::Take(locks, "ttyUSB1");
  ASSERT_TRUE(std::holds_alternative<LockFile::Held>(held));
  EXPECT_EQ(std::get<LockFile::Held>(held).holder, live.Pid());
}

// ---------------------------------------------------------------------------
// Opening a port someone else holds.

class HeldPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Open());
    // Reached through a link, as a udev name or the simulated logger's
    // --link would be; the lock is named after the device itself.
    ASSERT_EQ(symlink(pty_.SlavePath().c_str(), link_.c_str()), 0);
    ASSERT_EQ(setenv("POLVANE_COM1", link_.c_str(), 1), 0);
    ASSERT_EQ(mkdir(locks_.c_str(), 0755), 0);
    lockPath_ = locks_ + "/LCK.." + std::filesystem::path(pty_.SlavePath()).filename().string();
  }

  // "Polvane: COM1 (<link>): Device or resource busy (<holder>)\n"
  std::string BusyLine(const std::string& holder) const {
    return "Polvane: COM1 (" + link_ + "): Device or resource busy (" + holder + ")\n";
  }

  // The port opens now, holds our lock file while open and drops it at close.
  void ExpectOpensAndLocks() {
    StderrCapture err;
    const HANDLE port = OpenCom1(locks_);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << err.Text();
    EXPECT_EQ(ReadWholeFile(lockPath_), LockText(getpid()));
    EXPECT_TRUE(CloseHandle(port));
    EXPECT_FALSE(std::filesystem::exists(lockPath_));
    EXPECT_EQ(err.Text(), "");
  }

  bool PortLineIsCooked() const {
    termios line{};
    return pty_.PortLine(&line) && (line.c_lflag & ICANON) != 0;
  }

  PtyPair pty_;
  TempDir dir_;
  std::string link_ = dir_.File("com1");
  std::string locks_ = dir_.File("locks");
  std::string lockPath_;
};

// A plain reader takes no lock at all; only /proc shows it. The refused
// open leaves the line as the holder has it (a fresh terminal is cooked)
// and no lock file behind.
TEST_F(HeldPortTest, AnotherProcessWithTheDeviceOpenRefusesIt) {
  ASSERT_TRUE(PortLineIsCooked());
  OtherProcess reader(pty_.SlavePath());
  ASSERT_TRUE(reader.Ok());
  {
    StderrCapture err;
    EXPECT_EQ(OpenCom1(locks_), INVALID_HANDLE_VALUE);
    EXPECT_EQ(err.Text(), BusyLine("held by process " + std::to_string(reader.Pid()) + " \"" +
                                   ProcessName() + "\""));
  }
  EXPECT_TRUE(PortLineIsCooked());
  EXPECT_FALSE(std::filesystem::exists(lockPath_));

  reader.End();
  ExpectOpensAndLocks();
}

TEST_F(HeldPortTest, LiveLockRefusesStaleLockIsReplaced) {
  OtherProcess locker;  // a program that follows the convention, port closed just now
  ASSERT_TRUE(locker.Ok());
  WriteWholeFile(lockPath_, LockText(locker.Pid()));
  {
    StderrCapture err;
    EXPECT_EQ(OpenCom1(locks_), INVALID_HANDLE_VALUE);
    EXPECT_EQ(err.Text(), BusyLine("held by process " + std::to_string(locker.Pid()) + " \"" +
                                   ProcessName() + "\", lock file " + lockPath_));
  }
  EXPECT_EQ(ReadWholeFile(lockPath_), LockText(locker.Pid()));
  EXPECT_TRUE(PortLineIsCooked());

  locker.End();  // died without removing its lock
  ExpectOpensAndLocks();
}

TEST_F(HeldPortTest, ALockNamingNoProcessRefusesAndSaysWhere) {
  WriteWholeFile(lockPath_, "");
  StderrCapture err;
  EXPECT_EQ(OpenCom1(locks_), INVALID_HANDLE_VALUE);
  EXPECT_EQ(err.Text(), BusyLine("lock file " + lockPath_));
}

// Our own second handle is refused by flock before any lock file is read,
// so it does not take our lock file for another's; the first keeps it.
TEST_F(HeldPortTest, SecondHandleInThisProcessIsRefusedAndKeepsOurLock) {
  const HANDLE first = OpenCom1(locks_);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  {
    StderrCapture err;
    EXPECT_EQ(OpenCom1(locks_), INVALID_HANDLE_VALUE);
    EXPECT_EQ(err.Text(), "Polvane: COM1 (" + link_ + "): Device or resource busy\n");
  }
  EXPECT_EQ(ReadWholeFile(lockPath_), LockText(getpid()));
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_FALSE(std::filesystem::exists(lockPath_));
}

// The simulated logger, run as its own program, plays the device on the
// master side and must not hold the port side while it waits for the
// receiver, or the receiver would take it for a busy port.
TEST(SimulatedLoggerProcessTest, LeavesThePortToTheReceiver) {
  const std::string log = ";one;two\r\n";
  int path[2];
  ASSERT_EQ(pipe(path), 0);
  const pid_t logger = fork();
  ASSERT_GE(logger, 0);
  if (logger == 0) {
    close(path[0]);
    LoggerOptions options;
    options.log.assign(log.begin(), log.end());
    SimulatedLogger simulated(std::move(options));
    const std::string port = simulated.PortPath() + "\n";
    if (write(path[1], port.data(), port.size()) != static_cast<ssize_t>(port.size())) _exit(1);
    close(path[1]);
    simulated.Run();  // one session: returns once the receiver has closed
    _exit(0);
  }
  // Whatever fails below, the logger does not outlive the test.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{logger};
  close(path[1]);
  std::string portPath;
  char c;
  while (read(path[0], &c, 1) == 1 && c != '\n') portPath += c;
  close(path[0]);
  ASSERT_FALSE(portPath.empty());
  ASSERT_EQ(setenv("POLVANE_COM1", portPath.c_str(), 1), 0);

  TempDir locks;
  StderrCapture err;
  const HANDLE port = OpenCom1(locks.Path());
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << err.Text();
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = 57600;
  ASSERT_TRUE(SetCommState(port, &dcb));
  const COMMTIMEOUTS timeouts{0, 0, 5000, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
  std::string got(log.size(), '\0');
  DWORD count = 0;
  EXPECT_TRUE(ReadFile(port, got.data(), static_cast<DWORD>(got.size()), &count, nullptr));
  got.resize(count);
  EXPECT_EQ(got, log);
  EXPECT_TRUE(CloseHandle(port));
  EXPECT_EQ(err.Text(), "");

  int status = -1;
  EXPECT_EQ(waitpid(logger, &status, 0), logger);
  reaper.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

// The program as it starts from a shell, a menu or a session: the real
// executable, run in a scratch directory, with the environment and signals
// a test chooses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "receiver_prefs.h"
#include "temp_dir.h"

extern char** environ;

namespace {

// Far longer than a start or an orderly end takes, even under sanitizers.
constexpr std::chrono::seconds kPatience{60};

struct Launch {
  std::string executable;
  std::vector<std::string> argv;        // argv[0] included
  std::vector<std::string> removeEnv;   // variable names
  std::vector<std::string> addEnv;      // "NAME=value"
};

class Process {
 public:
  // Starts `launch` in `dir`, standard output and error into files there,
  // with the three termination signals at their defaults whatever the
  // test runner left (a background job ignores SIGINT).
  Process(const Launch& launch, const TempDir& dir) : m_dir(dir) {
    std::vector<std::string> env;
    const std::set<std::string> removed(launch.removeEnv.begin(), launch.removeEnv.end());
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      if (!removed.count(text.substr(0, text.find('=')))) env.push_back(text);
    }
    env.insert(env.end(), launch.addEnv.begin(), launch.addEnv.end());

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addchdir_np(&files, dir.Path().c_str());
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, OutPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, ErrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args, envp;
    for (const std::string& a : launch.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&m_pid, launch.executable.c_str(), &files, &attributes, args.data(), envp.data()) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
  }

  ~Process() {
    if (m_pid > 0 && !m_status) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // Waits for the process to end; nullopt (and it is killed) when it is
  // still running after a generous wait.
  std::optional<int> Status() {
    if (!m_status) WaitUntil([] { return false; });
    if (!m_status) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
    return m_status;
  }

  // Polls `ready` until it holds; false when the process ended first or
  // it never did.
  bool WaitUntil(const std::function<bool()>& ready) {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < deadline;) {
      if (ready()) return true;
      int status = 0;
      if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
      if (m_status) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Whether the process holds `path` open (seen in /proc, without
  // touching the file).
  bool HoldsOpen(const std::filesystem::path& path) const {
    std::error_code failed;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", failed))
      if (std::filesystem::read_symlink(fd.path(), failed) == path) return true;
    return false;
  }

  std::string Out() const { return ReadWholeFile(OutPath()); }
  std::string Err() const { return ReadWholeFile(ErrPath()); }

 private:
  std::string OutPath() const { return m_dir.File("stdout"); }
  std::string ErrPath() const { return m_dir.File("stderr"); }

  const TempDir& m_dir;
  pid_t m_pid = -1;
  std::optional<int> m_status;
};

const std::vector<std::string> kDisplayVariables = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY",
                                                     "XDG_SESSION_TYPE"};

Launch Offscreen(const std::string& executable, std::vector<std::string> argv) {
  return {executable, std::move(argv), kDisplayVariables, {"QT_QPA_PLATFORM=offscreen"}};
}

std::string PrefsBytesOf(const ReceiverPrefs& prefs) {
  const PrefsBytes bytes = EncodePrefs(prefs);
  return std::string(bytes.begin(), bytes.end());
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The name comes from the executable file, and the command line reaches
// neither the program nor the toolkit: whatever name, link or arguments it
// was started with, the start-up is the same.
TEST(Startup, NameAndToolkitIgnoreHowTheProgramWasStarted) {
  TempDir dir;
  const std::string link = dir.File("renamed-link");
  std::filesystem::create_symlink(POLVANE_PROBE, link);
  const std::string name = BaseName(POLVANE_PROBE);
  const std::string expected = "name=" + name + "\ntoolkit name=" + name + "\ntoolkit arguments=" + name +
                               "\nplatform=offscreen\nlayout=left to right\n";
  const struct {
    const char* how;
    std::string executable;
    std::vector<std::string> argv;
  } starts[] = {
      {"plainly", POLVANE_PROBE, {POLVANE_PROBE}},
      {"through a link of another name", link, {link}},
      {"with another argv[0]", POLVANE_PROBE, {"polvane"}},
      {"with toolkit options", POLVANE_PROBE,
       {"polvane", "-platform", "minimal", "-reverse", "-style", "windows", "-name", "other", "-qwindowtitle", "x"}},
  };
  std::string plainStyle;
  for (const auto& start : starts) {
    SCOPED_TRACE(start.how);
    Process probe(Offscreen(start.executable, start.argv), dir);
    ASSERT_TRUE(probe.Started());
    const std::optional<int> status = probe.Status();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << probe.Err();
    const std::string out = probe.Out();
    const std::size_t styleAt = out.find("style=");
    ASSERT_NE(styleAt, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, styleAt), expected);
    if (plainStyle.empty()) plainStyle = out.substr(styleAt);
    EXPECT_EQ(out.substr(styleAt), plainStyle) << "-style must not choose the style";
  }
}

// Without a display: one line that says what is missing, and status 1,
// however the display is missing and whatever the command line asks.
TEST(Startup, WithoutADisplayOneLineAndStatusOne) {
  const struct {
    const char* what;
    std::vector<std::string> env;
    std::vector<std::string> arguments;
  } cases[] = {
      {"no display variable", {}, {}},
      {"a display that is not there", {"DISPLAY=:99999"}, {}},
      {"a Wayland socket that is not there", {"WAYLAND_DISPLAY=polvane-test-none", "XDG_SESSION_TYPE=wayland"}, {}},
      {"arguments that would pick a platform", {"DISPLAY=:99999"}, {"-platform", "offscreen"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Launch launch{POLVANE_EXECUTABLE, {"Polvane"}, kDisplayVariables, c.env};
    // As in any session: without it the Wayland library itself complains.
    launch.removeEnv.push_back("XDG_RUNTIME_DIR");
    launch.addEnv.push_back("XDG_RUNTIME_DIR=" + dir.Path().string());
    launch.argv.insert(launch.argv.end(), c.arguments.begin(), c.arguments.end());
    Process polvane(launch, dir);
    ASSERT_TRUE(polvane.Started());
    const std::optional<int> status = polvane.Status();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string err = polvane.Err();
    EXPECT_EQ(err.rfind("Polvane: ", 0), 0u) << err;
    EXPECT_NE(err.find("graphical session (X11 or Wayland)"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "exactly one line: " << err;
    EXPECT_FALSE(std::filesystem::exists(dir.File(kPrefsFileName))) << "gave up before the window";
  }
}

// SIGTERM, SIGINT and SIGHUP close the window as its close box does: the
// settings are saved (an empty preference file becomes the 12 bytes of the
// settings shown), then the program ends by the signal.
TEST(Startup, TerminationSignalsSaveTheSettingsThenEndByTheSignal) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    const std::string prefs = dir.File(kPrefsFileName);
    WriteWholeFile(prefs, "");
    Process polvane(Offscreen(POLVANE_EXECUTABLE, {"Polvane"}), dir);
    ASSERT_TRUE(polvane.Started());
    // The file is held open from the load of the settings on.
    ASSERT_TRUE(polvane.WaitUntil([&] { return polvane.HoldsOpen(prefs); })) << polvane.Err();
    EXPECT_EQ(ReadWholeFile(prefs), "") << "kept at its size until the save";
    ASSERT_EQ(kill(polvane.Pid(), signal), 0);
    const std::optional<int> status = polvane.Status();
    ASSERT_TRUE(status.has_value()) << "the window did not close";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "status " << *status;
    EXPECT_EQ(ReadWholeFile(prefs), PrefsBytesOf(kDefaultPrefs));
  }
}

// A signal while a message box is open before the window has run (a named
// pipe as the preference file cannot be opened): the box closes, the
// window never stays, and the program ends by the signal.
TEST(Startup, SignalDuringAStartUpMessageBoxEndsTheProgram) {
  TempDir dir;
  const std::string prefs = dir.File(kPrefsFileName);
  ASSERT_EQ(mkfifo(prefs.c_str(), 0600), 0);
  Process polvane(Offscreen(POLVANE_EXECUTABLE, {"Polvane"}), dir);
  ASSERT_TRUE(polvane.Started());
  // The line on standard error comes just before the box.
  ASSERT_TRUE(polvane.WaitUntil([&] { return polvane.Err().find(kPrefsFileName) != std::string::npos; }))
      << polvane.Err();
  ASSERT_EQ(kill(polvane.Pid(), SIGTERM), 0);
  const std::optional<int> status = polvane.Status();
  ASSERT_TRUE(status.has_value()) << "the box or the window stayed";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
  struct stat info {};
  ASSERT_EQ(lstat(prefs.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace

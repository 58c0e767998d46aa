// The preference file: each starting state of the file, loaded, then saved
// with settings the user changed meanwhile.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "capture_harness.h"
#include "pipe_release.h"
#include "stderr_capture.h"
#include "unprivileged.h"

namespace {


class PrefsTest : public CaptureTest {
 protected:
  std::string PrefsPath() const { return m_dir.File(kPrefsFileName); }
};

struct FileState {
  const char* what;
  std::optional<std::string> contents;  // none: no file
  mode_t fileMode;
  mode_t dirMode;
  bool unprivileged;  // permissions only stop a user who is not root
  ReceiverPrefs loaded;
  bool refused;  // "Error creating preference file!" and nothing saved
  std::optional<std::string> afterLoad;  // file right after the load, when checked
};

TEST_F(PrefsTest, EachFileStateLoadsAndSavesAsItShould) {
  // The settings every row saves, as three four-byte fields. Whatever an accepted file held
  // before, the save must leave exactly these bytes; the six-byte file grows to twelve.
  const std::string twelve = PrefsRecord(2, 1, 0);
  // A missing file is written with the defaults during the load, while an empty one stays empty
  // until the save. In the six-byte row the baud field is complete and gives 3; only the low two
  // bytes of the port field are there, so its upper half keeps the default's zeros and the port
  // becomes 0xffff, and the handshake stays 1. Values out of range are loaded unchanged.
  const FileState states[] = {
      {"no file", std::nullopt, 0644, 0755, false, {4, 0, 1}, false, PrefsRecord(4, 0, 1)},
      {"1, 1, 0", PrefsRecord(1, 1, 0), 0644, 0755, false, {1, 1, 0}, false, PrefsRecord(1, 1, 0)},
      {"empty", std::string(), 0644, 0755, false, {4, 0, 1}, false, std::string()},
      {"short: low-order bytes of a part-covered field", std::string("\x03\0\0\0\xff\xff", 6),
       0644, 0755, false, {3, 0xffff, 1}, false, std::nullopt},
      {"out of range", PrefsRecord(7, 9, -3), 0644, 0755, false, {7, 9, -3}, false, std::nullopt},
      {"read-only file", PrefsRecord(1, 1, 0), 0444, 0755, true, {4, 0, 1}, true, PrefsRecord(1, 1, 0)},
      {"unwritable directory", std::nullopt, 0644, 0555, true, {4, 0, 1}, true, std::nullopt},
  };
  for (const FileState& s : states) {
    SCOPED_TRACE(s.what);
    m_events.clear();
    std::filesystem::remove(PrefsPath());
    chmod(m_dir.Path().c_str(), 0755);
    // The file is created while the directory still allows it; only then are the modes tightened.
    if (s.contents) {
      WriteWholeFile(PrefsPath(), *s.contents);
      chmod(PrefsPath().c_str(), s.fileMode);
    }
    chmod(m_dir.Path().c_str(), s.dirMode);

    ObservedReceiver receiver;
    StderrCapture stderrLines;
    {
      // Root ignores permission bits, so the marked rows give up root for both the load and the
      // save. The block ends before the chmod below, which needs the first user's rights again.
      std::optional<ScopedUnprivileged> user;
      if (s.unprivileged) user.emplace();
      receiver.LoadPrefs();
      EXPECT_EQ(receiver.m_nBaudIndex, s.loaded.nBaudIndex);
      EXPECT_EQ(receiver.m_nPortIndex, s.loaded.nPortIndex);
      EXPECT_EQ(receiver.m_bHandshake, s.loaded.bHandshake);
      // Checked before the save, which would hide what the load left.
      if (s.afterLoad) {
        EXPECT_EQ(ReadWholeFile(PrefsPath()), *s.afterLoad);
      }

      receiver.m_nBaudIndex = 2;
      receiver.m_nPortIndex = 1;
      receiver.m_bHandshake = 0;
      receiver.SavePrefs();
    }
    chmod(m_dir.Path().c_str(), 0755);

    // A refusal also names the file on standard error; a first run, which
    // creates the file, is no failure and says nothing.
    const std::vector<std::string> lines = stderrLines.ProgramLines();
    if (s.refused) {
      // One line for load and save together: the save after a refused load stays quiet. The
      // assertion also protects the use of lines[0].
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].rfind("Polvane: " + std::filesystem::canonical(m_dir.Path()).string() + "/" +
                                   kPrefsFileName + ": ",
                               0),
                0u)
          << lines[0];
    } else {
      EXPECT_TRUE(lines.empty()) << lines.front();
    }
    if (s.refused) {
      EXPECT_EQ(m_events, (Events{"box: Error creating preference file!"}));
      // A refused save neither creates the file nor removes one that was there.
      EXPECT_EQ(std::filesystem::exists(PrefsPath()), s.contents.has_value());
      if (s.contents) {
        EXPECT_EQ(ReadWholeFile(PrefsPath()), *s.contents);
      }
    } else {
      EXPECT_TRUE(m_events.empty());
      EXPECT_EQ(ReadWholeFile(PrefsPath()), twelve);
    }
  }
}

TEST_F(PrefsTest, FileIsHeldFromLoadToSave) {
  ObservedReceiver receiver;
  receiver.LoadPrefs();
  CFile other;
  // LoadPrefs leaves the file open without sharing, so even the same process cannot open it this
  // way until SavePrefs lets go.
  EXPECT_FALSE(other.Open(kPrefsFileName, CFile::modeReadWrite));
  receiver.SavePrefs();
  EXPECT_TRUE(other.Open(kPrefsFileName, CFile::modeReadWrite));
}

// The save writes over the first twelve bytes and does not truncate, so a file of sixteen bytes
// stays sixteen and still ends in "tail".
TEST_F(PrefsTest, LongerFileKeepsItsTailAndLength) {
  WriteWholeFile(PrefsPath(), PrefsRecord(0, 1, 1) + "tail");
  ObservedReceiver receiver;
  receiver.LoadPrefs();
  EXPECT_EQ(receiver.m_nBaudIndex, 0);
  receiver.m_nBaudIndex = 3;
  receiver.SavePrefs();
  EXPECT_EQ(ReadWholeFile(PrefsPath()), PrefsRecord(3, 1, 1) + "tail");
}

TEST_F(PrefsTest, SecondHolderGetsDefaultsAndLeavesTheFileAlone) {
  WriteWholeFile(PrefsPath(), PrefsRecord(1, 1, 0));
  ObservedReceiver first;
  first.LoadPrefs();

  ObservedReceiver second;
  second.LoadPrefs();
  EXPECT_EQ(m_events, (Events{"box: Error creating preference file!"}));
  EXPECT_EQ(second.m_nBaudIndex, 4);
  EXPECT_EQ(second.m_nPortIndex, 0);
  EXPECT_EQ(second.m_bHandshake, 1);
  // The second window holds no file, so its save changes nothing; the first still holds it, and
  // its later save goes through.
  second.SavePrefs();
  EXPECT_EQ(ReadWholeFile(PrefsPath()), PrefsRecord(1, 1, 0));

  first.m_nBaudIndex = 2;
  first.SavePrefs();
  EXPECT_EQ(ReadWholeFile(PrefsPath()), PrefsRecord(2, 1, 0));
}

TEST_F(PrefsTest, SaveGoesToTheFileLoadedEvenAfterTheDirectoryChanged) {
  ObservedReceiver receiver;
  receiver.LoadPrefs();
  TempDir elsewhere;
  // The directory changes between load and save, so saving by the bare name would create a second
  // file here. The first file must end as 4, 1, 1: the defaults with the port changed.
  ScopedCurrentDir moved(elsewhere.Path());
  receiver.m_nPortIndex = 1;
  receiver.SavePrefs();
  EXPECT_EQ(ReadWholeFile(PrefsPath()), PrefsRecord(4, 1, 1));
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File(kPrefsFileName)));
}

struct SpecialFile {
  const char* what;
  std::function<void(const std::string& path)> make;
  const char* reason;
};

// A preference file that is not a regular file cannot be opened: the
// window starts at once with the defaults, and the file stays as it was.
TEST_F(PrefsTest, FileThatIsNotARegularFileGivesTheDefaults) {
  // The directory and socket rows expect the system's own error text, the other two a text naming
  // the file type.
  const SpecialFile kinds[] = {
      {"named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "Is a named pipe, not a regular file"},
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "Is a directory"},
      {"device", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); },
       "Is a character device, not a regular file"},
      {"socket",
       [](const std::string& p) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         // The socket's file stays on disk after its descriptor is closed.
         close(fd);
       },
       "No such device or address"},
  };
  for (const SpecialFile& kind : kinds) {
    SCOPED_TRACE(kind.what);
    m_events.clear();
    std::filesystem::remove_all(PrefsPath());
    kind.make(PrefsPath());
    // symlink_status looks at the link itself, so the device row checks that the link to /dev/null
    // is still a link after the save.
    const auto type = std::filesystem::symlink_status(PrefsPath()).type();

    ObservedReceiver receiver;
    StderrCapture stderrLines;
    {
      // Opening a named pipe can block until its other end is opened; a fired guard means the load
      // did so.
      PipeRelease guard(PrefsPath());
      receiver.LoadPrefs();
      EXPECT_FALSE(guard.Fired()) << "the load waited for another program";
    }
    EXPECT_EQ(m_events, (Events{"box: Error creating preference file!"}));
    EXPECT_EQ(receiver.m_nBaudIndex, 4);
    EXPECT_EQ(receiver.m_nPortIndex, 0);
    EXPECT_EQ(receiver.m_bHandshake, 1);
    receiver.SavePrefs();
    EXPECT_EQ(std::filesystem::symlink_status(PrefsPath()).type(), type);
    EXPECT_EQ(stderrLines.ProgramLines(),
              (std::vector<std::string>{"Polvane: " + std::filesystem::canonical(m_dir.Path()).string() + "/" +
                                        kPrefsFileName + ": " + kind.reason}));
  }
}

}  // namespace

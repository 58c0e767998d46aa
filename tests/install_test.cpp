// What `cmake --install` puts on a machine, installed into a scratch
// DESTDIR under an unusual prefix and checked the way the desktop, the
// software centre and man will read it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "resources.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// No leading slash: appending an absolute path with fs::path's operator/ would discard the DESTDIR
// in front of it. The install command adds the slash itself.
constexpr char kPrefix[] = "opt/polvane-check";
constexpr char kAppId[] = POLVANE_APP_ID;

// status is the exit code, or -1 when the command could not be started or did not exit normally.
struct Outcome {
  int status;
  std::string output;  // standard output and standard error together
};

// popen hands the text to a shell. The appended 2>&1 binds to the last command in the string only,
// so a command with its own redirections has to be wrapped in braces.
Outcome Shell(const std::string& command) {
  Outcome outcome{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return outcome;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) outcome.output.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// One installation shared by every test of this file.
class InstalledTree : public testing::Test {
 protected:
  // gtest calls this once before the first test. The result is kept, not asserted here, so that
  // SetUp can report it in each test. CMake puts DESTDIR in front of the prefix, so the tree lands
  // in opt/polvane-check below the scratch directory.
  static void SetUpTestSuite() {
    s_destdir = new TempDir;
    s_install = Shell("DESTDIR='" + s_destdir->Path().string() + "' cmake --install '" POLVANE_BUILD_DIR
                    "' --prefix /" + kPrefix);
  }
  static void TearDownTestSuite() {
    delete s_destdir;
    s_destdir = nullptr;
  }
  // A fatal failure here makes gtest skip the test body, so no test looks at a tree that was not
  // installed.
  void SetUp() override { ASSERT_EQ(s_install.status, 0) << s_install.output; }

  // Usable only between SetUpTestSuite and TearDownTestSuite, while s_destdir is set; relative
  // must not begin with a slash.
  static fs::path Installed(const std::string& relative) { return s_destdir->Path() / kPrefix / relative; }
  static std::string Id() { return kAppId; }

  static TempDir* s_destdir;
  static Outcome s_install;
};

TempDir* InstalledTree::s_destdir = nullptr;
Outcome InstalledTree::s_install;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST_F(InstalledTree, HoldsTheProgramItsCommandsAndItsDesktopFiles) {
  enum Kind { Program, LinkToPolvane, ManLinkToPolvane, Data };
  const struct {
    std::string path;
    Kind kind;
  } expected[] = {
      {"bin/Polvane", Program},
      {"bin/polvane", LinkToPolvane},
      {"bin/polvane-simlogger", Program},
      {"share/applications/" + Id() + ".desktop", Data},
      {"share/metainfo/" + Id() + ".metainfo.xml", Data},
      {"share/man/man1/polvane.1.gz", Data},
      {"share/man/man1/Polvane.1.gz", ManLinkToPolvane},
      {"share/man/man1/polvane-simlogger.1.gz", Data},
      {"share/doc/polvane/copyright", Data},
      {"share/doc/polvane/changelog.gz", Data},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.path);
    const fs::path path = Installed(e.path);
    // symlink_status does not follow links. With status, bin/polvane would be reported as the
    // regular file it points to and the link checks would fail.
    const fs::file_status status = fs::symlink_status(path);
    switch (e.kind) {
      case Program:
        ASSERT_TRUE(fs::is_regular_file(status));
        EXPECT_NE(status.permissions() & fs::perms::others_exec, fs::perms::none);
        break;
      case LinkToPolvane:
        // Relative, so the tree works wherever it is installed.
        ASSERT_TRUE(fs::is_symlink(status));
        EXPECT_EQ(fs::read_symlink(path), "Polvane");
        break;
      case ManLinkToPolvane:
        ASSERT_TRUE(fs::is_symlink(status));
        EXPECT_EQ(fs::read_symlink(path), "polvane.1.gz");
        break;
      case Data:
        ASSERT_TRUE(fs::is_regular_file(status));
        EXPECT_GT(fs::file_size(path), 0u);
        EXPECT_EQ(status.permissions() & fs::perms::others_exec, fs::perms::none);
        break;
    }
  }
  // The lowercase command starts the same program.
  EXPECT_TRUE(fs::equivalent(Installed("bin/polvane"), Installed("bin/Polvane")));
}

// A file that cannot be opened gives an empty string rather than an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of `key` in the [Desktop Entry] group, or "" without one.
std::string DesktopValue(const std::string& entry, const std::string& key) {
  // Group headers are not looked at: the first matching line wins, so [Desktop Entry] must come
  // first. Matching key plus '=' at the line start keeps Exec from finding TryExec= and Icon from
  // finding Icon[de]=.
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  return "";
}

TEST_F(InstalledTree, DesktopEntryIsValidAndStartsTheInstalledCommandWithItsIcon) {
  const fs::path desktop = Installed("share/applications/" + Id() + ".desktop");
  const Outcome check = Shell("desktop-file-validate " + Quoted(desktop));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output, "");  // not even a hint

  const std::string entry = ReadText(desktop);
  const std::string exec = DesktopValue(entry, "Exec");
  ASSERT_FALSE(exec.empty());
  // Exec is taken as a bare command name; with an argument, such as polvane %f, the whole text
  // would be looked up as a file name.
  EXPECT_TRUE(fs::exists(Installed("bin/" + exec))) << exec << " is not an installed command";
  EXPECT_EQ(DesktopValue(entry, "Icon"), Id());
  EXPECT_EQ(DesktopValue(entry, "Terminal"), "false");
}

TEST_F(InstalledTree, MetainfoIsValidAndLaunchesTheDesktopEntry) {
  const fs::path metainfo = Installed("share/metainfo/" + Id() + ".metainfo.xml");
  // Pedantic: every remark appstreamcli has is a failure here.
  const Outcome check = Shell("appstreamcli validate --no-net --pedantic --no-color " + Quoted(metainfo));
  EXPECT_EQ(check.status, 0) << check.output;
  // The newline form finds a remark on any later line; the starts_with check covers the first
  // line, which has no newline in front.
  EXPECT_EQ(check.output.find("\nP:"), std::string::npos) << check.output;
  EXPECT_FALSE(check.output.starts_with("P:")) << check.output;

  const std::string text = ReadText(metainfo);
  EXPECT_NE(text.find("<id>" + Id() + "</id>"), std::string::npos);
  EXPECT_NE(text.find(">" + Id() + ".desktop</launchable>"), std::string::npos);
}

TEST_F(InstalledTree, ManualPagesFormatWithoutWarnings) {
  // The braces in the command decide what is captured. Inside them >/dev/null drops the formatted
  // page, and the 2>&1 added by Shell applies to the whole group, so warnings still reach the
  // pipe. Without them both streams would go to /dev/null and the empty-output check would prove
  // nothing.
  for (const char* page : {"polvane.1.gz", "Polvane.1.gz", "polvane-simlogger.1.gz"}) {
    SCOPED_TRACE(page);
    // As lintian checks a page: any line on standard error is a fault.
    const Outcome formatted =
        Shell("{ LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " +
              Quoted(Installed(std::string("share/man/man1/") + page)) + " >/dev/null; }");
    EXPECT_EQ(formatted.status, 0) << formatted.output;
    EXPECT_EQ(formatted.output, "");
  }
  // What the page is for, as a reader looks it up.
  const Outcome text = Shell("MANWIDTH=200 man -l " + Quoted(Installed("share/man/man1/polvane.1.gz")));
  ASSERT_EQ(text.status, 0) << text.output;
  for (const char* topic : {"POLVANE_COM1", "POLVANE_COM2", "/dev/ttyS0", "/dev/ttyS1", "Gavotin.prf",
                            "home directory", "dialout", "polvane-simlogger"})
    EXPECT_NE(text.output.find(topic), std::string::npos) << topic;
}

// Dereferences the lookup unchecked, so the test asserts that icon 128 exists before calling this.
QImage IconImage(std::size_t index) {
  const std::string& xpm = FindIconImages(128)->at(index);
  return QImage::fromData(QByteArray(xpm.data(), static_cast<qsizetype>(xpm.size())), "XPM")
      .convertToFormat(QImage::Format_ARGB32);
}

TEST_F(InstalledTree, ThemeIconsAreTheWindowIconEnlargedByWholePixels) {
  ASSERT_NE(FindIconImages(128), nullptr);
  const QImage large = IconImage(0);  // 32 x 32
  const QImage small = IconImage(1);  // 16 x 16
  // Each size uses a source that divides it evenly: 48 is 3 times 16 but not a multiple of 32,
  // while 64, 128 and 256 are 2, 4 and 8 times 32.
  const struct {
    int size;
    const QImage* source;
  } icons[] = {{16, &small}, {32, &large}, {48, &small}, {64, &large}, {128, &large}, {256, &large}};
  for (const auto& icon : icons) {
    SCOPED_TRACE(icon.size);
    const std::string dir = std::to_string(icon.size) + "x" + std::to_string(icon.size);
    const QImage png(QString::fromStdString(Installed("share/icons/hicolor/" + dir + "/apps/" + Id() + ".png")),
                     "PNG");
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.width(), icon.size);
    ASSERT_EQ(png.height(), icon.size);
    const int scale = icon.size / icon.source->width();
    // Mismatches are counted, so a wrong 256-pixel icon gives one failure rather than up to 65536.
    // Integer division maps each target pixel to its source: at size 48, pixel (47, 5) with scale
    // 3 compares with (15, 1).
    int differing = 0;
    for (int y = 0; y < icon.size; ++y)
      for (int x = 0; x < icon.size; ++x)
        if (png.pixel(x, y) != icon.source->pixel(x / scale, y / scale)) ++differing;
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace

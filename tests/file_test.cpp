/*
 * Checks CFile against real files in a temporary directory: which open modes create, truncate or
 * refuse, what Read, Write and Seek return, and how one open object keeps others out. The tests
 * mostly open a CFile, act on it, close it and then read the path back independently, so they
 * judge what reached the disk and not just the return values. Later tests use pipes, sockets,
 * directories and devices, where an open could block. Those opens go through a guard that turns a
 * hang into a failure. The last test checks the file name and reason reported by a failed open.
 */
#include "file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "pipe_release.h"
#include "temp_dir.h"

namespace {

// Gives each test a fresh directory, removed afterwards.
class FileTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) const { return m_dir.File(name); }

  static void Put(const std::string& path, const std::string& content) { WriteWholeFile(path, content); }
  static std::string Get(const std::string& path) { return ReadWholeFile(path); }

  TempDir m_dir;
};

// One row of the open-mode table: the flags, whether the file is there beforehand, and the outcome
// expected from Open and on disk.
struct ModeCase {
  const char* label;
  UINT flags;
  bool exists;
  bool opens;
  const char* contentAfter;  // nullptr: the file must not exist afterwards
};

// Create mode empties an existing file, and without it a missing file stays missing. Create
// combined with plain read is refused outright: the existing file keeps "old content" and a
// missing one is not made.
TEST_F(FileTest, ModesOnExistingAndMissingFiles) {
  const ModeCase cases[] = {
      {"read, existing", CFile::modeRead, true, true, "old content"},
      {"read, missing", CFile::modeRead, false, false, nullptr},
      {"readwrite, existing", CFile::modeReadWrite, true, true, "old content"},
      {"readwrite, missing", CFile::modeReadWrite, false, false, nullptr},
      {"create|readwrite, existing", CFile::modeCreate | CFile::modeReadWrite, true, true, ""},
      {"create|readwrite, missing", CFile::modeCreate | CFile::modeReadWrite, false, true, ""},
      {"create|write, existing", CFile::modeCreate | CFile::modeWrite, true, true, ""},
      {"create|write, missing", CFile::modeCreate | CFile::modeWrite, false, true, ""},
      {"create|read, existing", CFile::modeCreate | CFile::modeRead, true, false, "old content"},
      {"create|read, missing", CFile::modeCreate | CFile::modeRead, false, false, nullptr},
  };
  int n = 0;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own name, f0, f1 and so on, so a file left by one case cannot count as
    // existing in the next.
    const std::string path = PathOf(("f" + std::to_string(n++)).c_str());
    if (c.exists) Put(path, "old content");
    {
      // The block destroys the CFile before the content is compared, so the check sees the file
      // after it has been released.
      CFile file;
      EXPECT_EQ(file.Open(path.c_str(), c.flags), c.opens ? TRUE : FALSE);
      EXPECT_EQ(file.IsOpen(), c.opens ? TRUE : FALSE);
    }
    if (c.contentAfter == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(path));
    } else {
      EXPECT_EQ(Get(path), c.contentAfter);
    }
  }
}

TEST_F(FileTest, ReadAndWriteFollowTheMode) {
  const std::string path = PathOf("data");
  Put(path, "abcdef");
  char buffer[16] = {};
  {
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    // Asking for 16 bytes of a 6-byte file returns 6: a short count is a normal result, not an
    // error.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);  // end of file
    EXPECT_FALSE(file.Write("x", 1));
  }
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_TRUE(file.Write("new", 3));
  // Reading through a write-only open returns 0, the same value as end of file, so a caller cannot
  // tell the two apart from the count.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  file.Close();
  EXPECT_EQ(Get(path), "new");
}

TEST_F(FileTest, SecondOpenOfAHeldFileFailsUntilClosed) {
  // The two loops try each mode against each mode, 16 pairs, because a read-only holder must keep
  // out a reader just as it does a writer.
  const UINT modes[] = {CFile::modeRead, CFile::modeReadWrite, CFile::modeCreate | CFile::modeReadWrite,
                        CFile::modeCreate | CFile::modeWrite};
  const std::string path = PathOf("held");
  for (UINT first : modes) {
    for (UINT second : modes) {
      SCOPED_TRACE(testing::Message() << std::hex << "first 0x" << first << ", second 0x" << second);
      Put(path, "keep me");
      CFile holder;
      ASSERT_TRUE(holder.Open(path.c_str(), first));
      if ((first & CFile::modeCreate) != 0) {
        // Opening in create mode has just emptied the file, so the holder writes the same seven
        // bytes again. The content check below then works for all modes.
        ASSERT_TRUE(holder.Write("keep me", 7));
      }
      CFile other;
      EXPECT_FALSE(other.Open(path.c_str(), second));
      EXPECT_FALSE(other.IsOpen());
      // The holder is still open here, so its Write must already have reached the file without
      // waiting for Close.
      EXPECT_EQ(Get(path), "keep me");  // a refused create-mode open truncates nothing
      holder.Close();
      // The object whose open was refused is used again: a failed Open must leave it ready for
      // another try.
      EXPECT_TRUE(other.Open(path.c_str(), second));
    }
  }
}

// The holder's position must survive as well as its bytes. After ten digits, "AB" has to land at
// offset 10 and give 12 bytes; a truncation by the refused open would lose the digits.
TEST_F(FileTest, RefusedCreateLeavesHeldContentAndPosition) {
  const std::string path = PathOf("log");
  CFile holder;
  ASSERT_TRUE(holder.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
  ASSERT_TRUE(holder.Write("0123456789", 10));
  CFile intruder;
  EXPECT_FALSE(intruder.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(std::filesystem::file_size(path), 10u);
  ASSERT_TRUE(holder.Write("AB", 2));
  holder.Close();
  EXPECT_EQ(Get(path), "0123456789AB");
}

TEST_F(FileTest, OpenOnAnOpenObjectFailsAndKeepsIt) {
  const std::string first = PathOf("first");
  const std::string second = PathOf("second");
  CFile file;
  ASSERT_TRUE(file.Open(first.c_str(), CFile::modeCreate | CFile::modeWrite));
  // The refusal must come before the second path is touched, otherwise create mode would leave an
  // empty file there.
  EXPECT_FALSE(file.Open(second.c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_TRUE(file.Write("still first", 11));
  file.Close();
  EXPECT_EQ(Get(first), "still first");
}

// On Linux /dev/full accepts the open and fails each write with "no space left", which makes a
// disk-full error repeatable.
TEST_F(FileTest, WriteToAFullDeviceFails) {
  CFile full;
  ASSERT_TRUE(full.Open("/dev/full", CFile::modeWrite));
  EXPECT_FALSE(full.Write("data", 4));
}

// Without an open file each call reports its own failure value: 0 from Read, FALSE from Write, -1
// from Seek.
TEST_F(FileTest, OperationsOnAClosedFileFail) {
  CFile file;
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_FALSE(file.Write(&byte, 1));
  EXPECT_EQ(file.Seek(0, CFile::begin), -1);
  file.Close();  // harmless
}

TEST_F(FileTest, SeekToStartThenWriteOverwritesInPlace) {
  const std::string path = PathOf("header");
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
  ASSERT_TRUE(file.Write("xxxx-body-of-log", 16));
  EXPECT_EQ(file.Seek(0, CFile::begin), 0);
  ASSERT_TRUE(file.Write("HEAD", 4));
  // Seek returns the resulting position, so a move of 0 from the current place is a way to ask for
  // it: 4 after writing "HEAD".
  EXPECT_EQ(file.Seek(0, CFile::current), 4);
  EXPECT_EQ(file.Seek(-100, CFile::begin), -1);
  EXPECT_EQ(file.Seek(0, CFile::current), 4);  // a failed seek moves nothing
  EXPECT_EQ(file.Seek(0, CFile::end), 16);
  file.Close();
  EXPECT_EQ(Get(path), "HEAD-body-of-log");
}

TEST_F(FileTest, DestructorReleasesTheFile) {
  const std::string path = PathOf("scoped");
  {
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(file.Write("z", 1));
  }
  CFile again;
  EXPECT_TRUE(again.Open(path.c_str(), CFile::modeReadWrite));
  EXPECT_EQ(Get(path), "z");
}

TEST_F(FileTest, NewFilesFollowTheUmask) {
  const std::string path = PathOf("perm");
  // A mask of 027 removes group write and all access for others, so a request of 0666 gives 0640.
  const mode_t old = umask(027);
  CFile file;
  const BOOL opened = file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite);
  // The mask belongs to the whole process. It is restored before the first ASSERT, which could
  // leave the test early and pass the mask on to later tests.
  umask(old);
  ASSERT_TRUE(opened);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Opens `path` as the program would. Should the open wait for another
// program after all, the guard releases it after a generous wait and the
// test fails instead of hanging.
BOOL OpenGuarded(CFile& file, const std::string& path, UINT flags, CFileException* error = nullptr) {
  // The guard must exist before Open starts, because a blocked Open gives this thread no chance to
  // set one up.
  PipeRelease guard(path);
  const BOOL opened = file.Open(path.c_str(), flags, error);
  EXPECT_FALSE(guard.Fired()) << "the open waited for another program";
  return opened;
}

// A listening-free socket file, the kind a program leaves behind.
void MakeSocketFile(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be strictly shorter than the field, since the copy below includes the
  // terminating NUL.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // bind creates the entry in the file system, and closing the descriptor does not remove it. That
  // leaves a socket file nobody serves.
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

struct SpecialCase {
  const char* label;
  const char* path;  // nullptr: the special file the case names, in the test's directory
  UINT flags;
  bool opens;
};

// Files that are not regular: opening never waits for another program, and
// read access needs a regular file.
TEST_F(FileTest, SpecialFilesNeverMakeTheOpenWait) {
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketFile = PathOf("sock");
  MakeSocketFile(socketFile);
  const std::string directory = PathOf("dir");
  std::filesystem::create_directory(directory);
  // The path pointers borrow from the strings above, which must stay alive and unchanged while the
  // cases run. Only write access to the device succeeds; the pipe refuses even that while it has
  // no reader.
  const SpecialCase cases[] = {
      {"pipe without reader, read", fifo.c_str(), CFile::modeRead, false},
      {"pipe without reader, readwrite", fifo.c_str(), CFile::modeReadWrite, false},
      {"pipe without reader, create|readwrite", fifo.c_str(), CFile::modeCreate | CFile::modeReadWrite, false},
      {"pipe without reader, write", fifo.c_str(), CFile::modeWrite, false},
      {"pipe without reader, create|write", fifo.c_str(), CFile::modeCreate | CFile::modeWrite, false},
      {"socket, readwrite", socketFile.c_str(), CFile::modeReadWrite, false},
      {"socket, create|write", socketFile.c_str(), CFile::modeCreate | CFile::modeWrite, false},
      {"directory, read", directory.c_str(), CFile::modeRead, false},
      {"directory, readwrite", directory.c_str(), CFile::modeReadWrite, false},
      {"directory, create|write", directory.c_str(), CFile::modeCreate | CFile::modeWrite, false},
      {"device, read", "/dev/null", CFile::modeRead, false},
      {"device, readwrite", "/dev/null", CFile::modeReadWrite, false},
      {"device, create|readwrite", "/dev/null", CFile::modeCreate | CFile::modeReadWrite, false},
      {"device, write", "/dev/null", CFile::modeWrite, true},
      {"device, create|write", "/dev/null", CFile::modeCreate | CFile::modeWrite, true},
  };
  for (const SpecialCase& c : cases) {
    SCOPED_TRACE(c.label);
    CFile file;
    EXPECT_EQ(OpenGuarded(file, c.path, c.flags), c.opens ? TRUE : FALSE);
    EXPECT_EQ(file.IsOpen(), c.opens ? TRUE : FALSE);
  }
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "create mode must not replace a device";
}

// With a reader a pipe takes the writes, and they wait for the reader as
// writes to a pipe do: more than the pipe holds arrives whole.
TEST_F(FileTest, PipeWithAReaderTakesEveryByte) {
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening the read end with O_NONBLOCK returns at once although no writer exists yet; a plain
  // open would wait for one.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // 1 MiB is far more than a Linux pipe holds by default (64 KiB), so Write can finish only while
  // the other thread drains it.
  const std::string sent(1 << 20, 'x');
  std::string received;
  {
    CFile file;
    ASSERT_TRUE(OpenGuarded(file, fifo, CFile::modeCreate | CFile::modeWrite));
    // Started once the writer is there: until then a read sees end of file.
    std::thread draining([&] {
      char chunk[4096];
      for (;;) {
        const ssize_t n = read(reader, chunk, sizeof chunk);
        if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
        if (n == 0) return;  // the writer closed
        // On the non-blocking reader a negative result usually means the pipe is empty for now, so
        // the loop pauses a millisecond and tries again.
        if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    EXPECT_TRUE(file.Write(sent.data(), static_cast<UINT>(sent.size())));
    // Close has to come before join: the thread ends only on end of file, which it sees once the
    // writer is gone.
    file.Close();
    draining.join();
  }
  close(reader);
  EXPECT_EQ(received.size(), sent.size());
}

// `prepare` puts the obstacle at the path before the open, and `reason` is the exact text the
// failure must report.
struct ReasonCase {
  const char* label;
  std::function<void(const std::string& path)> prepare;
  UINT flags;
  const char* reason;
};

// A failed open says which file, as an absolute path, and why.
TEST_F(FileTest, FailedOpenSaysWhichFileAndWhy) {
  ScopedCurrentDir here(m_dir.Path());
  // Declared outside the loop because the "held" case opens it inside `prepare`, and it must still
  // hold the file when the second open is tried.
  CFile holder;
  const ReasonCase cases[] = {
      {"missing", [](const std::string&) {}, CFile::modeReadWrite, "No such file or directory"},
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }, CFile::modeReadWrite,
       "Is a directory"},
      {"pipe", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, CFile::modeReadWrite,
       "Is a named pipe, not a regular file"},
      {"pipe without reader, write", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
       CFile::modeCreate | CFile::modeWrite, "No such device or address"},
      {"held",
       [&](const std::string& p) { ASSERT_TRUE(holder.Open(p.c_str(), CFile::modeCreate | CFile::modeWrite)); },
       CFile::modeReadWrite, "Held open by another program"},
  };
  int n = 0;
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "r" + std::to_string(n++);
    // The obstacle is made under its full path but opened by its bare name, so an absolute name in
    // the error must have been worked out from the current directory.
    c.prepare(PathOf(name.c_str()));
    CFile file;
    CFileException error;
    ASSERT_FALSE(OpenGuarded(file, name, c.flags, &error));
    // canonical resolves symbolic links in the temporary directory's path, so the expected name is
    // the real location.
    EXPECT_EQ(error.m_strFileName, (std::filesystem::canonical(m_dir.Path()) / name).string());
    EXPECT_EQ(error.m_strReason, c.reason);
  }
  // A successful open must not write to the error object, so the marker texts have to survive.
  CFileException untouched{"before", "before"};
  CFile file;
  ASSERT_TRUE(file.Open("fresh", CFile::modeCreate | CFile::modeWrite, &untouched));
  EXPECT_EQ(untouched.m_strFileName, "before");
  EXPECT_EQ(untouched.m_strReason, "before");
}

}  // namespace

#include "file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

struct ModeCase {
  const char* label;
  UINT flags;
  bool exists;
  bool opens;
  const char* contentAfter;  // nullptr: the file must not exist afterwards
};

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
    const std::string path = PathOf(("f" + std::to_string(n++)).c_str());
    if (c.exists) Put(path, "old content");
    {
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
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);  // end of file
    EXPECT_FALSE(file.Write("x", 1));
  }
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_TRUE(file.Write("new", 3));
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  file.Close();
  EXPECT_EQ(Get(path), "new");
}

TEST_F(FileTest, SecondOpenOfAHeldFileFailsUntilClosed) {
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
        ASSERT_TRUE(holder.Write("keep me", 7));
      }
      CFile other;
      EXPECT_FALSE(other.Open(path.c_str(), second));
      EXPECT_FALSE(other.IsOpen());
      EXPECT_EQ(Get(path), "keep me");  // a refused create-mode open truncates nothing
      holder.Close();
      EXPECT_TRUE(other.Open(path.c_str(), second));
    }
  }
}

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
  EXPECT_FALSE(file.Open(second.c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_TRUE(file.Write("still first", 11));
  file.Close();
  EXPECT_EQ(Get(first), "still first");
}

TEST_F(FileTest, WriteToAFullDeviceFails) {
  CFile full;
  ASSERT_TRUE(full.Open("/dev/full", CFile::modeWrite));
  EXPECT_FALSE(full.Write("data", 4));
}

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
  const mode_t old = umask(027);
  CFile file;
  const BOOL opened = file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite);
  umask(old);
  ASSERT_TRUE(opened);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace

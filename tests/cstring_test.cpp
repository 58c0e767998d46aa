/*
 * Pins CString down as a byte string with a known length: high bytes, embedded NULs and null
 * pointers go through construction, concatenation and comparison, and Bytes() shows the whole
 * contents where the C string view stops at the first NUL.
 */
#include "cstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CStringTest, KeepsHighBytesUnchanged) {
  const char raw[] = {'\xFF', '\x80', 'A', '\xC3', '\0'};
  const CString s(raw);
  ASSERT_EQ(s.GetLength(), 4);
  EXPECT_EQ(static_cast<unsigned char>(s[0]), 0xFFu);
  EXPECT_EQ(static_cast<unsigned char>(s[1]), 0x80u);
  EXPECT_EQ(static_cast<unsigned char>(s.GetAt(3)), 0xC3u);
  // sizeof raw is 5, so the terminating NUL is compared too.
  EXPECT_EQ(std::memcmp(static_cast<const char*>(s), raw, sizeof raw), 0);
}

TEST(CStringTest, ByteCountConstructorKeepsEmbeddedNuls) {
  // The literal is split because \xFFc would be read as a single escape.
  const CString s("ab\0\xFF" "c", 5);
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s.Bytes(), std::string("ab\0\xFF" "c", 5));
  EXPECT_STREQ(static_cast<const char*>(s), "ab");
  EXPECT_NE(s, CString("ab"));
  EXPECT_TRUE(CString("xyz", 0).IsEmpty());
  EXPECT_TRUE(CString("xyz", -1).IsEmpty());
}

TEST(CStringTest, NullPointerGivesEmpty) {
  EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
  CString s("x");
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringTest, ConcatenationKeepsEveryByteOfBothSides) {
  const CString a("\x01\0\x02", 3);
  const CString b("\xFE");
  EXPECT_EQ((a + b).Bytes(), std::string("\x01\0\x02\xFE", 4));
  EXPECT_EQ(a.GetLength(), 3);  // operands untouched

  CString c("head");
  c += CString("\0tail", 5);
  EXPECT_EQ(c.Bytes(), std::string("head\0tail", 9));
  // Appending a string to itself must add its old nine bytes once: 9 + 9 = 18.
  c += c;
  EXPECT_EQ(c.GetLength(), 18);
}

TEST(CStringTest, ComparisonIsByteExact) {
  EXPECT_EQ(CString("\x80\xFF"), CString(std::string_view("\x80\xFF")));
  EXPECT_NE(CString("abc"), CString("abd"));
  EXPECT_NE(CString("abc"), CString("ab"));
  EXPECT_NE(CString("a"), CString("A"));
  // The difference lies after the NUL, where strcmp would not look.
  EXPECT_NE(CString("a\0b", 3), CString("a\0c", 3));
}

}  // namespace

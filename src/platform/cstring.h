// Single-byte string. Bytes are kept as they are: no encoding is assumed,
// and a NUL byte can only end a string built from a C string.
#pragma once

#include <string>
#include <string_view>

#include "win_types.h"

class CString {
 public:
  CString() = default;
  CString(const char* text);                  // up to the first NUL; nullptr gives empty
  CString(const char* bytes, int length);     // exactly `length` bytes
  CString(std::string_view bytes);

  int GetLength() const { return static_cast<int>(m_bytes.size()); }
  bool IsEmpty() const { return m_bytes.empty(); }
  void Empty() { m_bytes.clear(); }
  char GetAt(int index) const { return m_bytes[static_cast<std::size_t>(index)]; }
  char operator[](int index) const { return GetAt(index); }

  operator const char*() const { return m_bytes.c_str(); }
  const std::string& Bytes() const { return m_bytes; }

  CString& operator=(const char* text);
  CString& operator+=(const CString& other);
  friend CString operator+(const CString& a, const CString& b);
  friend bool operator==(const CString& a, const CString& b) = default;

  // Replaces the text with string `id` of the program's string table.
  // Returns FALSE, leaving the text unchanged, when there is no such string.
  BOOL LoadString(UINT id);

 private:
  std::string m_bytes;
};

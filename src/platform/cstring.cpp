#include "cstring.h"

CString::CString(const char* text) : m_bytes(text != nullptr ? text : "") {}

// A negative length from a miscounting caller yields an empty string rather
// than undefined behaviour.
CString::CString(const char* bytes, int length)
    : m_bytes(bytes != nullptr && length > 0 ? std::string(bytes, static_cast<std::size_t>(length))
                                             : std::string()) {}

CString::CString(std::string_view bytes) : m_bytes(bytes) {}

CString& CString::operator=(const char* text) {
  m_bytes = text != nullptr ? text : "";
  return *this;
}

CString& CString::operator+=(const CString& other) {
  m_bytes += other.m_bytes;
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

// The preference record: the three line settings as they are stored in the
// preference file, three signed 32-bit little-endian integers and nothing
// else (12 bytes).
#pragma once

#include <array>
#include <cstdint>

struct ReceiverPrefs {
  std::int32_t nBaudIndex;
  std::int32_t nPortIndex;
  std::int32_t bHandshake;
};

inline constexpr ReceiverPrefs kDefaultPrefs{4, 0, 1};
inline constexpr unsigned kPrefsRecordSize = 12;
inline constexpr const char* kPrefsFileName = "Gavotin.prf";

using PrefsBytes = std::array<unsigned char, kPrefsRecordSize>;

// The file form of `prefs`.
PrefsBytes EncodePrefs(const ReceiverPrefs& prefs);

// The record held by `bytes` (any bytes are a valid record).
ReceiverPrefs DecodePrefs(const PrefsBytes& bytes);

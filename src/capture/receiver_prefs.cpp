/*
 * Converts the preference record to and from its file bytes with shifts, so neither the machine's
 * byte order nor the struct's layout affects the file.
 */
#include "receiver_prefs.h"

namespace {

void PutLittleEndian(std::int32_t value, unsigned char* out) {
  // Shifted as unsigned, lowest byte first: 4 becomes 04 00 00 00 and -1 becomes FF FF FF FF.
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t GetLittleEndian(const unsigned char* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

PrefsBytes EncodePrefs(const ReceiverPrefs& prefs) {
  PrefsBytes bytes{};
  PutLittleEndian(prefs.nBaudIndex, &bytes[0]);
  PutLittleEndian(prefs.nPortIndex, &bytes[4]);
  PutLittleEndian(prefs.bHandshake, &bytes[8]);
  return bytes;
}

ReceiverPrefs DecodePrefs(const PrefsBytes& bytes) {
  return {GetLittleEndian(&bytes[0]), GetLittleEndian(&bytes[4]), GetLittleEndian(&bytes[8])};
}

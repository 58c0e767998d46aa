#include "tone.h"

namespace {

// The output Beep uses on this thread; nullptr means ALSA's default device.
thread_local ToneOutput* t_current = nullptr;

// The range Beep accepts; outside it the call fails as it does on Windows.
constexpr DWORD kLowestFrequency = 37;
constexpr DWORD kHighestFrequency = 32767;

}  // namespace

ScopedToneOutput::ScopedToneOutput(ToneOutput& output) : m_previous(t_current) { t_current = &output; }

ScopedToneOutput::~ScopedToneOutput() { t_current = m_previous; }

BOOL Beep(DWORD frequency, DWORD milliseconds) {
  if (frequency < kLowestFrequency || frequency > kHighestFrequency) return FALSE;
  if (t_current != nullptr) return t_current->Play(frequency, milliseconds);
  AlsaToneOutput alsa;
  return alsa.Play(frequency, milliseconds);
}

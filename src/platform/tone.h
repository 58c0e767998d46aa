// Tones. Beep plays a sine tone and returns after it has played. Where
// tones go is an interface with one real backend (ALSA's default device) and
// a silent one; a ScopedToneOutput routes this thread's Beep calls to another
// output while it lives, which is how tests observe tones.
#pragma once

#include "win_types.h"

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Plays `frequency` Hz for `milliseconds`; returns after the tone, or FALSE
  // at once when it cannot be played.
  virtual BOOL Play(DWORD frequency, DWORD milliseconds) = 0;
};

// ALSA's "default" PCM device. Without a usable device Play returns FALSE at
// once and prints nothing. A tone of 0 ms succeeds without touching the
// device; 0 Hz fails. Tones at or above 24 kHz, which the device's rate
// cannot carry, play as silence of the requested length.
class AlsaToneOutput : public ToneOutput {
 public:
  BOOL Play(DWORD frequency, DWORD milliseconds) override;
};

// Plays nothing; always succeeds.
class NullToneOutput : public ToneOutput {
 public:
  BOOL Play(DWORD, DWORD) override { return TRUE; }
};

// While alive, Beep on the constructing thread goes to `output`. Scopes nest.
class ScopedToneOutput {
 public:
  explicit ScopedToneOutput(ToneOutput& output);
  ~ScopedToneOutput();
  ScopedToneOutput(const ScopedToneOutput&) = delete;
  ScopedToneOutput& operator=(const ScopedToneOutput&) = delete;

 private:
  ToneOutput* m_previous;
};

// Plays on the current output: the innermost ScopedToneOutput of this thread,
// else ALSA's default device. Returns FALSE, playing nothing, for a
// frequency outside 37..32767 Hz; otherwise what the output returns.
BOOL Beep(DWORD frequency, DWORD milliseconds);

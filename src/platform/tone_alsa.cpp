#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "tone.h"

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyMicroseconds = 50000;
// Long enough to take the click off the start and end of a tone, short
// enough not to be heard as a swell.
constexpr std::uint64_t kFadeFrames = kRate * 3 / 1000;
constexpr double kAmplitude = 0.4 * 32767.0;
constexpr std::size_t kChunkFrames = 1024;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports through a process-wide handler that prints to stderr by
// default. It is set once, before the first use, and never changed after.
void SilenceAlsa() {
  static const bool silenced = [] {
    snd_lib_error_set_handler(&IgnoreAlsaError);
    return true;
  }();
  (void)silenced;
}

class Pcm {
 public:
  // Opening without blocking keeps a device held by another program from
  // stalling the caller; writes are switched back to blocking afterwards so
  // that Play returns only after the tone.
  bool Open() {
    if (snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      m_pcm = nullptr;
      return false;
    }
    return snd_pcm_nonblock(m_pcm, 0) >= 0 &&
           snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                              kLatencyMicroseconds) >= 0;
  }

  bool Write(const std::int16_t* frames, std::size_t count) {
    while (count > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, frames, count);
      if (n < 0) n = snd_pcm_recover(m_pcm, static_cast<int>(n), 1);
      if (n < 0) return false;
      frames += n;
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Drain() { return snd_pcm_drain(m_pcm) >= 0; }

  ~Pcm() {
    if (m_pcm != nullptr) snd_pcm_close(m_pcm);
  }

 private:
  snd_pcm_t* m_pcm = nullptr;
};

// Sample `index` of a tone of `total` frames, faded in and out at its ends.
// Above half the rate a sine cannot be represented and would fold back into
// the audible range, so such a tone is played as silence of its length.
std::int16_t Sample(double frequency, std::uint64_t index, std::uint64_t total) {
  if (frequency * 2 >= kRate) return 0;
  const std::uint64_t fade = std::min(kFadeFrames, total / 2);
  const std::uint64_t edge = std::min(index, total - 1 - index);
  const double gain = edge < fade ? static_cast<double>(edge) / static_cast<double>(fade) : 1.0;
  const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(index) / kRate;
  return static_cast<std::int16_t>(std::lround(kAmplitude * gain * std::sin(phase)));
}

}  // namespace

BOOL AlsaToneOutput::Play(DWORD frequency, DWORD milliseconds) {
  if (frequency == 0) return FALSE;
  if (milliseconds == 0) return TRUE;
  SilenceAlsa();
  Pcm pcm;
  if (!pcm.Open()) return FALSE;
  const std::uint64_t total = std::uint64_t{milliseconds} * kRate / 1000;
  std::array<std::int16_t, kChunkFrames> chunk{};
  for (std::uint64_t start = 0; start < total; start += kChunkFrames) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkFrames, total - start));
    for (std::size_t i = 0; i < count; ++i) chunk[i] = Sample(frequency, start + i, total);
    if (!pcm.Write(chunk.data(), count)) return FALSE;
  }
  return pcm.Drain() ? TRUE : FALSE;
}

// A tone output that plays nothing and writes "beep <Hz>" into an event log,
// so tests can check which tones sounded and in what order relative to other
// events (message boxes) written to the same log.
#pragma once

#include <string>
#include <vector>

#include "tone.h"

class ToneRecorder : public ToneOutput {
 public:
  explicit ToneRecorder(std::vector<std::string>& log) : m_log(log), m_scope(*this) {}

  BOOL Play(DWORD frequency, DWORD /*milliseconds*/) override {
    m_log.push_back("beep " + std::to_string(frequency));
    return TRUE;
  }

 private:
  std::vector<std::string>& m_log;
  ScopedToneOutput m_scope;
};

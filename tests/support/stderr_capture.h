// Collects what this process writes on standard error while alive, so a
// test can check the program's diagnostic lines.
#pragma once

#include <string>
#include <vector>

class StderrCapture {
 public:
  // Sends standard error into a temporary file; throws when it cannot.
  StderrCapture();
  // Puts standard error back as it was.
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Everything written so far.
  std::string Text() const;

  // The lines written so far that start with "Polvane: ", in order
  // (the toolkit may write lines of its own, which are left out).
  std::vector<std::string> ProgramLines() const;

 private:
  int m_saved = -1;
  int m_file = -1;
};

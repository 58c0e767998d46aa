// Collects what is written on standard error (descriptor 2) while alive,
// for tests of the one-line failure reports.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <string>

class CapturedStderr {
 public:
  CapturedStderr() : saved_(dup(STDERR_FILENO)), file_(tmpfile()) {
    if (saved_ >= 0 && file_ != nullptr) dup2(fileno(file_), STDERR_FILENO);
  }
  ~CapturedStderr() {
    Restore();
    if (file_ != nullptr) fclose(file_);
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // Everything written so far; standard error is the terminal's again.
  std::string Text() {
    Restore();
    std::string text;
    if (file_ == nullptr) return text;
    rewind(file_);
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  int saved_;
  FILE* file_;
};

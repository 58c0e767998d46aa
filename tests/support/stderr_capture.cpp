/*
 * Points descriptor 2 at an unnamed temporary file, so stdio output and direct writes both land
 * there, and reads that file back while the capture goes on.
 */
#include "stderr_capture.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <system_error>

StderrCapture::StderrCapture() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  m_file = open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (m_file < 0) throw std::system_error(errno, std::generic_category(), "O_TMPFILE");
  // Text buffered earlier must reach the old destination, not the capture.
  fflush(stderr);
  m_saved = dup(STDERR_FILENO);
  if (m_saved < 0 || dup2(m_file, STDERR_FILENO) < 0) {
    close(m_file);
    throw std::system_error(errno, std::generic_category(), "dup2");
  }
}

StderrCapture::~StderrCapture() {
  fflush(stderr);
  dup2(m_saved, STDERR_FILENO);
  close(m_saved);
  close(m_file);
}

std::string StderrCapture::Text() const {
  fflush(stderr);
  std::string text;
  char chunk[4096];
  // The file offset is shared with descriptor 2, so pread with its own position is used: seeking
  // back would make later writes overwrite captured text.
  for (off_t at = 0;;) {
    const ssize_t n = pread(m_file, chunk, sizeof chunk, at);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

std::vector<std::string> StderrCapture::ProgramLines() const {
  std::vector<std::string> lines;
  std::istringstream in(Text());
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Polvane: ", 0) == 0) lines.push_back(line);
  return lines;
}

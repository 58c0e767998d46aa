// A guard for tests of code that must never wait on a named pipe: should
// the code under test get stuck in open() or read() on `path` anyway, the
// guard releases it after a generous wait, so the test fails on what it
// checks instead of hanging.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class PipeRelease {
 public:
  explicit PipeRelease(std::string path);
  ~PipeRelease();
  PipeRelease(const PipeRelease&) = delete;
  PipeRelease& operator=(const PipeRelease&) = delete;

  // True once the guard had to release a stuck caller.
  bool Fired();

 private:
  // Opens the pipe's other end (read-write, so a waiting reader or writer
  // is matched) and puts a few bytes in it, so a waiting read returns too.
  void Release();

  std::string m_path;
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  bool m_fired = false;
  int m_fd = -1;
  std::thread m_thread;
};

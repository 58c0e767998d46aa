#include "pipe_release.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

namespace {

// Far longer than any open of a file takes, even on a loaded machine.
constexpr std::chrono::seconds kPatience{20};

}  // namespace

PipeRelease::PipeRelease(std::string path) : m_path(std::move(path)) {
  m_thread = std::thread([this] {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_done.wait_for(lock, kPatience, [this] { return m_finished; })) return;
    m_fired = true;
    Release();
  });
}

PipeRelease::~PipeRelease() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
  }
  m_done.notify_all();
  m_thread.join();
  if (m_fd >= 0) close(m_fd);
}

bool PipeRelease::Fired() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fired;
}

void PipeRelease::Release() {
  // Kept open until the guard goes, so the bytes stay readable.
  m_fd = open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (m_fd < 0) return;
  const char bytes[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  [[maybe_unused]] const ssize_t ignored = write(m_fd, bytes, sizeof bytes);
}

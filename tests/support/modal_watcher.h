// Answers the program's message boxes for a test. While a ModalWatcher
// lives it looks every 10 ms (also inside modal loops) for an open message
// box, appends "box: <text>" to the caller's event log, keeps the box's
// title, and presses the box's OK button. Needs a Qt application (see
// ScopedAppContext in win_app.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

class ModalWatcher {
 public:
  explicit ModalWatcher(std::vector<std::string>& log);
  ~ModalWatcher();
  ModalWatcher(const ModalWatcher&) = delete;
  ModalWatcher& operator=(const ModalWatcher&) = delete;

  // Window titles of the boxes answered so far, in order.
  const std::vector<std::string>& Titles() const { return m_titles; }

 private:
  void Poll();

  std::vector<std::string>& m_log;
  std::vector<std::string> m_titles;
  struct Timer;
  std::unique_ptr<Timer> m_timer;
};

// SIGTERM, SIGINT and SIGHUP (logging out, Ctrl+C in the terminal, kill)
// as a close of the main window. Ending the process on the spot would lose
// what the program does when its window closes: the settings saved when
// the window is destroyed. So a signal only wakes the Qt event loop (its
// handler writes a byte to a pipe, the one thing a handler may safely do),
// and there every modal box, menu and dialog open over the main window is
// closed, then the main window itself, each as its close box would.
// Private to the platform layer.
#pragma once

#include <memory>

class TerminationSignals {
 public:
  // Catches the three signals, except one that is ignored already (under
  // nohup SIGHUP stays ignored). Needs the Qt application. Should the pipe
  // not be made, nothing is caught: the signals keep ending the process
  // as before. Only one object at a time.
  TerminationSignals();
  // Puts back what the signals did before.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // The first signal caught so far, also one whose wake-up the event loop
  // has not seen yet (it came after the last loop ended); 0 when none.
  int Caught();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Ends the process by `signal` with the signal's default action, so that
// whoever waits for it (a shell, a session manager) sees it end by that
// signal, as it would have without the handler. Returns 128 + `signal`, an
// exit status saying the same, only where the process survives its own
// signal (process 1 of a container ignores it).
int EndBySignal(int signal);

// Drives a CReceiverDlg the way a user would: the dialog runs modally, the
// test's script runs inside its loop, tones and message boxes go into one
// event log, and every tick's outcome is recorded.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "modal_watcher.h"
#include "receiver_dlg.h"
#include "simlogger.h"
#include "temp_dir.h"
#include "tone_recorder.h"

// What one tick left behind.
struct TickRecord {
  DWORD bytesRead;
  std::string text;
  LONG count;
  bool receiving;
};

// The receiver with its timer routed through the test, which records every
// tick after the receiver has handled it.
// The line settings a test gives it before showing it survive the load of
// the preference file when the window opens.
class ObservedReceiver : public CReceiverDlg {
 public:
  BOOL OnInitDialog() override;
  void OnObservedTimer(UINT_PTR id);
  const MessageMap* GetMessageMap() const override;

  std::vector<TickRecord> ticks;
};

// Runs the dialog modally: `script` runs once the loop is up, and the dialog
// is ended as soon as `done` holds (checked between ticks) or `limit` passes.
// Returns false when the limit ended it.
bool RunModal(CDialog& dialog, const std::function<void()>& script,
              const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(60));

// A simulated logger serving on its own thread.
class LoggerThread {
 public:
  explicit LoggerThread(LoggerOptions options);
  ~LoggerThread();
  const std::string& PortPath() const { return m_logger.PortPath(); }
  std::size_t BytesSent() const { return m_logger.BytesSent(); }

 private:
  SimulatedLogger m_logger;
  std::thread m_thread;
};

// Points "COM1" or "COM2" at `path` while alive.
class ScopedPortPath {
 public:
  ScopedPortPath(const char* portName, const std::string& path);
  ~ScopedPortPath();

 private:
  std::string m_variable;
};

// A logger that sends `bytes` once, paced at `baud`.
LoggerOptions Sending(std::vector<unsigned char> bytes, unsigned baud = 57600);
std::vector<unsigned char> AllByteValues(int repeats);
// The preference file's bytes for these settings.
std::string PrefsRecord(int baud, int port, int handshake);
std::string AsString(const std::vector<unsigned char>& bytes);

// A test of whole receptions: its own directory as the current one (the
// window keeps its preference file there), and one event log for the tones
// and the message boxes, which are answered at once.
using Events = std::vector<std::string>;

class CaptureTest : public ::testing::Test {
 protected:
  std::string TrackPath() const { return m_dir.File("track.trk"); }

  // Presses Receive once inside the dialog's loop and returns at once.
  void ReceiveOnce(ObservedReceiver& receiver);
  // Presses Receive and waits until the reception has ended, by itself or
  // because `stopWhen` (checked between ticks) pressed Stop and said so.
  void ReceiveUntilIdle(ObservedReceiver& receiver,
                        const std::function<bool()>& stopWhen = [] { return false; });
  static bool PortIsFree(const char* name);

  TempDir m_dir;
  ScopedCurrentDir m_cwd{m_dir.Path()};
  Events m_events;
  ToneRecorder m_tones{m_events};
  ModalWatcher m_boxes{m_events};
};

/*
 * Lets a test drive a modal dialog from inside its own event loop, with the port served by a
 * logger on another thread. RunModal queues the script, then polls a condition and ends the dialog
 * when it holds; ReceiveOnce and ReceiveUntilIdle build on it with different conditions.
 * ObservedReceiver records each timer tick as it passes. The port name must point at the logger's
 * path before Receive is pressed, since the port is opened then.
 */
#include "capture_harness.h"

#include <stdlib.h>

#include <QTimer>
#include <iterator>

BOOL ObservedReceiver::OnInitDialog() {
  // Copied first because the base call overwrites these members; UpdateData(FALSE) then puts the
  // restored values into the controls, so that both agree.
  const ReceiverPrefs chosen{m_nBaudIndex, m_nPortIndex, m_bHandshake};
  const BOOL result = CReceiverDlg::OnInitDialog();
  m_nBaudIndex = chosen.nBaudIndex;
  m_nPortIndex = chosen.nPortIndex;
  m_bHandshake = chosen.bHandshake;
  UpdateData(FALSE);
  return result;
}

void ObservedReceiver::OnObservedTimer(UINT_PTR id) {
  OnTimer(id);
  ticks.push_back({m_dwBytesRead, m_strTrackText.Bytes(), m_nLinesReceived, m_bReceiving});
}

const MessageMap* ObservedReceiver::GetMessageMap() const {
  static constexpr MessageRoute routes[] = {
      TimerRoute<&ObservedReceiver::OnObservedTimer>(),
  };
  static const MessageMap map{CReceiverDlg::GetThisMessageMap(), std::begin(routes),
                                  std::end(routes)};
  return &map;
}

bool RunModal(CDialog& dialog, const std::function<void()>& script,
              const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool timedOut = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The limit is tested first: once it has passed, the result is false even if `done` would hold
    // by now.
    timedOut = std::chrono::steady_clock::now() >= deadline;
    if (timedOut || done()) {
      poll.stop();
      dialog.EndDialog(IDCANCEL);
    }
  });
  // Fires once DoModal runs the loop. Polling begins only after the script returns, so `done`
  // never judges a half-run script.
  QTimer::singleShot(0, [&] {
    script();
    poll.start();
  });
  dialog.DoModal();
  return !timedOut;
}

// The thread uses m_logger as soon as it starts, so m_logger must stay declared before m_thread.
LoggerThread::LoggerThread(LoggerOptions options)
    : m_logger(std::move(options)), m_thread([this] { m_logger.Run(); }) {}

LoggerThread::~LoggerThread() {
  // Stop comes before join, which waits for Run to return.
  m_logger.Stop();
  m_thread.join();
}

ScopedPortPath::ScopedPortPath(const char* portName, const std::string& path)
    : m_variable(std::string("POLVANE_") + portName) {
  setenv(m_variable.c_str(), path.c_str(), 1);
}

ScopedPortPath::~ScopedPortPath() { unsetenv(m_variable.c_str()); }

std::vector<unsigned char> AllByteValues(int repeats) {
  std::vector<unsigned char> bytes;
  for (int r = 0; r < repeats; ++r)
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<unsigned char>(b));
  return bytes;
}

std::string PrefsRecord(int baud, int port, int handshake) {
  const PrefsBytes bytes = EncodePrefs({baud, port, handshake});
  return {bytes.begin(), bytes.end()};
}

std::string AsString(const std::vector<unsigned char>& bytes) {
  return {bytes.begin(), bytes.end()};
}

LoggerOptions Sending(std::vector<unsigned char> bytes, unsigned baud) {
  LoggerOptions options;
  options.log = std::move(bytes);
  options.baud = baud;
  return options;
}

void CaptureTest::ReceiveOnce(ObservedReceiver& receiver) {
  RunModal(receiver, [&] { receiver.OnReceive(); }, [] { return true; });
}

void CaptureTest::ReceiveUntilIdle(ObservedReceiver& receiver,
                                   const std::function<bool()>& stopWhen) {
  bool started = false;
  EXPECT_TRUE(RunModal(
      receiver,
      [&] {
        receiver.OnReceive();
        started = true;
      },
      [&] { return started && (!receiver.m_bReceiving || stopWhen()); }));
}

bool CaptureTest::PortIsFree(const char* name) {
  HANDLE port =
      CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return false;
  CloseHandle(port);
  return true;
}

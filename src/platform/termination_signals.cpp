#include "termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <iterator>

#include "messages.h"
#include "win_app.h"
#include "window_state.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end for the handler. A signal handler gets no context
// of its own, so this is the one place it can find the pipe; lock-free
// atomic, so reading it is safe inside the handler.
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void WakeEventLoop(int signal) {
  const int saved = errno;
  const int fd = g_wakeFd.load();
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; this one may go.
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved;
}

// Closes what stands over the main window, innermost first: menus, then
// modal boxes and dialogs. Each closes as its close box would, so the code
// that opened it goes on as after any close.
void CloseWindowsOver(const QWidget* mainWindow) {
  for (QWidget* popup; (popup = QApplication::activePopupWidget()) != nullptr;) {
    popup->close();
    if (QApplication::activePopupWidget() == popup) break;  // it would not close
  }
  for (QWidget* modal; (modal = QApplication::activeModalWidget()) != nullptr && modal != mainWindow;) {
    modal->close();
    if (QApplication::activeModalWidget() == modal) break;
  }
}

}  // namespace

struct TerminationSignals::Impl {
  int pipe[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;
  struct sigaction previous[std::size(kSignals)] = {};
  bool installed[std::size(kSignals)] = {};
  int caught = 0;

  // Takes the wake-ups written so far; remembers the first signal.
  void Drain() {
    unsigned char bytes[16];
    for (ssize_t n; (n = ::read(pipe[0], bytes, sizeof bytes)) > 0;)
      if (caught == 0) caught = bytes[0];
  }

  void OnWake() {
    Drain();
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    DialogWindow* mainWindow = WndAccess::Window(main);
    CloseWindowsOver(mainWindow);
    // Without a main window there is nothing to close: the program's own
    // event loop, if one runs, ends instead.
    if (mainWindow) {
      main->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
      QCoreApplication::quit();
    }
  }
};

TerminationSignals::TerminationSignals() : m_impl(std::make_unique<Impl>()) {
  if (pipe2(m_impl->pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_impl->notifier = std::make_unique<QSocketNotifier>(m_impl->pipe[0], QSocketNotifier::Read);
  QObject::connect(m_impl->notifier.get(), &QSocketNotifier::activated, [impl = m_impl.get()] { impl->OnWake(); });
  g_wakeFd.store(m_impl->pipe[1]);

  struct sigaction action {};
  action.sa_handler = WakeEventLoop;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume; the platform layer retries the rest.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction& before = m_impl->previous[i];
    if (sigaction(kSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    m_impl->installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

TerminationSignals::~TerminationSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    if (m_impl->installed[i]) sigaction(kSignals[i], &m_impl->previous[i], nullptr);
  g_wakeFd.store(-1);
  m_impl->notifier.reset();
  for (int fd : m_impl->pipe)
    if (fd >= 0) ::close(fd);
}

int TerminationSignals::Caught() {
  if (m_impl->pipe[0] >= 0) m_impl->Drain();
  return m_impl->caught;
}

int EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, signal);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  raise(signal);
  return 128 + signal;
}

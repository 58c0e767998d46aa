#include <algorithm>
#include <climits>

#include "window_state.h"
#include "wnd.h"

// Timers are QObjects, not widgets, so Qt delivers their ticks in every
// event loop, the nested loops of modal boxes and dialogs included. The tick
// is queued rather than handled inside the timer's own activation: Qt does
// not fire a timer again while its activation is still running, which would
// stop the ticks while a box opened from a tick is open.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void* callback) {
  if (!m_state->window || id == 0 || callback) return 0;
  std::unique_ptr<QTimer>& timer = m_state->timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    QTimer* const source = timer.get();
    QObject::connect(
        source, &QTimer::timeout, source,
        [this, id, source] {
          // A tick queued before KillTimer must not arrive after it.
          if (source->isActive()) SendMessage(WM_TIMER, id, 0);
        },
        Qt::QueuedConnection);
  }
  timer->start(static_cast<int>(std::min<UINT>(elapseMs, INT_MAX)));
  return id;
}

// The timer only stops: it may be the one whose tick is being handled, and
// the window's end releases it.
BOOL CWnd::KillTimer(UINT_PTR id) {
  const auto found = m_state->timers.find(id);
  if (found == m_state->timers.end() || !found->second->isActive()) return FALSE;
  found->second->stop();
  return TRUE;
}

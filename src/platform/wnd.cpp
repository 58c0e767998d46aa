/*
 * Messages enter at SendMessage, which looks for a handler in the class's chain of routing tables
 * and falls back to the virtual DefWindowProc. Each message stays on a stack in WindowState while
 * it is handled, so a handler can call Default to have that same message processed further.
 * Default processing can itself dispatch, so these calls nest. The state outlives the Qt window,
 * hence the checks for a null window.
 */
#include <QApplication>

#include "ddx.h"
#include "icon_objects.h"
#include "window_state.h"
#include "wnd.h"

namespace {

bool Matches(const MessageRoute& route, UINT message, WPARAM wParam) {
  if (route.message != message) return false;
  if (message != WM_COMMAND) return true;
  // The high word carries the notification code and the low word the control id. The cast lets a
  // negative id match: -1 compares as 65535.
  return HIWORD(wParam) == route.code && LOWORD(wParam) == static_cast<WORD>(route.id);
}

// A derived table is searched before its base, so its route wins; the walk ends at the table whose
// base is null.
const MessageRoute* FindRoute(const MessageMap* map, UINT message, WPARAM wParam) {
  for (; map; map = map->base)
    for (const MessageRoute* route = map->first; route != map->last; ++route)
      if (Matches(*route, message, wParam)) return route;
  return nullptr;
}

}  // namespace

QWidget* WndAccess::Control(const CWnd* wnd, int id) {
  DialogWindow* window = Window(wnd);
  DialogControl* control = window ? window->Control(id) : nullptr;
  return control ? control->widget : nullptr;
}

void WndAccess::ReleaseWindowParts(CWnd& wnd) {
  WindowState& state = State(wnd);
  state.timers.clear();
  state.systemMenu.reset();
  state.icons.clear();
}

CWnd::CWnd() : m_state(std::make_unique<WindowState>()) {}

// Defined here because WindowState is an incomplete type in the header.
CWnd::~CWnd() = default;

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  if (!m_state->window) return FALSE;
  if (bSaveAndValidate) {
    // A save runs DoDataExchange twice, first as a trial, so an override should do nothing that
    // must not be repeated.
    CDataExchange check(this, TRUE, true);
    DoDataExchange(&check);
    if (check.Failed()) return FALSE;
  }
  CDataExchange exchange(this, bSaveAndValidate, false);
  DoDataExchange(&exchange);
  return exchange.Failed() ? FALSE : TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The entry is popped only after the handler returns, so a handler must not delete this object.
  m_state->dispatching.push_back({message, wParam, lParam});
  const MessageRoute* route = FindRoute(GetMessageMap(), message, wParam);
  const LRESULT result = route ? route->invoke(*this, wParam, lParam) : DefWindowProc(message, wParam, lParam);
  m_state->dispatching.pop_back();
  return result;
}

LRESULT CWnd::Default() {
  if (m_state->dispatching.empty()) return 0;
  const WindowState::Message current = m_state->dispatching.back();
  return DefWindowProc(current.message, current.wParam, current.lParam);
}

namespace {

// The window's icon from its two slots: the large sizes from the big icon,
// the small ones from the small icon, so setting one keeps the other.
QIcon WindowIcon(HICON big, HICON small) {
  if (!big || !small) return big ? big->icon : small ? small->icon : QIcon();
  constexpr int kSmallSide = 16;
  QIcon icon;
  for (const QSize& size : big->icon.availableSizes())
    if (size.width() > kSmallSide) icon.addPixmap(big->icon.pixmap(size));
  for (const QSize& size : small->icon.availableSizes())
    if (size.width() <= kSmallSide) icon.addPixmap(small->icon.pixmap(size));
  // With only a 16 pixel big icon and a 32 pixel small one, both loops add nothing and the big
  // icon is used.
  return icon.isNull() ? big->icon : icon;
}

}  // namespace

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  DialogWindow* window = m_state->window.data();
  switch (message) {
    case WM_SYSCOMMAND:
      // The low four bits are masked off before comparing: 0xF012 counts as 0xF010.
      if ((wParam & 0xFFF0) == SC_CLOSE) return SendMessage(WM_CLOSE);
      if ((wParam & 0xFFF0) == SC_MINIMIZE && window) window->showMinimized();
      return 0;
    case WM_PAINT:
      if (window) window->PaintDefault();
      return 0;
    case WM_SETICON: {
      HICON& slot = m_state->icons[wParam];
      const HICON previous = slot;
      slot = reinterpret_cast<HICON>(lParam);
      if (window) window->setWindowIcon(WindowIcon(m_state->icons[ICON_BIG], m_state->icons[ICON_SMALL]));
      return reinterpret_cast<LRESULT>(previous);
    }
    default: return 0;
  }
}

BOOL CWnd::IsIconic() const { return m_state->window && m_state->window->isMinimized(); }

void CWnd::GetClientRect(RECT* rect) const {
  const DialogWindow* window = m_state->window.data();
  *rect = {0, 0, window ? window->width() : 0, window ? window->height() : 0};
}

void CWnd::OnDestroy() {}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
  if (!m_state->window) return nullptr;
  // Reverting destroys the menu, so pointers returned earlier become invalid; the next call
  // without revert creates a new one.
  if (revert) {
    m_state->systemMenu.reset();
    return nullptr;
  }
  if (!m_state->systemMenu) m_state->systemMenu = std::make_unique<CMenu>();
  return m_state->systemMenu.get();
}

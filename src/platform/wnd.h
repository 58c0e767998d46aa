// A window of the program: message dispatch through the class's routing
// table, data exchange with its controls, message boxes, timers and the
// system menu. A CWnd object exists before and after its window: the window
// exists only while a dialog runs (see dialog.h).
#pragma once

#include <memory>

#include "gdi.h"
#include "menu.h"
#include "message_map.h"
#include "messages.h"
#include "win_types.h"

class CDataExchange;
struct WindowState;
struct WndAccess;

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Runs DoDataExchange: FALSE moves the members into the controls, TRUE
  // the controls into the members. Saving first checks every control and
  // only then stores, so on a failed conversion (the user is told why and
  // the control gets the focus) no member changes and the result is FALSE.
  // FALSE, doing nothing, when the window does not exist.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // Lists the DDX_ calls of the class. The base exchanges nothing.
  virtual void DoDataExchange(CDataExchange* pDX);

  // A modal box owned by this window (or by no window while it does not
  // exist) with `text` as plain text (UTF-8, other bytes as Latin-1),
  // `caption` as title (the application name when nullptr) and one OK
  // button. Timers keep ticking
  // while it is open. Returns IDOK however it is dismissed; 0, showing
  // nothing, when there is no Qt application.
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

  // Starts (or restarts, for an id already in use) timer `id`: every
  // `elapseMs` milliseconds WM_TIMER with wParam = id is dispatched, also
  // while a modal box or dialog of the program is open. `callback` must be
  // nullptr. Returns id; 0, starting nothing, when the window does not
  // exist, id is 0 or a callback is given.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* callback);
  // Stops timer `id`. FALSE when no such timer is running.
  BOOL KillTimer(UINT_PTR id);

  // The window's system menu, owned by the window. With revert TRUE the
  // menu goes back to its first items and the result is nullptr. nullptr
  // when the window does not exist.
  CMenu* GetSystemMenu(BOOL revert);

  // Dispatches a message synchronously: the first matching route of the
  // class's table, else of the base classes' tables, else default
  // processing (see DefWindowProc). Returns the handler's result.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Default processing of the message being dispatched; 0 outside any.
  LRESULT Default();

  BOOL IsIconic() const;
  // {0, 0, width, height} of the client area; all zero without a window.
  void GetClientRect(RECT* rect) const;

  // Base WM_DESTROY handler; a derived handler may call it. Does nothing.
  void OnDestroy();

  virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
  static constexpr const MessageMap* GetThisMessageMap();

 protected:
  // Default processing: WM_SYSCOMMAND SC_CLOSE dispatches WM_CLOSE and
  // SC_MINIMIZE minimises; WM_PAINT paints as Qt normally would; WM_SETICON
  // sets the window icon from lParam (an HICON) and returns the previous
  // one of that size. Everything else: nothing, result 0.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  friend struct WndAccess;
  std::unique_ptr<WindowState> m_state;
};

namespace wnd_detail {
inline constexpr MessageMap kWndMessageMap{nullptr, nullptr, nullptr};
}

constexpr const MessageMap* CWnd::GetThisMessageMap() { return &wnd_detail::kWndMessageMap; }

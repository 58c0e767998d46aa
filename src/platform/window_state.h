// The Qt side of a CWnd, and the platform layer's way in to it. Private.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "dialog_window.h"
#include "menu.h"
#include "wnd.h"

struct WindowState {
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  QPointer<DialogWindow> window;  // null while the window does not exist
  std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;
  std::unique_ptr<CMenu> systemMenu;
  std::map<WPARAM, HICON> icons;     // by ICON_BIG / ICON_SMALL
  std::vector<Message> dispatching;  // innermost last, for Default()
};

struct WndAccess {
  static WindowState& State(CWnd& wnd) { return *wnd.m_state; }
  // The window of `wnd`; nullptr when `wnd` is nullptr or has none.
  static DialogWindow* Window(const CWnd* wnd) { return wnd ? wnd->m_state->window.data() : nullptr; }
  // Control `id` of the window's template; nullptr when there is none.
  static QWidget* Control(const CWnd* wnd, int id);
  // Releases what belongs to the window (timers, menu, icons) once
  // WM_DESTROY has been dispatched.
  static void ReleaseWindowParts(CWnd& wnd);
};

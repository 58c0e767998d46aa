// Per-class routing tables from window messages to handler methods.
//
// A class lists its routes in a static table and chains to its base class's
// table:
//
//   const MessageMap* CMyDlg::GetMessageMap() const {
//     static constexpr MessageRoute routes[] = {
//         TimerRoute<&CMyDlg::OnTimer>(),
//         CommandRoute<&CMyDlg::OnBrowse>(BN_CLICKED, 1005)};
//     static constexpr MessageMap map{CDialog::GetThisMessageMap(),
//                                     std::begin(routes), std::end(routes)};
//     return &map;
//   }
//
// CWnd::SendMessage takes the first route in table order that matches,
// then tries the base class's table, and falls back to default processing.
#pragma once

#include <type_traits>

#include "gdi.h"
#include "messages.h"
#include "win_types.h"

class CWnd;

struct MessageRoute {
  UINT message;
  UINT code;  // WM_COMMAND only: the notification code to match
  int id;     // WM_COMMAND only: the control id to match
  LRESULT (*invoke)(CWnd&, WPARAM, LPARAM);
};

struct MessageMap {
  const MessageMap* base;  // nullptr ends the chain
  const MessageRoute* first;
  const MessageRoute* last;
};

namespace message_map_detail {

template <class Member>
struct HandlerClass;
template <class C, class R, class... A>
struct HandlerClass<R (C::*)(A...)> {
  using type = C;
};

template <auto Handler>
using ClassOf = typename HandlerClass<decltype(Handler)>::type;

template <auto Handler>
ClassOf<Handler>& Target(CWnd& wnd) {
  static_assert(std::is_base_of_v<CWnd, ClassOf<Handler>>, "handlers are members of a window class");
  return static_cast<ClassOf<Handler>&>(wnd);
}

}  // namespace message_map_detail

// WM_COMMAND with notification `code` from control `id`: void Handler().
template <auto Handler>
constexpr MessageRoute CommandRoute(UINT code, int id) {
  static_assert(std::is_same_v<decltype(Handler), void (message_map_detail::ClassOf<Handler>::*)()>);
  return {WM_COMMAND, code, id, [](CWnd& wnd, WPARAM, LPARAM) -> LRESULT {
            (message_map_detail::Target<Handler>(wnd).*Handler)();
            return 0;
          }};
}

// WM_TIMER: void Handler(UINT_PTR timerId).
template <auto Handler>
constexpr MessageRoute TimerRoute() {
  static_assert(std::is_same_v<decltype(Handler), void (message_map_detail::ClassOf<Handler>::*)(UINT_PTR)>);
  return {WM_TIMER, 0, 0, [](CWnd& wnd, WPARAM w, LPARAM) -> LRESULT {
            (message_map_detail::Target<Handler>(wnd).*Handler)(static_cast<UINT_PTR>(w));
            return 0;
          }};
}

// WM_SYSCOMMAND: void Handler(UINT command, LPARAM).
template <auto Handler>
constexpr MessageRoute SysCommandRoute() {
  static_assert(std::is_same_v<decltype(Handler), void (message_map_detail::ClassOf<Handler>::*)(UINT, LPARAM)>);
  return {WM_SYSCOMMAND, 0, 0, [](CWnd& wnd, WPARAM w, LPARAM l) -> LRESULT {
            (message_map_detail::Target<Handler>(wnd).*Handler)(static_cast<UINT>(w), l);
            return 0;
          }};
}

// WM_PAINT: void Handler().
template <auto Handler>
constexpr MessageRoute PaintRoute() {
  static_assert(std::is_same_v<decltype(Handler), void (message_map_detail::ClassOf<Handler>::*)()>);
  return {WM_PAINT, 0, 0, [](CWnd& wnd, WPARAM, LPARAM) -> LRESULT {
            (message_map_detail::Target<Handler>(wnd).*Handler)();
            return 0;
          }};
}

// WM_QUERYDRAGICON: HICON Handler(); the icon is the message's result.
template <auto Handler>
constexpr MessageRoute QueryDragIconRoute() {
  static_assert(std::is_same_v<decltype(Handler), HICON (message_map_detail::ClassOf<Handler>::*)()>);
  return {WM_QUERYDRAGICON, 0, 0, [](CWnd& wnd, WPARAM, LPARAM) -> LRESULT {
            return reinterpret_cast<LRESULT>((message_map_detail::Target<Handler>(wnd).*Handler)());
          }};
}

// WM_DESTROY: void Handler().
template <auto Handler>
constexpr MessageRoute DestroyRoute() {
  static_assert(std::is_same_v<decltype(Handler), void (message_map_detail::ClassOf<Handler>::*)()>);
  return {WM_DESTROY, 0, 0, [](CWnd& wnd, WPARAM, LPARAM) -> LRESULT {
            (message_map_detail::Target<Handler>(wnd).*Handler)();
            return 0;
          }};
}

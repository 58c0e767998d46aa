// Icons, rectangles and painting.
#pragma once

#include <memory>

#include "win_types.h"

// An icon loaded by CWinApp::LoadIcon; owned by the application object and
// valid until it is destroyed.
struct HICON__;
using HICON = HICON__*;

// The painting surface of a CPaintDC; valid while that CPaintDC lives.
struct HDC__;
using HDC = HDC__*;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;

inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

// SM_CXICON and SM_CYICON: 32 (the size DrawIcon draws). Any other index: 0.
int GetSystemMetrics(int index);

class CWnd;

// Paints on a window from inside its WM_PAINT handler. Outside one (no
// paint in progress) it paints nothing: HDC is nullptr and DrawIcon fails.
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  operator HDC() const;

  // Draws `icon` at its 32 x 32 size with its top left corner at (x, y) of
  // the window's client area. FALSE, drawing nothing, when the icon is
  // nullptr or no paint is in progress.
  BOOL DrawIcon(int x, int y, HICON icon);

 private:
  std::unique_ptr<HDC__> m_dc;
};

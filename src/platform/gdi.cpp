/*
 * Painting and icon metrics on top of Qt: a CPaintDC holds a QPainter only if its window was
 * painting at construction, and DrawIcon draws through it.
 */
#include "gdi.h"

#include "icon_objects.h"
#include "window_state.h"

namespace {
constexpr int kIconSize = 32;
}

int GetSystemMetrics(int index) { return index == SM_CXICON || index == SM_CYICON ? kIconSize : 0; }

CPaintDC::CPaintDC(CWnd* wnd) {
  DialogWindow* window = WndAccess::Window(wnd);
  // Qt paints a widget only from its paint event.
  if (window && window->IsPainting()) {
    m_dc = std::make_unique<HDC__>();
    m_dc->painter.begin(window);
  }
}

// Destroying the HDC__ destroys its QPainter, which ends the painting.
CPaintDC::~CPaintDC() = default;

CPaintDC::operator HDC() const { return m_dc.get(); }

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) {
  if (!m_dc || !icon) return FALSE;
  m_dc->painter.drawPixmap(x, y, icon->icon.pixmap(kIconSize, kIconSize));
  return TRUE;
}

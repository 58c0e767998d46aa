#include "cached_scroll_bar.h"

#include <QApplication>
#include <QPainter>

namespace {

// Enough for the widths a track text's lines take; a picture of a
// dialog's scroll bar is a few kilobytes.
constexpr std::size_t kMaxPictures = 24;

// Where a value lies in its range, as far as a style can show it: at either
// end, or anywhere between.
int Ends(const QStyleOptionSlider& state) {
  return (state.sliderValue <= state.minimum ? 1 : 0) | (state.sliderValue >= state.maximum ? 2 : 0) |
         (state.sliderPosition <= state.minimum ? 4 : 0) | (state.sliderPosition >= state.maximum ? 8 : 0);
}

// A style paints the range and the value as the slider's place and length
// in pixels: states that put the slider on the same pixels, with the value
// at the same end or between, look the same. A track text's lines of
// slightly different widths give such states again and again.
bool SameState(const QStyleOptionSlider& a, const QRect& aSlider, const QStyleOptionSlider& b,
               const QRect& bSlider) {
  return a.rect == b.rect && a.state == b.state && a.direction == b.direction &&
         a.palette.cacheKey() == b.palette.cacheKey() && a.orientation == b.orientation && aSlider == bSlider &&
         Ends(a) == Ends(b) && (a.minimum == a.maximum) == (b.minimum == b.maximum) &&
         a.upsideDown == b.upsideDown && a.tickPosition == b.tickPosition && a.tickInterval == b.tickInterval &&
         a.subControls == b.subControls && a.activeSubControls == b.activeSubControls;
}

// A picture with any pixel not fully covered would need what lies beneath.
bool Opaque(const QPixmap& pixmap) {
  if (!pixmap.hasAlphaChannel()) return true;
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(line[x]) != 255) return false;
  }
  return true;
}

}  // namespace

// Opaque while every picture is: then what lies beneath (the group box, the
// window) is not painted again each time the scroll bar is.
CachedScrollBar::CachedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CachedScrollBar::paintEvent(QPaintEvent* event) {
  if (underMouse() || QApplication::mouseButtons() != Qt::NoButton) {
    QScrollBar::paintEvent(event);
    return;
  }
  // What QScrollBar::paintEvent paints with when nothing is hovered or
  // pressed.
  QStyleOptionSlider state;
  initStyleOption(&state);
  state.subControls = QStyle::SC_All;
  state.activeSubControls = QStyle::SC_None;
  QPainter painter(this);
  painter.drawPixmap(0, 0, PictureOf(state));
}

const QPixmap& CachedScrollBar::PictureOf(const QStyleOptionSlider& state) {
  const qreal ratio = devicePixelRatioF();
  const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &state, QStyle::SC_ScrollBarSlider, this);
  for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it) {
    if (it->style == style() && it->pixelRatio == ratio && SameState(it->state, it->slider, state, slider)) {
      m_pictures.splice(m_pictures.begin(), m_pictures, it);
      return m_pictures.front().pixmap;
    }
  }
  QPixmap pixmap(state.rect.size() * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &state, &painter, this);
  }
  if (testAttribute(Qt::WA_OpaquePaintEvent) && !Opaque(pixmap)) {
    // A style with see-through scroll bars: from now on what lies beneath
    // is painted first, from the next paint on.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
  }
  m_pictures.push_front({state, slider, style(), ratio, pixmap});
  if (m_pictures.size() > kMaxPictures) m_pictures.pop_back();
  return m_pictures.front().pixmap;
}

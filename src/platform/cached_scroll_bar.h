// A scroll bar that keeps the pictures the style painted for it. Private to
// the platform layer.
#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <list>

// Looks and behaves as a QScrollBar. The style's painting of a horizontal
// scroll bar is costly (a millisecond a paint on a fast core), and the
// scroll bars of a multi-line edit are painted again whenever its text is
// set, mostly in a state they were painted in before: each picture the
// style paints is kept for the state it shows and shown again for a state
// that puts the slider on the same pixels. Under the mouse or while a button is held the style paints as
// usual, since hover and press states are the scroll bar's own. While the
// pictures cover every pixel the scroll bar is opaque, so that nothing
// beneath it is painted with it.
class CachedScrollBar final : public QScrollBar {
 public:
  explicit CachedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Picture {
    QStyleOptionSlider state;
    QRect slider;  // where the style puts the slider in that state
    const QStyle* style;
    qreal pixelRatio;
    QPixmap pixmap;
  };
  const QPixmap& PictureOf(const QStyleOptionSlider& state);

  std::list<Picture> m_pictures;  // most recently shown first
};

// The Qt window of a CDialog: builds its controls from the template and
// turns Qt's events into the dialog's messages. Private to the platform
// layer.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "resources.h"

class CWnd;

// A control of the window as the template made it.
struct DialogControl {
  int id;
  unsigned styles;  // the template's CS_ bits
  QWidget* widget;  // a child of the window, living as long as it
  // The bytes the data exchange last gave the control and the text the
  // control showed for them: the bytes are read back, and need not be set
  // again, while the control still shows just that text.
  struct Given {
    std::string bytes;
    QString shown;
  };
  std::optional<Given> given;
};

class DialogWindow final : public QDialog {
 public:
  // Builds the controls of `dialog`, sizes and places the window (centred
  // on `parent`, or on the screen without one, when the template says 0, 0).
  DialogWindow(CWnd& owner, const DialogTemplate& dialog, QWidget* parent);

  // Control `id`: the first the template made with that id; nullptr when
  // there is none.
  DialogControl* Control(int id);
  // The control that is `widget`; nullptr for a widget the template did
  // not make.
  const DialogControl* Control(const QWidget* widget) const;

  // Ends the modal loop with `result` (or keeps it from starting).
  void End(int result);
  bool Ended() const { return m_ended; }

  // True only while a paint event is being dispatched as WM_PAINT.
  bool IsPainting() const { return m_paint != nullptr; }
  // Qt's own painting of the paint event in progress.
  void PaintDefault();

  // Shows the owner's system menu at `globalPos` and dispatches the chosen
  // item as WM_SYSCOMMAND.
  void OpenSystemMenu(const QPoint& globalPos);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Enter, Escape and the menu keys as the dialog handles them for the
  // widget `target`; false for other keys and where `target` keeps them.
  bool HandleDialogKey(QWidget* target, QKeyEvent* event);
  void Place(const DialogTemplate& dialog, QWidget* parent, int x, int y);
  // True, arranging for the paint to come once the display can show
  // another frame, when the window painted less than a frame ago.
  bool DeferPaint();
  void PaintNow();

  CWnd& m_owner;
  std::vector<DialogControl> m_controls;  // in template order
  QElapsedTimer m_sincePaint;             // invalid before the first paint
  QTimer m_nextFrame;
  bool m_ended = false;
  QPaintEvent* m_paint = nullptr;
};

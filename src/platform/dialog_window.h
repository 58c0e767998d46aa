// The Qt window of a CDialog: builds its controls from the template and
// turns Qt's events into the dialog's messages. Private to the platform
// layer.
#pragma once

#include <QDialog>

#include "resources.h"

class CWnd;

class DialogWindow final : public QDialog {
 public:
  // Builds the controls of `dialog`, sizes and places the window (centred
  // on `parent`, or on the screen without one, when the template says 0, 0).
  DialogWindow(CWnd& owner, const DialogTemplate& dialog, QWidget* parent);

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

  CWnd& m_owner;
  bool m_ended = false;
  QPaintEvent* m_paint = nullptr;
};

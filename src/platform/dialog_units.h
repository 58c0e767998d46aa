// Dialog units to pixels, from the metrics of a dialog's font. Private to
// the platform layer.
#pragma once

#include <QFont>

#include "resources.h"

// The template's font; faces Linux lacks ("MS Sans Serif", "MS Shell Dlg")
// become the system's default sans-serif at the same point size.
QFont DialogFont(const DialogTemplate& dialog);

struct DialogUnits {
  int baseX;  // average width of the 52 letters A-Z a-z, in pixels
  int baseY;  // height of the font, in pixels

  static DialogUnits ForFont(const QFont& font);
  int X(int units) const;
  int Y(int units) const;
};

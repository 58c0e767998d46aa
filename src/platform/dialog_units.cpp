/*
 * Picks a dialog's font and measures it, so that template coordinates scale with the text: a
 * quarter of the average letter width across, an eighth of the font height down.
 */
#include "dialog_units.h"

#include <QApplication>
#include <QFontMetrics>
#include <QString>

QFont DialogFont(const DialogTemplate& dialog) {
  QFont font = QApplication::font();
  const std::string& face = dialog.fontName;
  if (face.empty() || face == "MS Sans Serif" || face.starts_with("MS Shell Dlg")) {
    font.setFamily(QStringLiteral("Sans Serif"));
  } else {
    font.setFamily(QString::fromLatin1(face));
  }
  font.setStyleHint(QFont::SansSerif);
  if (dialog.pointSize > 0) font.setPointSize(dialog.pointSize);
  return font;
}

DialogUnits DialogUnits::ForFont(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Adding half of 52 rounds to nearest: 390 pixels give 416 / 52 = 8.
  return {(letters + 26) / 52, metrics.height()};
}

// Rounded to the nearest pixel, as Windows does (templates hold no
// negative units).
int DialogUnits::X(int units) const { return (units * baseX + 2) / 4; }
// With baseY 15, 9 units give 139 / 8 = 17.
int DialogUnits::Y(int units) const { return (units * baseY + 4) / 8; }

// What a screen reader hears of the main window: every control's role and
// name, and which label belongs to which box.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "capture_harness.h"

namespace {

QWidget* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QDialog*>(widget) && widget->isVisible() && widget->windowTitle() == "Polvane") return widget;
  return nullptr;
}

// One control as a screen reader has it: "id | role | name | related",
// where related is the label of a box or the box of a label.
using Heard = std::string;

std::string RoleName(QAccessible::Role role) {
  switch (role) {
    case QAccessible::ComboBox: return "combo box";
    case QAccessible::EditableText: return "text";
    case QAccessible::Button: return "button";
    case QAccessible::CheckBox: return "check box";
    case QAccessible::StaticText: return "label";
    case QAccessible::Grouping: return "group";
    default: return "role " + std::to_string(role);
  }
}

// The name of the first object `iface` has the relation `relation` with.
QString RelatedName(QAccessibleInterface* iface, QAccessible::Relation relation) {
  const auto relations = iface->relations(relation);
  return relations.isEmpty() ? QString() : relations.first().first->text(QAccessible::Name);
}

// Sorted, so that the stacking of the group boxes does not matter.
std::vector<Heard> HearControls(QWidget& window) {
  std::vector<Heard> heard;
  for (QObject* child : window.children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (!control) continue;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    if (!iface) {
      heard.push_back(control->objectName().toStdString() + " | no accessible interface");
      continue;
    }
    QString related = RelatedName(iface, QAccessible::Label);
    if (related.isEmpty()) related = RelatedName(iface, QAccessible::Labelled);
    heard.push_back(control->objectName().toStdString() + " | " + RoleName(iface->role()) + " | " +
                    iface->text(QAccessible::Name).toStdString() + " | " + related.toStdString());
  }
  std::sort(heard.begin(), heard.end());
  return heard;
}

using AccessibilityTest = CaptureTest;

TEST_F(AccessibilityTest, EveryControlOfTheMainWindowIsAnnouncedByWhatItIs) {
  // The boxes without text are named by their label or group; a label and
  // its box each point at the other. Qt names a list by its value (here
  // the default settings, none being saved) and relates it to a label that
  // says what it is, one that is never shown.
  std::vector<Heard> expected = {
      "1000 | combo box | 57600 Baud | Baud rate",
      " | label | Baud rate | 57600 Baud",
      "1003 | combo box | com1 | Port",
      " | label | Port | com1",
      "1004 | text | File | File:",
      "1005 | button | Browse | ",
      "-1 | label | File: | File",
      "1006 | button | Receive | ",
      "1007 | button | Exit | ",
      "1011 | text | lines received... | lines received...",
      "1013 | button | Stop | ",
      "1014 | text | Track Log | ",
      "-1 | group | Serial Port Settings: | ",
      "1016 | check box | Hardware Handshake (recommended) | ",
      "-1 | group | Track Log | ",
      "-1 | label | lines received... | lines received...",
  };
  std::sort(expected.begin(), expected.end());
  CReceiverDlg window;
  std::vector<Heard> heard;
  RunModal(
      window, [&] { heard = HearControls(*MainWindow()); }, [] { return true; });
  EXPECT_EQ(heard, expected);
}

}  // namespace

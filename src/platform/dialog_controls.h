// Creates a dialog template's controls as Qt widgets. Private to the
// platform layer.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "dialog_units.h"
#include "resources.h"

class CWnd;

class QLabel;
class QPlainTextEdit;
// Shows `text` in a static control created by CreateControl with the
// template's `styles`: without noprefix a single '&' marks a mnemonic and
// is dropped, "&&" shows '&'.
void SetStaticText(QLabel& label, const QString& text, unsigned styles);

// Shows `text` in a multi-line edit in place of what it showed, as
// QPlainTextEdit::setPlainText does (cursor at the start, scrolled to show
// it, no undo, not modified), but without laying the new text out at once:
// it is laid out when it is painted. Cannot fail.
void ReplacePlainText(QPlainTextEdit& edit, const QString& text);

// Creates `control` as a child of `window` at its place, named by its id,
// wired to dispatch its notifications to `owner`. Controls are created in
// template order, which is their tab order.
QWidget* CreateControl(QWidget& window, const ControlTemplate& control, const DialogUnits& units, CWnd& owner);

// Relates each control of `dialog` that a static text or group box stands
// for to it: names the control after it and makes a static text its label.
// `controls` are the widgets CreateControl made, in template order.
void RelateLabels(const DialogTemplate& dialog, const std::vector<QWidget*>& controls);

// True for the template styles of a multi-line edit that keeps the Enter
// key.
bool WantsReturn(unsigned styles);

// Creates a dialog template's controls as Qt widgets. Private to the
// platform layer.
#pragma once

#include <QString>
#include <QWidget>

#include "dialog_units.h"
#include "resources.h"

class CWnd;

class QLabel;
// Shows `text` in a static control created by CreateControl with the
// template's `styles`: without noprefix a single '&' marks a mnemonic and
// is dropped, "&&" shows '&'.
void SetStaticText(QLabel& label, const QString& text, unsigned styles);

// Creates `control` as a child of `window` at its place, named by its id,
// wired to dispatch its notifications to `owner`. Controls are created in
// template order, which is their tab order.
QWidget* CreateControl(QWidget& window, const ControlTemplate& control, const DialogUnits& units, CWnd& owner);

// True for the template styles of a multi-line edit that keeps the Enter
// key.
bool WantsReturn(unsigned styles);

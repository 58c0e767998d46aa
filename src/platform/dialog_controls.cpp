#include "dialog_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "cached_scroll_bar.h"
#include "cstring_text.h"
#include "messages.h"
#include "wnd.h"

namespace {

void Notify(CWnd& owner, int id, UINT code) { owner.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), code), 0); }

QWidget* CreateButton(QWidget& window, const ControlTemplate& control, CWnd& owner) {
  auto* button = new QPushButton(DecodeText(control.text), &window);
  // The dialog handles Enter itself; Qt's default-button logic would fight it.
  button->setAutoDefault(false);
  button->setDefault(control.kind == ControlKind::DefPushButton);
  QObject::connect(button, &QPushButton::clicked, [&owner, id = control.id] { Notify(owner, id, BN_CLICKED); });
  return button;
}

QWidget* CreateCheckBox(QWidget& window, const ControlTemplate& control, CWnd& owner) {
  auto* box = new QCheckBox(DecodeText(control.text), &window);
  QObject::connect(box, &QCheckBox::clicked, [&owner, id = control.id] { Notify(owner, id, BN_CLICKED); });
  return box;
}

Qt::ScrollBarPolicy Policy(unsigned styles, unsigned bit) {
  return (styles & bit) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
}

QWidget* CreateEdit(QWidget& window, const ControlTemplate& control) {
  const unsigned s = control.styles;
  if (s & CS_MULTILINE) {
    auto* edit = new QPlainTextEdit(&window);
    edit->setHorizontalScrollBar(new CachedScrollBar(Qt::Horizontal));
    edit->setVerticalScrollBar(new CachedScrollBar(Qt::Vertical));
    edit->setPlainText(DecodeText(control.text));
    edit->setReadOnly(s & CS_READONLY);
    if (!(s & CS_BORDER)) edit->setFrameShape(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Policy(s, CS_VSCROLL));
    edit->setHorizontalScrollBarPolicy(Policy(s, CS_HSCROLL));
    // What shows around the edit's viewport and scroll bars is the window's
    // background. The edit paints that itself, so that it is opaque: else
    // every change of its text paints the window and the group box around
    // the edit beneath it again, for the same pixels.
    edit->setAutoFillBackground(true);
    edit->setBackgroundRole(QPalette::Window);
    // Without horizontal scrolling a multi-line edit wraps its lines.
    edit->setLineWrapMode((s & (CS_AUTOHSCROLL | CS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                              : QPlainTextEdit::WidgetWidth);
    // In a dialog Tab moves on; it is never typed into an edit.
    edit->setTabChangesFocus(true);
    return edit;
  }
  auto* edit = new QLineEdit(DecodeText(control.text), &window);
  edit->setReadOnly(s & CS_READONLY);
  edit->setFrame(s & CS_BORDER);
  return edit;
}

// A label with a buddy reads '&' as a mnemonic of its own. The template's
// mnemonics were taken out with the text rule below, so any '&' left is
// one to show (and the names of lists are shown as they are).
QString AsLabelText(const QLabel& label, QString shown) {
  if (label.buddy()) shown.replace(QStringLiteral("&"), QStringLiteral("&&"));
  return shown;
}

QWidget* CreateComboBox(QWidget& window, const ControlTemplate& control, CWnd& owner) {
  auto* combo = new QComboBox(&window);
  QStringList rows;
  for (const std::string& item : control.items) rows << DecodeText(item);
  if (control.styles & CS_SORT)
    std::sort(rows.begin(), rows.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  combo->addItems(rows);
  // Filling selects the first row; a new combo box shows no selection.
  combo->setCurrentIndex(-1);
  // activated is the user's choice only, never a programmatic change.
  QObject::connect(combo, &QComboBox::activated, [&owner, id = control.id] { Notify(owner, id, CBN_SELCHANGE); });
  // On Linux Qt gives a screen reader a combo box's value as its name and
  // takes what the list is from a label related to it. A list the template
  // names gets such a label, never shown.
  if (!control.accessibleName.empty()) {
    auto* label = new QLabel(&window);
    label->setTextFormat(Qt::PlainText);
    label->hide();
    label->setBuddy(combo);
    label->setText(AsLabelText(*label, DecodeText(control.accessibleName)));
  }
  return combo;
}

bool TakesFocus(ControlKind kind) { return kind != ControlKind::Static && kind != ControlKind::GroupBox; }

}  // namespace

static QString StaticText(const QString& raw, unsigned styles) {
  if (styles & CS_NOPREFIX) return raw;
  QString shown;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] == u'&' && i + 1 < raw.size()) ++i;
    else if (raw[i] == u'&') continue;
    shown += raw[i];
  }
  return shown;
}

QWidget* CreateControl(QWidget& window, const ControlTemplate& control, const DialogUnits& units, CWnd& owner) {
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: widget = CreateButton(window, control, owner); break;
    case ControlKind::AutoCheckBox: widget = CreateCheckBox(window, control, owner); break;
    case ControlKind::Edit: widget = CreateEdit(window, control); break;
    case ControlKind::Static: {
      auto* label = new QLabel(&window);
      label->setTextFormat(Qt::PlainText);
      SetStaticText(*label, DecodeText(control.text), control.styles);
      widget = label;
      break;
    }
    case ControlKind::GroupBox: widget = new QGroupBox(DecodeText(control.text), &window); break;
    case ControlKind::ComboBox: widget = CreateComboBox(window, control, owner); break;
  }
  widget->setObjectName(QString::number(control.id));
  // Named as it reads; a control without text by the name the template
  // gives it (labels are related to their controls afterwards).
  widget->setAccessibleName(control.accessibleName.empty() ? StaticText(DecodeText(control.text), control.styles)
                                                           : DecodeText(control.accessibleName));
  int height = units.Y(control.cy);
  // A combo box's template height is its drop-down's; closed it keeps its own.
  if (control.kind == ControlKind::ComboBox) height = widget->sizeHint().height();
  widget->setGeometry(units.X(control.x), units.Y(control.y), units.X(control.cx), height);
  if (TakesFocus(control.kind))
    widget->setFocusPolicy((control.styles & CS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  else
    widget->setFocusPolicy(Qt::NoFocus);
  // A group box is only a frame: it must not cover the controls inside it.
  if (control.kind == ControlKind::GroupBox) widget->lower();
  widget->setEnabled(!(control.styles & CS_DISABLED));
  return widget;
}

// QPlainTextEdit::setPlainText gives every character of the new text the
// format it already has, which lays the text out at once, and a reception
// replaces the text on every tick, more often than it is painted. Here the
// new text goes in after the old one, which is then removed: the edit's
// cursor stays at the start all along. An empty edit has nothing to put the
// new text after; it is set the edit's own way.
void ReplacePlainText(QPlainTextEdit& edit, const QString& text) {
  QTextDocument& document = *edit.document();
  if (document.isEmpty() || edit.textCursor().position() != 0) {
    edit.setPlainText(text);
    return;
  }
  const bool undo = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  // Within one edit block, where placing a cursor lays nothing out.
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  const int oldEnd = document.characterCount() - 1;
  cursor.setPosition(oldEnd);
  cursor.insertText(text, QTextCharFormat());
  cursor.setPosition(0);
  cursor.setPosition(oldEnd, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  cursor.endEditBlock();
  document.setUndoRedoEnabled(undo);
  document.setModified(false);
  // At the start of both scroll bars the cursor is in view already; asking
  // for it to be shown would lay the text out.
  if (edit.horizontalScrollBar()->value() != 0 || edit.verticalScrollBar()->value() != 0)
    edit.ensureCursorVisible();
}

void SetStaticText(QLabel& label, const QString& text, unsigned styles) {
  label.setText(AsLabelText(label, StaticText(text, styles)));
}

void RelateLabels(const DialogTemplate& dialog, const std::vector<QWidget*>& controls) {
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const int labelIndex = dialog.controls[i].labelIndex;
    if (labelIndex < 0) continue;
    QWidget* label = controls[static_cast<std::size_t>(labelIndex)];
    // Named as the label reads, without the colon that leads to the box.
    QString name = label->accessibleName();
    if (name.endsWith(u':')) name.chop(1);
    controls[i]->setAccessibleName(name);
    // A label related to its control is announced with it. A group box
    // has no such relation; its title is the name.
    if (auto* text = qobject_cast<QLabel*>(label)) {
      const QString shown = text->text();
      text->setBuddy(controls[i]);
      text->setText(AsLabelText(*text, shown));
    }
  }
}

bool WantsReturn(unsigned styles) { return (styles & CS_MULTILINE) && (styles & CS_WANTRETURN); }

#include "ddx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

#include "cstring_text.h"
#include "dialog_controls.h"
#include "resources.h"
#include "window_state.h"
#include "wnd.h"

namespace {

// The control a DDX call works on, or nullptr when the pass is over or
// nothing of that kind has the id.
template <class Widget>
Widget* Target(const CDataExchange* pDX, int id) {
  if (pDX->Failed()) return nullptr;
  return qobject_cast<Widget*>(WndAccess::Control(pDX->m_pDlgWnd, id));
}

DialogControl* Record(const CDataExchange* pDX, int id) {
  DialogWindow* window = WndAccess::Window(pDX->m_pDlgWnd);
  return window ? window->Control(id) : nullptr;
}

// What `widget` shows now, in the form it was given it.
QString Shown(QWidget* widget) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return edit->toPlainText();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  return {};
}

// Bytes of text the control was not given by the data exchange: Qt keeps
// line breaks as LF, the program's text uses CR LF.
std::string Typed(QWidget* widget, QString shown) {
  if (qobject_cast<QPlainTextEdit*>(widget)) shown.replace(u'\n', QStringLiteral("\r\n"));
  return EncodeText(shown);
}

// Controls show text in another form than they were given it (control
// characters, line breaks, '&' mnemonics, no-break spaces): the bytes as
// given are kept beside what the control showed for them, and read back
// while it still shows just that, so that bytes make the round trip
// unchanged.
std::string Bytes(const CDataExchange* pDX, int id) {
  DialogControl* control = Record(pDX, id);
  if (!control) return {};
  const QString shown = Shown(control->widget);
  if (control->given && control->given->shown == shown) return control->given->bytes;
  return Typed(control->widget, shown);
}

bool HasText(const CDataExchange* pDX, int id) {
  return Target<QLineEdit>(pDX, id) || Target<QPlainTextEdit>(pDX, id) || Target<QLabel>(pDX, id);
}

// Shows `bytes` in control `id`. A control that still shows what it was
// last given for the same bytes is left alone: a refresh sets every
// control, and each new text costs its layout and a repaint.
void SetText(const CDataExchange* pDX, int id, std::string_view bytes) {
  DialogControl* control = Record(pDX, id);
  if (!control) return;
  QWidget* widget = control->widget;
  if (control->given && control->given->bytes == bytes && control->given->shown == Shown(widget)) return;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(ShownText(bytes, false));
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
    ReplacePlainText(*edit, ShownText(bytes, true));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    SetStaticText(*label, ShownText(bytes, true), control->styles);
  }
  control->given = DialogControl::Given{std::string(bytes), Shown(widget)};
}

}  // namespace

CDataExchange::CDataExchange(CWnd* wnd, BOOL bSaveAndValidate, bool checkOnly)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(wnd), m_checkOnly(checkOnly) {}

void CDataExchange::Fail(int id, const char* message) {
  m_failed = true;
  m_pDlgWnd->MessageBox(message);
  if (QWidget* control = WndAccess::Control(m_pDlgWnd, id)) {
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
  }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  if (!HasText(pDX, id)) return;
  if (!pDX->m_bSaveAndValidate) {
    SetText(pDX, id, value.Bytes());
  } else if (!pDX->ChecksOnly()) {
    value = CString(Bytes(pDX, id));
  }
}

void DDX_Text(CDataExchange* pDX, int id, LONG& value) {
  if (!HasText(pDX, id)) return;
  if (!pDX->m_bSaveAndValidate) {
    SetText(pDX, id, std::to_string(value));
    return;
  }
  // Parsed as the 32-bit value it is stored in: a number out of its range
  // is refused like any other text that is not an integer.
  bool ok = false;
  const int parsed = DecodeText(Bytes(pDX, id)).trimmed().toInt(&ok, 10);
  if (!ok) {
    pDX->Fail(id, "Please enter an integer.");
  } else if (!pDX->ChecksOnly()) {
    value = parsed;
  }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
  auto* combo = Target<QComboBox>(pDX, id);
  if (!combo) return;
  if (!pDX->m_bSaveAndValidate) {
    // setCurrentIndex emits no activated signal: no CBN_SELCHANGE.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  } else if (!pDX->ChecksOnly()) {
    index = combo->currentIndex();
  }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  auto* box = Target<QCheckBox>(pDX, id);
  if (!box) return;
  if (!pDX->m_bSaveAndValidate) {
    box->setChecked(value != 0);
  } else if (!pDX->ChecksOnly()) {
    value = box->isChecked() ? 1 : 0;
  }
}

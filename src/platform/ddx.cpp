#include "ddx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>
#include <optional>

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

// Multi-line edits and static texts show the text in another form than they
// were given it (line breaks, '&' mnemonics, no-break spaces): the text as
// given is kept beside what it showed as, and read back while the control
// still shows just that, so that bytes make the round trip unchanged.
constexpr const char* kGivenText = "polvaneGivenText";
constexpr const char* kShownText = "polvaneShownText";

void RememberGiven(QWidget& control, const QString& given, const QString& shown) {
  control.setProperty(kGivenText, given);
  control.setProperty(kShownText, shown);
}

// The text `control` was given, while it still shows what it showed then.
std::optional<QString> GivenWhileShown(const QWidget& control, const QString& shownNow) {
  const QVariant given = control.property(kGivenText);
  if (!given.isValid() || control.property(kShownText).toString() != shownNow) return std::nullopt;
  return given.toString();
}

QString Text(const CDataExchange* pDX, int id) {
  if (auto* edit = Target<QLineEdit>(pDX, id)) return edit->text();
  if (auto* edit = Target<QPlainTextEdit>(pDX, id)) {
    const QString shown = edit->toPlainText();
    // Qt keeps line breaks as LF; the program's text uses CR LF.
    return GivenWhileShown(*edit, shown).value_or(QString(shown).replace(u'\n', QStringLiteral("\r\n")));
  }
  if (auto* label = Target<QLabel>(pDX, id)) return GivenWhileShown(*label, label->text()).value_or(label->text());
  return {};
}

bool HasText(const CDataExchange* pDX, int id) {
  return Target<QLineEdit>(pDX, id) || Target<QPlainTextEdit>(pDX, id) || Target<QLabel>(pDX, id);
}

void SetText(const CDataExchange* pDX, int id, const QString& text) {
  if (auto* edit = Target<QLineEdit>(pDX, id)) edit->setText(text);
  if (auto* edit = Target<QPlainTextEdit>(pDX, id)) {
    QString lines = text;
    edit->setPlainText(lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    RememberGiven(*edit, text, edit->toPlainText());
  }
  if (auto* label = Target<QLabel>(pDX, id)) {
    SetStaticText(*label, text);
    RememberGiven(*label, text, label->text());
  }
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
    SetText(pDX, id, QString::fromLatin1(value.Bytes()));
  } else if (!pDX->ChecksOnly()) {
    const QByteArray bytes = Text(pDX, id).toLatin1();
    value = CString(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  }
}

void DDX_Text(CDataExchange* pDX, int id, LONG& value) {
  if (!HasText(pDX, id)) return;
  if (!pDX->m_bSaveAndValidate) {
    SetText(pDX, id, QString::number(value));
    return;
  }
  // Parsed as the 32-bit value it is stored in: a number out of its range
  // is refused like any other text that is not an integer.
  bool ok = false;
  const int parsed = Text(pDX, id).trimmed().toInt(&ok, 10);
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

#include "file_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

#include "messages.h"
#include "window_state.h"

namespace {

// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||" as Qt name filters:
// "Text Files (*.txt)", "All Files (*)". On Linux "*.*" would miss names
// without a dot, so it becomes "*".
QStringList NameFilters(const std::string& filter) {
  if (filter.empty()) return {QStringLiteral("All Files (*)")};
  const QStringList parts = QString::fromLatin1(filter).split(u'|');
  static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
      patterns << (pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : pattern.trimmed());
    QString description = parts[i];
    description.remove(trailingPatterns);
    filters << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters.isEmpty() ? QStringList{QStringLiteral("All Files (*)")} : filters;
}

}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* defExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_open(bOpenFileDialog),
      m_defExt(defExt ? defExt : ""),
      m_fileName(fileName ? fileName : ""),
      m_flags(flags),
      m_filter(filter ? filter : ""),
      m_pParent(parent) {}

INT_PTR CFileDialog::DoModal() {
  m_pathName.Empty();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return IDCANCEL;
  QFileDialog dialog(WndAccess::Window(m_pParent));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
  dialog.setDefaultSuffix(QString::fromLatin1(m_defExt));
  dialog.setNameFilters(NameFilters(m_filter));
  // Paths are kept as the bytes the file system names them with (UTF-8 on
  // Linux), so that opening the chosen name opens the chosen file.
  if (!m_fileName.empty()) dialog.selectFile(QFile::decodeName(m_fileName.c_str()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
  const QByteArray path = QFile::encodeName(dialog.selectedFiles().constFirst());
  m_pathName = CString(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
  return IDOK;
}

CString CFileDialog::GetPathName() const { return m_pathName; }

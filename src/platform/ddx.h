// Data exchange between a window's members and its controls, run by
// CWnd::UpdateData through the window's DoDataExchange.
#pragma once

#include "cstring.h"
#include "win_types.h"

class CWnd;

class CDataExchange {
 public:
  // `checkOnly`: a saving pass that only checks the controls' text, storing
  // nothing (UpdateData runs one before the pass that stores).
  CDataExchange(CWnd* wnd, BOOL bSaveAndValidate, bool checkOnly);

  BOOL m_bSaveAndValidate;  // TRUE: controls into members
  CWnd* m_pDlgWnd;

  bool ChecksOnly() const { return m_checkOnly; }
  bool Failed() const { return m_failed; }
  // Tells the user `message`, puts the focus on control `id` and marks the
  // exchange failed; later DDX calls of the pass do nothing.
  void Fail(int id, const char* message);

 private:
  bool m_checkOnly;
  bool m_failed = false;
};

// Each does nothing when the window has no control `id` of a suitable kind.
// Text of edits and static texts. Bytes that are valid UTF-8 show as the
// characters they spell, any other byte as the Latin-1 character of its
// value, and control characters as U+FFFD (cstring_text.h); saving gives
// back exactly the bytes given while the control shows what it showed for
// them, and the UTF-8 of its text once it shows something else. In a
// multi-line edit and a static text CR LF and lone LF are line breaks, and
// saving text not given gives CR LF line ends.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// A signed 32-bit decimal integer in an edit. Saving text that is not one,
// or one out of that range, fails the exchange with "Please enter an
// integer.".
void DDX_Text(CDataExchange* pDX, int id, LONG& value);
// The selected row of a combo box; -1 for none. Loading an index outside
// the rows shows no selection. Never notifies CBN_SELCHANGE.
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// A check box: 0 or 1; loading any non-zero value checks it.
void DDX_Check(CDataExchange* pDX, int id, int& value);

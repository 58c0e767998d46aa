// The About box: dialog 100, no data of its own.
#pragma once

#include "framework.h"

inline constexpr UINT IDD_ABOUTBOX = 100;

class CAboutDlg : public CDialog {
 public:
  CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
};

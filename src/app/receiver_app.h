// The application: runs the receiver's window modally and ends with it.
#pragma once

#include "framework.h"

class CReceiverApp : public CWinApp {
 public:
  // The application name comes from the executable's name.
  CReceiverApp() = default;

  // Runs the main window; FALSE ends the program when it closes.
  BOOL InitInstance() override;
};

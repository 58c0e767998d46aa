// An application started the way the program is (the platform's main and
// AfxWinMain), which writes on standard output what the start-up gave it:
// the application's name, and what the toolkit made of the command line.
#include <QApplication>
#include <QStyle>
#include <cstdio>

#include "framework.h"

namespace {

class ProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    std::printf("name=%s\n", m_pszAppName);
    std::printf("toolkit name=%s\n", qUtf8Printable(QApplication::applicationName()));
    std::printf("toolkit arguments=%s\n", qUtf8Printable(QApplication::arguments().join(' ')));
    std::printf("platform=%s\n", qUtf8Printable(QApplication::platformName()));
    std::printf("layout=%s\n", QApplication::layoutDirection() == Qt::RightToLeft ? "right to left" : "left to right");
    std::printf("style=%s\n", qUtf8Printable(QApplication::style()->name()));
    std::fflush(stdout);
    return FALSE;
  }
};

ProbeApp theProbe;

}  // namespace

// Termination signals close the main window as its close box does, after
// closing whatever is open over it.
#include <signal.h>

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "framework_test_dialog.h"
#include "termination_signals.h"

namespace {

using FrameworkSignals = FrameworkTest;

// What the close box of the main window records: the system command, then
// the cancel it turns into.
const std::vector<std::string> kClosedByCloseBox = {"sys 61536", "OnCancel"};

struct OverCase {
  const char* what;
  int signal;
  // Opens something over `main` inside its loop (nullptr: nothing).
  std::function<void(TestDialog& main, TestDialog& inner)> open;
  // True once what `open` opened is up.
  std::function<bool()> isUp;
};

TEST_F(FrameworkSignals, SignalClosesWhatIsOpenThenTheMainWindow) {
  const std::vector<OverCase> cases = {
      {"nothing open", SIGTERM, nullptr, [] { return true; }},
      {"message box", SIGINT, [](TestDialog& main, TestDialog&) { main.MessageBox("waiting"); },
       [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }},
      {"file dialog", SIGHUP,
       [](TestDialog& main, TestDialog&) {
         CFileDialog files(FALSE, "txt", nullptr, OFN_HIDEREADONLY, nullptr, &main);
         files.DoModal();
       },
       [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }},
      {"another dialog", SIGTERM, [](TestDialog&, TestDialog& inner) { inner.DoModal(); },
       [] { return Control(IDC_GO) && QApplication::activeModalWidget()->parentWidget() != nullptr; }},
      {"system menu", SIGTERM,
       [](TestDialog&, TestDialog&) { QTest::keyClick(Control(IDC_GO), Qt::Key_F10, Qt::ShiftModifier); },
       [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }},
  };
  for (const OverCase& c : cases) {
    SCOPED_TRACE(c.what);
    CWinApp app("Polvane");
    TestDialog main;
    TestDialog inner(&main);
    ASSERT_EQ(AfxGetApp(), &app);
    app.m_pMainWnd = &main;
    TerminationSignals terminations;

    main.onGo = [&] {
      c.open(main, inner);
      main.events.push_back("back in the handler");
    };
    QTimer poll;
    bool raised = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (raised || !c.isUp()) return;
      raised = true;
      raise(c.signal);
    });
    const INT_PTR result = Run(main, [&] {
      poll.start(5);
      if (c.open) Control<QPushButton>(IDC_GO)->click();
    });

    std::vector<std::string> expected;
    if (c.open) expected.push_back("go");
    expected.insert(expected.end(), kClosedByCloseBox.begin(), kClosedByCloseBox.end());
    if (c.open) expected.push_back("back in the handler");
    expected.push_back("destroy");
    EXPECT_EQ(main.events, expected);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(terminations.Caught(), c.signal);
    if (std::string(c.what) == "another dialog") {
      EXPECT_EQ(inner.events, (std::vector<std::string>{"sys 61536", "OnCancel", "destroy"}));
    }
  }
}

// A signal that comes before the main window exists closes it as soon as
// it runs: the window never stays up.
TEST_F(FrameworkSignals, SignalBeforeTheWindowExistsClosesItOnceItRuns) {
  CWinApp app("Polvane");
  TestDialog main;
  app.m_pMainWnd = &main;
  TerminationSignals terminations;
  raise(SIGTERM);
  const INT_PTR result = Run(main, [] {});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(main.events, (std::vector<std::string>{"sys 61536", "OnCancel", "destroy"}));
  EXPECT_EQ(terminations.Caught(), SIGTERM);
}

// With no main window to close, the application's own event loop ends.
TEST_F(FrameworkSignals, WithoutAMainWindowTheEventLoopEnds) {
  CWinApp app("Polvane");
  TerminationSignals terminations;
  QTimer watchdog;
  bool stuck = false;
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    stuck = true;
    QCoreApplication::exit(1);
  });
  watchdog.start(20000);
  QTimer::singleShot(0, [] { raise(SIGINT); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(stuck);
  EXPECT_EQ(terminations.Caught(), SIGINT);
}

// Signals ignored before (nohup ignores SIGHUP) stay ignored; the others
// get back what they had once the object goes.
TEST_F(FrameworkSignals, IgnoredSignalsStayIgnoredAndTheRestAreRestored) {
  const auto handlerOf = [](int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
  };
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
  const auto termBefore = handlerOf(SIGTERM);
  {
    TerminationSignals terminations;
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_NE(handlerOf(SIGTERM), termBefore);
    EXPECT_NE(handlerOf(SIGINT), SIG_DFL);
    EXPECT_EQ(terminations.Caught(), 0);
  }
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGTERM), termBefore);
  sigaction(SIGHUP, &before, nullptr);
}

}  // namespace

// Routing tables, the application object and the entry point; no window.
#include <gtest/gtest.h>

#include <QApplication>
#include <iterator>
#include <string>
#include <vector>

#include "framework.h"

namespace {

// Both window classes log into this one vector, so the order and wording of its entries show which
// table's route handled a message.
class BaseWnd : public CWnd {
 public:
  std::vector<std::string> calls;
  void OnBaseTimer(UINT_PTR id) { calls.push_back("base timer " + std::to_string(id)); }
  void OnBaseCommand() { calls.push_back("base command"); }
  // Static, so DerivedWnd can chain to this table without an object; the virtual GetMessageMap
  // returns the same one. The routes and map are static too, because the returned pointer must
  // outlive the call.
  static const MessageMap* GetThisMessageMap() {
    static constexpr MessageRoute routes[] = {
        TimerRoute<&BaseWnd::OnBaseTimer>(),
        CommandRoute<&BaseWnd::OnBaseCommand>(BN_CLICKED, 7),
    };
    static constexpr MessageMap map{CWnd::GetThisMessageMap(), std::begin(routes), std::end(routes)};
    return &map;
  }
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
};

// Lists two timer routes to test that the first wins, and reuses command id 7 under another
// notification code, so the base route for 7 is reached only when the code differs.
class DerivedWnd : public BaseWnd {
 public:
  HICON dragIcon = reinterpret_cast<HICON>(0x4321);
  void OnFirstTimer(UINT_PTR id) { calls.push_back("first timer " + std::to_string(id)); }
  void OnSecondTimer(UINT_PTR id) { calls.push_back("second timer " + std::to_string(id)); }
  void OnOwnCommand() { calls.push_back("own command"); }
  HICON OnQueryDragIcon() { return dragIcon; }
  const MessageMap* GetMessageMap() const override {
    static constexpr MessageRoute routes[] = {
        TimerRoute<&DerivedWnd::OnFirstTimer>(),
        TimerRoute<&DerivedWnd::OnSecondTimer>(),
        CommandRoute<&DerivedWnd::OnOwnCommand>(CBN_SELCHANGE, 7),
        QueryDragIconRoute<&DerivedWnd::OnQueryDragIcon>(),
    };
    // The program's own tables are built like this: not constant, chained.
    static const MessageMap map{BaseWnd::GetThisMessageMap(), std::begin(routes), std::end(routes)};
    return &map;
  }
};

TEST(FrameworkDispatch, RoutesFirstMatchThenBaseTableThenDefault) {
  struct Case {
    UINT message;
    WPARAM wParam;
    std::vector<std::string> calls;
  };
  // MAKEWPARAM puts the control id in the low word and the notification code in the high word, so
  // rows two and three share id 7 and differ only in the code.
  const Case cases[] = {
      {WM_TIMER, 5, {"first timer 5"}},                          // first of two matching routes
      {WM_COMMAND, MAKEWPARAM(7, CBN_SELCHANGE), {"own command"}},  // code and id both match
      {WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), {"base command"}},    // only the base table has it
      {WM_COMMAND, MAKEWPARAM(8, BN_CLICKED), {}},                  // other id: no route
      {WM_PAINT, 0, {}},                                            // unlisted: default processing
  };
  for (const Case& c : cases) {
    // A fresh window for each row keeps one row's log out of the next comparison.
    DerivedWnd wnd;
    wnd.SendMessage(c.message, c.wParam);
    EXPECT_EQ(wnd.calls, c.calls) << "message " << c.message << " wParam " << c.wParam;
  }
}

TEST(FrameworkDispatch, HandlerResultAndDefaultProcessingResultReachTheSender) {
  DerivedWnd wnd;
  EXPECT_EQ(wnd.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(wnd.dragIcon));
  // WM_SETICON has no route: default processing keeps the icon and answers
  // with the previous one.
  const HICON first = reinterpret_cast<HICON>(0x10);
  // The order of these calls matters: the first finds no icon and answers 0, the second clears the
  // big icon and gets 0x10 back. The small icon has its own slot, so it still answers 0.
  EXPECT_EQ(wnd.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(first)), 0);
  EXPECT_EQ(wnd.SendMessage(WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(first));
  EXPECT_EQ(wnd.SendMessage(WM_SETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(wnd.Default(), 0) << "outside any dispatch";
}

TEST(FrameworkDispatch, WindowCallsFailWhileTheWindowDoesNotExist) {
  CWnd wnd;
  // A successful SetTimer returns the timer's id, so 0 can only mean failure here.
  EXPECT_EQ(wnd.SetTimer(1, 10, nullptr), 0u);
  EXPECT_FALSE(wnd.KillTimer(1));
  EXPECT_FALSE(wnd.UpdateData(TRUE));
  EXPECT_EQ(wnd.GetSystemMenu(FALSE), nullptr);
  EXPECT_FALSE(wnd.IsIconic());
  // Starts with nonzero values, so the zeros checked below prove that the call wrote to the
  // rectangle even without a window.
  RECT rect{1, 2, 3, 4};
  wnd.GetClientRect(&rect);
  EXPECT_EQ(rect.right, 0);
  EXPECT_EQ(rect.bottom, 0);
}

TEST(FrameworkDispatch, SystemMenuStartsWithMinimizeAndCloseAndRefusesBadItems) {
  CMenu menu;
  ASSERT_EQ(menu.Items().size(), 2u);
  EXPECT_EQ(menu.Items()[0].id, SC_MINIMIZE);
  EXPECT_EQ(menu.Items()[1].id, SC_CLOSE);
  // A string item without text and an unknown flag value are both refused; the size check after
  // them shows that neither left a partial entry behind.
  EXPECT_FALSE(menu.AppendMenu(MF_STRING, 5, nullptr));
  EXPECT_FALSE(menu.AppendMenu(0x1234, 5, "x"));
  EXPECT_EQ(menu.Items().size(), 2u);
  EXPECT_TRUE(menu.AppendMenu(MF_SEPARATOR));
  EXPECT_TRUE(menu.AppendMenu(MF_STRING, 0x10, "&About"));
  ASSERT_EQ(menu.Items().size(), 4u);
  EXPECT_EQ(menu.Items()[2].flags, MF_SEPARATOR);
  EXPECT_EQ(menu.Items()[3].text, "&About");
}

// Copies the Qt application name during InitInstance, since the Qt application no longer exists
// once AfxWinMain has returned.
class RecordingApp : public CWinApp {
 public:
  using CWinApp::CWinApp;
  int calls = 0;
  std::string qtName;
  BOOL InitInstance() override {
    ++calls;
    qtName = QApplication::applicationName().toStdString();
    return FALSE;
  }
};

TEST(FrameworkApp, WinMainNamesTheApplicationAndCallsInitInstanceOnce) {
  char path[] = "/opt/polvane/bin/Polvane";
  char* argv[] = {path, nullptr};
  {
    // The inner scope destroys both objects before the next check: AfxGetApp must be null again,
    // or the later "Given Name" object could not become the current one.
    RecordingApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    RecordingApp second("Second");
    EXPECT_EQ(AfxGetApp(), &app) << "the first application object stays the one";
    EXPECT_EQ(AfxWinMain(1, argv), 0);
    EXPECT_EQ(app.calls, 1);
    EXPECT_EQ(second.calls, 0);
    // Named after the executable file that runs, not after argv[0].
    EXPECT_EQ(app.qtName, POLVANE_TEST_EXECUTABLE_NAME);
    EXPECT_STREQ(app.m_pszAppName, POLVANE_TEST_EXECUTABLE_NAME);
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
  {
    // A name passed to the constructor wins over the executable's name.
    RecordingApp app("Given Name");
    EXPECT_EQ(AfxWinMain(1, argv), 0);
    EXPECT_EQ(app.qtName, "Given Name");
  }
  EXPECT_EQ(AfxWinMain(1, argv), 1) << "no application object";
  EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the Qt application ends with AfxWinMain";
}

}  // namespace

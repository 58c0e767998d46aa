// The framework tests' dialog (template 200 of resources/framework_test.rc)
// and the fixture that runs it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework.h"

inline constexpr UINT IDD_TEST = 200;
inline constexpr int IDC_NAME = 2001;    // edit
inline constexpr int IDC_NUMBER = 2002;  // edit
inline constexpr int IDC_NOTES = 2003;   // multi-line edit, wantreturn
inline constexpr int IDC_CHOICE = 2004;  // combo box: one, two, three
inline constexpr int IDC_ENABLE = 2005;  // check box
inline constexpr int IDC_GO = 2006;      // push button
inline constexpr int IDC_MEMO = 2007;    // multi-line edit without wantreturn
inline constexpr int IDC_FISH = 2008;    // static "Fish && &Chips"
inline constexpr int IDC_PERCENT = 2009; // static "50% & more", noprefix
inline constexpr UINT IDI_TEST = 300;
inline const std::vector<int> kTemplateOrder = {2001, 2002, 2003, 2004, 2005, 2006, 2008, 2009, -1, 2007, 1, 2};

class TestDialog : public CDialog {
 public:
  explicit TestDialog(CWnd* parent = nullptr) : CDialog(IDD_TEST, parent) {}

  CString m_name;
  LONG m_number = 0;
  CString m_notes;
  int m_choice = -1;
  int m_enable = 0;

  std::vector<std::string> events;
  int destroyCount = 0;
  std::function<void()> onGo;
  std::function<void(UINT_PTR)> onTimer;
  std::function<void()> onPaint;

  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_NAME, m_name);
    DDX_Text(pDX, IDC_NUMBER, m_number);
    DDX_Text(pDX, IDC_NOTES, m_notes);
    DDX_CBIndex(pDX, IDC_CHOICE, m_choice);
    DDX_Check(pDX, IDC_ENABLE, m_enable);
  }
  void OnOK() override {
    events.push_back("OnOK");
    CDialog::OnOK();
  }
  void OnCancel() override {
    events.push_back("OnCancel");
    CDialog::OnCancel();
  }
  void OnGo() {
    events.push_back("go");
    if (onGo) onGo();
  }
  void OnGoAgain() { events.push_back("go, second route"); }
  void OnChoice() { events.push_back("selchange"); }
  void OnTick(UINT_PTR id) {
    if (onTimer) onTimer(id);
  }
  void OnSysCommand(UINT id, LPARAM) {
    events.push_back("sys " + std::to_string(id));
    Default();
  }
  void OnPaint() {
    if (onPaint) onPaint();
    else Default();
  }
  void OnDestroyed() {
    ++destroyCount;
    events.push_back("destroy");
  }

  const MessageMap* GetMessageMap() const override {
    static constexpr MessageRoute routes[] = {
        CommandRoute<&TestDialog::OnGo>(BN_CLICKED, IDC_GO),
        CommandRoute<&TestDialog::OnGoAgain>(BN_CLICKED, IDC_GO),
        CommandRoute<&TestDialog::OnChoice>(CBN_SELCHANGE, IDC_CHOICE),
        TimerRoute<&TestDialog::OnTick>(),
        SysCommandRoute<&TestDialog::OnSysCommand>(),
        PaintRoute<&TestDialog::OnPaint>(),
        DestroyRoute<&TestDialog::OnDestroyed>(),
    };
    static constexpr MessageMap map{CDialog::GetThisMessageMap(), std::begin(routes), std::end(routes)};
    return &map;
  }
};

class FrameworkTest : public ::testing::Test {
 protected:
  // Runs `script` inside the dialog's modal loop and returns DoModal's
  // result. A stuck dialog fails the test instead of hanging it.
  static INT_PTR Run(CDialog& dialog, const std::function<void()>& script) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      ADD_FAILURE() << "the dialog did not end";
      QCoreApplication::exit(1);
    });
    watchdog.start(20000);
    QTimer::singleShot(0, script);
    return dialog.DoModal();
  }

  // The innermost open modal window (our dialog while no box is open).
  static QWidget* Modal() { return QApplication::activeModalWidget(); }

  template <class Widget = QWidget>
  static Widget* Control(int id) {
    QWidget* modal = Modal();
    return modal ? modal->findChild<Widget*>(QString::number(id), Qt::FindDirectChildrenOnly) : nullptr;
  }

  ScopedAppContext m_context{"Polvane"};
};

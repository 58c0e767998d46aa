// The main window as a user meets it: settings shown and saved, Browse, the
// About box from the system menu, a reception that goes on while a box is
// open, and a termination signal that closes it all.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "capture_harness.h"
#include "termination_signals.h"

namespace {


// The open dialog whose caption is `title`, if any.
QDialog* OpenDialog(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->isVisible() && dialog->windowTitle() == title) return dialog;
  }
  return nullptr;
}

template <class Widget>
Widget* Control(int id) {
  return OpenDialog("Polvane")->findChild<Widget*>(QString::number(id));
}

// Calls `action` on the first open dialog of type T captioned `title` (any
// caption when empty) once one shows up.
template <class T>
void WhenOpen(const QString& title, std::function<void(T*)> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, title, action] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<T*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      if (!title.isEmpty() && dialog->windowTitle() != title) continue;
      poll->stop();
      poll->deleteLater();
      action(dialog);
      return;
    }
  });
  poll->start(10);
}

using MainWindowTest = CaptureTest;

TEST_F(MainWindowTest, ShowsTheSavedSettingsAndSavesTheUsersChoiceOnEveryWayOut) {
  const struct {
    const char* way;
    std::function<void()> leave;
  } ways[] = {
      {"Exit", [] { Control<QPushButton>(1007)->click(); }},
      {"Enter", [] { QTest::keyClick(Control<QCheckBox>(1016), Qt::Key_Return); }},
      {"Escape", [] { QTest::keyClick(Control<QComboBox>(1003), Qt::Key_Escape); }},
      {"close box", [] { OpenDialog("Polvane")->close(); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    WriteWholeFile(kPrefsFileName, PrefsRecord(1, 1, 0));
    CReceiverDlg window;
    QString rate, port;
    bool checked = true;
    RunModal(
        window,
        [&] {
          rate = Control<QComboBox>(1000)->currentText();
          port = Control<QComboBox>(1003)->currentText();
          checked = Control<QCheckBox>(1016)->isChecked();
          QTest::keyClick(Control<QComboBox>(1000), Qt::Key_Down);  // 19200
          Control<QCheckBox>(1016)->click();
          w.leave();
        },
        [] { return false; }, std::chrono::seconds(10));
    EXPECT_EQ(rate, "9600 Baud");
    EXPECT_EQ(port, "com2");
    EXPECT_FALSE(checked);
    EXPECT_EQ(ReadWholeFile(kPrefsFileName), PrefsRecord(2, 1, 1));
  }
  EXPECT_TRUE(m_events.empty());
}

TEST_F(MainWindowTest, EnterInTheTrackTextStaysThere) {
  CReceiverDlg window;
  bool stillOpen = false;
  RunModal(
      window,
      [&] {
        auto* text = OpenDialog("Polvane")->findChild<QWidget*>("1014");
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Return);
        stillOpen = OpenDialog("Polvane") != nullptr;
      },
      [] { return true; });
  EXPECT_TRUE(stillOpen);
}

TEST_F(MainWindowTest, BrowseCancelledEmptiesTheFileName) {
  CReceiverDlg window;
  window.m_strFileName = "/somewhere/old.trk";
  QString shown = "unchanged";
  RunModal(
      window,
      [&] {
        WhenOpen<QFileDialog>(QString(), [](QFileDialog* files) { files->reject(); });
        Control<QPushButton>(1005)->click();
        shown = Control<QLineEdit>(1004)->text();
        Control<QPushButton>(1006)->click();
      },
      [] { return true; });
  EXPECT_TRUE(window.m_strFileName.IsEmpty());
  EXPECT_EQ(shown, "");
  EXPECT_EQ(m_events, (Events{"box: No file name entered yet!"}));
}

// The file system names files in UTF-8: the chosen name is kept as those
// bytes and shown as the characters they spell.
TEST_F(MainWindowTest, BrowseShowsANonAsciiNameAsItsCharacters) {
  const std::string name = "Spur-Gr\xC3\xBC\xC3\x9F" "e-\xE6\x97\xA5\xE6\x9C\xAC.trk";
  const std::string path = TrackPath().substr(0, TrackPath().rfind('/') + 1) + name;
  CReceiverDlg window;
  QString shown;
  RunModal(
      window,
      [&] {
        WhenOpen<QFileDialog>(QString(), [&](QFileDialog* files) {
          // Typed into the name box, as a user does; the dialog may still be
          // reading the folder, so until it closes.
          auto* choose = new QTimer(files);
          QObject::connect(choose, &QTimer::timeout, files, [files, &path] {
            if (auto* nameBox = qobject_cast<QLineEdit*>(files->focusWidget())) {
              nameBox->setText(QString::fromUtf8(path.c_str()));
              QMetaObject::invokeMethod(files, "accept");  // as the Save button does
            }
          });
          choose->start(50);
        });
        Control<QPushButton>(1005)->click();
        shown = Control<QLineEdit>(1004)->text();
      },
      [] { return true; });
  EXPECT_EQ(window.m_strFileName.Bytes(), path);
  EXPECT_EQ(shown, QString::fromUtf8(path.c_str()));
  EXPECT_TRUE(shown.endsWith(QString::fromUtf16(u"Spur-Gr\u00FC\u00DFe-\u65E5\u672C.trk")));
}

TEST_F(MainWindowTest, SystemMenuEndsWithTheAboutItemWhichOpensTheAboutBox) {
  CReceiverDlg window;
  std::vector<CMenu::Item> items;
  QStringList opened;
  RunModal(
      window,
      [&] {
        items = window.GetSystemMenu(FALSE)->Items();
        // The low four bits of a system command do not matter.
        for (WPARAM command : {WPARAM{0x0010}, WPARAM{0x0013}}) {
          WhenOpen<QDialog>("About Polvane", [&](QDialog* about) {
            opened << about->windowTitle();
            about->reject();
          });
          window.SendMessage(WM_SYSCOMMAND, command, 0);
        }
      },
      [] { return true; });
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[items.size() - 2].flags, MF_SEPARATOR);
  EXPECT_EQ(items.back().flags, MF_STRING);
  EXPECT_EQ(items.back().id, IDM_ABOUTBOX);
  EXPECT_EQ(items.back().text, "&About Polvane...");
  EXPECT_EQ(opened, (QStringList{"About Polvane", "About Polvane"}));
}

TEST_F(MainWindowTest, ReceptionGoesOnWhileTheAboutBoxIsOpen) {
  const std::vector<unsigned char> sent = BuiltInLog();
  LoggerThread logger(Sending(sent));
  ScopedPortPath com1("COM1", logger.PortPath());
  WriteWholeFile(kPrefsFileName, PrefsRecord(4, 0, 0));
  CReceiverDlg window;
  window.m_strFileName = m_dir.File("track.trk").c_str();
  bool endedWhileOpen = false;
  RunModal(
      window,
      [&] {
        window.OnReceive();
        WhenOpen<QDialog>("About Polvane", [&](QDialog* about) {
          auto* wait = new QTimer(about);
          QObject::connect(wait, &QTimer::timeout, [&, about] {
            if (window.m_bReceiving) return;
            endedWhileOpen = true;
            about->reject();
          });
          wait->start(20);
        });
        window.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
      },
      [] { return true; }, std::chrono::seconds(30));
  EXPECT_TRUE(endedWhileOpen);
  EXPECT_EQ(ReadWholeFile(m_dir.File("track.trk")), AsString(sent));
  EXPECT_EQ(m_events, (Events{"beep 440", "beep 1000"}));
}

// SIGTERM in the middle of a reception, with the About box open: the box
// closes, then the window as by its close box. The settings the user chose
// are saved, the track file holds what came so far, the port is free.
TEST_F(MainWindowTest, TerminationSignalDuringAReceptionClosesTheWindowAsItsCloseBox) {
  const std::vector<unsigned char> sent = AllByteValues(40);
  LoggerThread logger(Sending(sent, 4800));  // about 20 s of sending
  ScopedPortPath com2("COM2", logger.PortPath());
  WriteWholeFile(kPrefsFileName, PrefsRecord(1, 1, 0));
  TerminationSignals terminations;
  bool aboutWasOpen = false;
  bool aboutStayed = false;
  bool closedBySignal = false;
  {
    // As in the program: the window object lives until its modal run ends.
    CReceiverDlg window;
    window.m_strFileName = TrackPath().c_str();
    AfxGetApp()->m_pMainWnd = &window;
    closedBySignal = RunModal(
        window,
        [&] {
          QTest::keyClick(Control<QComboBox>(1000), Qt::Key_Down);  // 19200
          window.OnReceive();
          WhenOpen<QDialog>("About Polvane", [&](QDialog* about) {
            auto* wait = new QTimer(about);
            QObject::connect(wait, &QTimer::timeout,
                             [&, about, since = std::chrono::steady_clock::time_point()]() mutable {
                               if (!aboutWasOpen) {
                                 if (window.m_bAwaitingData) return;  // until data flows
                                 aboutWasOpen = true;
                                 since = std::chrono::steady_clock::now();
                                 raise(SIGTERM);
                               } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(30)) {
                                 aboutStayed = true;  // the signal did not close it: fail, not hang
                                 about->reject();
                               }
                             });
            wait->start(20);
          });
          window.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        },
        [] { return false; }, std::chrono::seconds(60));
    AfxGetApp()->m_pMainWnd = nullptr;
  }
  EXPECT_TRUE(closedBySignal) << "the window stayed until the test's limit";
  EXPECT_TRUE(aboutWasOpen);
  EXPECT_FALSE(aboutStayed);
  EXPECT_EQ(terminations.Caught(), SIGTERM);
  EXPECT_EQ(ReadWholeFile(kPrefsFileName), PrefsRecord(2, 1, 0));
  EXPECT_TRUE(PortIsFree("COM2"));
  const std::string written = ReadWholeFile(TrackPath());
  EXPECT_FALSE(written.empty());
  EXPECT_LT(written.size(), sent.size()) << "ended before the log did";
  EXPECT_EQ(written, AsString(sent).substr(0, written.size()));
  EXPECT_EQ(m_events, (Events{"beep 440"})) << "closed, not stopped: no end tone";
}

}  // namespace

// Timers, message boxes, the file dialog, the system menu, icons and paint.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "file.h"
#include "framework_test_dialog.h"

namespace {

using FrameworkModal = FrameworkTest;

// Ticks of the dialog's timer keep arriving while another modal window of
// the program runs its own loop.
TEST_F(FrameworkModal, TimerTicksKeepArrivingWhileAModalWindowIsOpen) {
  // The open step blocks in its own modal loop, so close has to be called from a timer tick that
  // arrives during that loop.
  struct Case {
    const char* name;
    std::function<void(TestDialog& outer, TestDialog& inner)> open;
    std::function<void(QWidget* modal, TestDialog& inner)> close;
  };
  const std::vector<Case> cases = {
      {"message box", [](TestDialog& outer, TestDialog&) { outer.MessageBox("waiting"); },
       [](QWidget* modal, TestDialog&) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click(); }},
      {"file dialog",
       [](TestDialog& outer, TestDialog&) {
         CFileDialog files(FALSE, "txt", nullptr, OFN_HIDEREADONLY, nullptr, &outer);
         files.DoModal();
       },
       [](QWidget* modal, TestDialog&) { qobject_cast<QFileDialog*>(modal)->reject(); }},
      {"another dialog", [](TestDialog&, TestDialog& inner) { inner.DoModal(); },
       [](QWidget*, TestDialog& inner) { inner.EndDialog(IDCANCEL); }},
  };
  for (const Case& c : cases) {
    TestDialog outer;
    TestDialog inner(&outer);
    QWidget* outerWindow = nullptr;
    int ticks = 0, ticksWhileOpen = 0;
    // Counts a tick only when a visible modal window other than the outer dialog is up. Testing
    // for exactly 5 calls close once, even if more ticks arrive before the window is gone.
    outer.onTimer = [&](UINT_PTR id) {
      EXPECT_EQ(id, 7u);
      ++ticks;
      QWidget* modal = Modal();
      if (!modal || modal == outerWindow || !modal->isVisible()) return;
      if (++ticksWhileOpen == 5) c.close(modal, inner);
    };
    // The open call returns only after the inner window has closed, which is why "closed" comes
    // between "go" and "destroy" in the expected events.
    outer.onGo = [&] {
      c.open(outer, inner);
      outer.events.push_back("closed");
      outer.EndDialog(IDOK);
    };
    Run(outer, [&] {
      // Taken while the outer dialog is the only modal window, so the tick handler can later tell
      // it from the one opened over it.
      outerWindow = Modal();
      // One minute is longer than the fixture's 20 second watchdog, so the ticks counted here must
      // come from the 5 ms restart.
      EXPECT_EQ(outer.SetTimer(7, 60000, nullptr), 7u);
      EXPECT_EQ(outer.SetTimer(7, 5, nullptr), 7u) << "the same id restarts the timer";
      Control<QPushButton>(IDC_GO)->click();
    });
    EXPECT_GE(ticksWhileOpen, 5) << c.name;
    EXPECT_EQ(outer.events, (std::vector<std::string>{"go", "closed", "destroy"})) << c.name;
  }
}

TEST_F(FrameworkModal, TicksGoOnWhileABoxOpenedByATickIsOpen) {
  TestDialog dialog;
  bool opened = false;
  int ticksWhileOpen = 0;
  dialog.onTimer = [&](UINT_PTR) {
    if (!opened) {
      // Set before the box opens, because ticks re-enter this handler while MessageBox is still
      // blocking; otherwise each nested tick would open another box.
      opened = true;
      dialog.MessageBox("opened by a tick");
      dialog.EndDialog(IDOK);
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(Modal());
    // Clicking OK on the fifth nested tick lets MessageBox return inside the first tick's call,
    // which then ends the dialog.
    if (box && ++ticksWhileOpen == 5) box->button(QMessageBox::Ok)->click();
  };
  Run(dialog, [&] { dialog.SetTimer(3, 5, nullptr); });
  EXPECT_GE(ticksWhileOpen, 5);
}

TEST_F(FrameworkModal, KilledTimerStopsTicking) {
  TestDialog dialog;
  int ticks = 0;
  // Starts TRUE, so the final check passes only if the second KillTimer really reported failure.
  BOOL killedAgain = TRUE;
  dialog.onTimer = [&](UINT_PTR id) {
    // Timer 1 makes ticks one and two, and the second stops it and starts timer 2, whose tick is
    // the third. A 1 ms timer still running through those 50 ms would push the count past 3.
    if (++ticks == 2) {
      EXPECT_TRUE(dialog.KillTimer(id));
      killedAgain = dialog.KillTimer(id);
      // A later timer ends the dialog; a stopped one would have ticked by then.
      dialog.SetTimer(2, 50, nullptr);
    }
    if (id == 2) dialog.EndDialog(IDOK);
  };
  Run(dialog, [&] { dialog.SetTimer(1, 1, nullptr); });
  EXPECT_EQ(ticks, 3) << "two ticks of timer 1, one of timer 2";
  EXPECT_FALSE(killedAgain);
}

TEST_F(FrameworkModal, MessageBoxShowsPlainTextUnderTheCaptionWithOneOkButton) {
  struct Case {
    const char* caption;
    QString title;
  };
  // A null caption falls back to "Polvane", the name the fixture gives its application context.
  for (const Case& c : {Case{nullptr, "Polvane"}, Case{"Own caption", "Own caption"}}) {
    TestDialog dialog;
    QString title, text;
    int buttons = 0;
    bool okButton = false, noIcon = false, plain = false, ownedByDialog = false;
    int answer = 0;
    // MessageBox blocks its caller, so the box can be inspected only from a timer running in the
    // box's own event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(Modal());
      if (!box || !box->isVisible()) return;
      poll.stop();
      title = box->windowTitle();
      text = box->text();
      buttons = static_cast<int>(box->buttons().size());
      okButton = box->button(QMessageBox::Ok) != nullptr;
      noIcon = box->icon() == QMessageBox::NoIcon;
      plain = box->textFormat() == Qt::PlainText;
      // Recognises the dialog by its IDC_GO child, since controls carry their id as object name.
      ownedByDialog = box->parentWidget() && box->parentWidget()->findChild<QWidget*>(QString::number(IDC_GO));
      QTest::keyClick(box, Qt::Key_Escape);
    });
    Run(dialog, [&] {
      poll.start(5);
      // The bytes E9 and E0 are single-byte codes for é and à and must arrive as proper Unicode,
      // while the tags must stay visible as literal text.
      answer = dialog.MessageBox("<b>Time Out!!!</b> d\xE9j\xE0", c.caption, MB_OK);
      dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(text, QString::fromUtf8("<b>Time Out!!!</b> d\u00E9j\u00E0"));
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(okButton);
    EXPECT_TRUE(noIcon);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(ownedByDialog);
    EXPECT_EQ(answer, IDOK) << "any dismissal answers IDOK";
  }
}

TEST_F(FrameworkModal, SaveDialogAddsTheDefaultSuffixAndCancelLeavesNoPath) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Compared at the end to show that neither file dialog run changed the working directory.
  const QString cwd = QDir::currentPath();
  struct Seen {
    bool save = false, widgetDialog = false, confirms = false;
    QString suffix;
    QStringList filters;
  };
  // Arms the poll before DoModal blocks. Capturing locals by reference is fine because the timer
  // is destroyed when this lambda returns.
  const auto runFileDialog = [&](CFileDialog& files, bool accept, Seen& seen) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(Modal());
      if (!dialog || !dialog->isVisible()) return;
      poll.stop();
      seen.save = dialog->acceptMode() == QFileDialog::AcceptSave;
      seen.widgetDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
      // The Qt option is a negative one, so it is inverted to record whether overwriting asks
      // first.
      seen.confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      seen.suffix = dialog->defaultSuffix();
      seen.filters = dialog->nameFilters();
      if (accept) {
        // Chosen without a suffix, so the default "txt" must turn it into the .txt name expected
        // below. The literal is split because "c" is a hex digit and would otherwise be read as
        // part of the \xbc escape.
        dialog->selectFile(dir.filePath(QString::fromUtf8("tr\xc3\xbc" "ck")));  // non-ASCII
        // QFileDialog declares accept as protected, but it is public in QDialog; the call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
      } else {
        dialog->reject();
      }
    });
    poll.start(5);
    return files.DoModal();
  };

  // The filter holds description and pattern pairs separated by bars and ended by a double bar;
  // the pattern *.* is expected to reach Qt as a plain *.
  CFileDialog save(FALSE, "txt", "first.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
  Seen seenSave;
  EXPECT_EQ(runFileDialog(save, true, seenSave), IDOK);
  // The path comes back as the file system's bytes, so it opens that file.
  const QString chosen = dir.filePath(QString::fromUtf8("tr\xc3\xbc" "ck.txt"));
  EXPECT_EQ(save.GetPathName().Bytes(), QFile::encodeName(chosen).toStdString());
  CFile file;
  EXPECT_TRUE(file.Open(save.GetPathName(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_TRUE(QFile::exists(chosen));
  EXPECT_TRUE(seenSave.save);
  EXPECT_TRUE(seenSave.widgetDialog);
  EXPECT_TRUE(seenSave.confirms);
  EXPECT_EQ(seenSave.suffix, "txt");
  EXPECT_EQ(seenSave.filters, (QStringList{"Text Files (*.txt)", "All Files (*)"}));

  // With no filter string the dialog still offers "All Files (*)", and without OFN_OVERWRITEPROMPT
  // it does not ask before overwriting.
  CFileDialog open(TRUE, nullptr, nullptr, 0);
  Seen seenOpen;
  EXPECT_EQ(runFileDialog(open, false, seenOpen), IDCANCEL);
  EXPECT_TRUE(open.GetPathName().IsEmpty());
  EXPECT_FALSE(seenOpen.save);
  EXPECT_FALSE(seenOpen.confirms);
  EXPECT_EQ(seenOpen.filters, QStringList{"All Files (*)"});
  EXPECT_EQ(QDir::currentPath(), cwd);
}

// Picks the menu's item `index` once the popup is open; records its items.
void ChooseFromPopup(QTimer& poll, int index, QStringList& items) {
  // Holds poll and items by reference, so the caller must keep both alive until the popup has been
  // handled.
  QObject::connect(&poll, &QTimer::timeout, [&poll, index, &items] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    poll.stop();
    items.clear();
    for (QAction* action : menu->actions()) items << (action->isSeparator() ? QString("-") : action->text());
    menu->setActiveAction(menu->actions().at(index));
    QTest::keyClick(menu, Qt::Key_Return);
  });
  poll.start(5);
}

TEST_F(FrameworkModal, SystemMenuOpensAsContextMenuAndDispatchesTheChosenId) {
  TestDialog dialog;
  QStringList byMouse, byKey;
  BOOL iconic = FALSE;
  size_t revertedItems = 0;
  CMenu sentinel;
  // Starts at a real object, so the null check later proves that GetSystemMenu(TRUE) returned
  // null.
  CMenu* reverted = &sentinel;
  Run(dialog, [&] {
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 0x0010, "&About Test...");
    QTimer first;
    // The poll must be armed before the event is sent, since the open menu holds up the caller.
    // Index 3 is the About item after Minimize, Close and the separator; its id 0x0010 is logged
    // as "sys 16".
    ChooseFromPopup(first, 3, byMouse);
    QWidget* window = Modal();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(2, 2), window->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(window, &rightClick);

    QTimer second;
    ChooseFromPopup(second, 0, byKey);
    // Sent to a child control, so the key must reach the dialog's menu from there. Index 0 is
    // Minimize, whose id 0xF020 is logged as 61472.
    QTest::keyClick(Control(IDC_GO), Qt::Key_F10, Qt::ShiftModifier);
    iconic = dialog.IsIconic();

    // Reverting drops the two appended items, so the next lookup finds only the two standard ones.
    reverted = dialog.GetSystemMenu(TRUE);
    revertedItems = dialog.GetSystemMenu(FALSE)->Items().size();
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(byMouse, (QStringList{"Mi&nimize", "&Close", "-", "&About Test..."}));
  EXPECT_EQ(byKey, byMouse);
  EXPECT_TRUE(iconic) << "Minimize's default processing";
  EXPECT_EQ(reverted, nullptr);
  EXPECT_EQ(revertedItems, 2u);
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"sys 16", "sys 61472", "destroy"}));
}

TEST_F(FrameworkModal, IconsLoadOncePerIdAndPaintInsideWmPaintOnly) {
  CWinApp app("Polvane");
  const HICON icon = app.LoadIcon(IDI_TEST);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(app.LoadIcon(IDI_TEST), icon);
  EXPECT_EQ(app.LoadIcon(999), nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);

  TestDialog dialog;
  // Both "outside" flags start at the opposite of the expected result, so a script that never ran
  // would fail.
  BOOL drawn = FALSE, drawnOutside = TRUE;
  bool hdcOutside = true;
  QList<QSize> sizes;
  QColor corner, beside;
  dialog.onPaint = [&] {
    CPaintDC dc(&dialog);
    drawn = dc.DrawIcon(0, 0, icon);
  };
  Run(dialog, [&] {
    EXPECT_EQ(dialog.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    sizes = Modal()->windowIcon().availableSizes();
    // Grabbing renders the dialog at once, which runs onPaint; pixel (5, 5) lies inside the 32 by
    // 32 icon drawn at the origin.
    const QImage image = Modal()->grab().toImage();
    corner = image.pixelColor(5, 5);
    beside = image.pixelColor(2, image.height() - 3);  // bare background
    // Built in the script rather than in a WM_PAINT handler, so it gets a null HDC and DrawIcon
    // refuses.
    CPaintDC outside(&dialog);
    hdcOutside = static_cast<HDC>(outside) != nullptr;
    drawnOutside = outside.DrawIcon(0, 0, icon);
    dialog.EndDialog(IDOK);
  });
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(drawn);
  EXPECT_EQ(corner, QColor(Qt::red));
  EXPECT_NE(beside, QColor(Qt::red));
  EXPECT_FALSE(hdcOutside);
  EXPECT_FALSE(drawnOutside);
}

}  // namespace

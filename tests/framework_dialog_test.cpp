// Dialogs built from a template: controls, keys, ways out, data exchange.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeySequence>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <algorithm>

#include "cached_scroll_bar.h"
#include "dialog_controls.h"
#include "framework_test_dialog.h"
#include "modal_watcher.h"

namespace {

using FrameworkDialog = FrameworkTest;

// When the template cannot be found, DoModal returns -1 and no destroy message arrives, because
// there never was a window to destroy.
TEST_F(FrameworkDialog, MissingTemplateGivesMinusOneWithoutAWindow) {
  struct Missing : CDialog {
    Missing() : CDialog(999) {}
    int destroys = 0;
    void OnDestroyed() { ++destroys; }
    const MessageMap* GetMessageMap() const override {
      static constexpr MessageRoute routes[] = {DestroyRoute<&Missing::OnDestroyed>()};
      // The map names CDialog's map as its base, so this class adds the destroy route to the
      // inherited ones.
      static constexpr MessageMap map{CDialog::GetThisMessageMap(), std::begin(routes), std::end(routes)};
      return &map;
    }
  } dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.destroys, 0);
}

TEST_F(FrameworkDialog, BuildsControlsInTemplateOrderWithTheirKindsAndTexts) {
  CDialog dialog(IDD_TEST);  // exchanges no data: the controls as built
  std::vector<int> chain;
  std::vector<int> tabStops;
  QString fish, percent, focus;
  int comboRows = -1, comboIndex = 0;
  bool groupBehind = false;
  // The script runs while the dialog is modal and must end it. Results are copied into locals,
  // because the widgets can no longer be asked once Run has returned.
  Run(dialog, [&] {
    QWidget* window = Modal();
    EXPECT_EQ(window->windowTitle(), "Framework Test");
    // The focus chain is a ring, so the walk stops when it is back at the window. Inner widgets
    // such as an edit's viewport are also on it and are skipped by the parent check. Object names
    // hold the control IDs.
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
      if (w->parentWidget() != window) continue;
      chain.push_back(w->objectName().toInt());
      if (w->focusPolicy() & Qt::TabFocus) tabStops.push_back(w->objectName().toInt());
    }
    EXPECT_NE(Control<QLineEdit>(IDC_NAME), nullptr);
    EXPECT_NE(Control<QPlainTextEdit>(IDC_NOTES), nullptr);
    EXPECT_NE(Control<QCheckBox>(IDC_ENABLE), nullptr);
    EXPECT_NE(Control<QPushButton>(IDC_GO), nullptr);
    EXPECT_NE(Control<QGroupBox>(-1), nullptr);
    EXPECT_EQ(Control(IDC_GO)->accessibleName(), "Go");
    fish = Control<QLabel>(IDC_FISH)->text();
    percent = Control<QLabel>(IDC_PERCENT)->text();
    comboRows = Control<QComboBox>(IDC_CHOICE)->count();
    comboIndex = Control<QComboBox>(IDC_CHOICE)->currentIndex();
    focus = window->focusWidget() ? window->focusWidget()->objectName() : QString();
    // Stacking order: the group box is drawn first, under what it frames.
    const QObjectList children = window->children();
    // Qt paints siblings in the order of the child list, so a lower index means further back.
    groupBehind = children.indexOf(Control(-1)) < children.indexOf(Control(IDC_NAME));
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(chain, kTemplateOrder);
  EXPECT_EQ(tabStops, (std::vector<int>{2001, 2002, 2003, 2004, 2005, 2006, 2007, 1, 2}));
  EXPECT_EQ(fish, "Fish & Chips");
  EXPECT_EQ(percent, "50% & more");
  EXPECT_EQ(comboRows, 3);
  EXPECT_EQ(comboIndex, -1) << "a new combo box shows no selection";
  EXPECT_EQ(focus, QString::number(IDC_NAME)) << "focus on the first tab stop";
  EXPECT_TRUE(groupBehind);
}

// Checks proportions instead of fixed pixel sizes, which depend on the font. The comments in the
// script give the template's units, and the checks allow for rounding to whole pixels.
TEST_F(FrameworkDialog, DialogUnitsScaleWithTheTemplate) {
  TestDialog dialog;
  QRect name, notes, combo;
  QSize client;
  RECT rect{};
  Run(dialog, [&] {
    name = Control(IDC_NAME)->geometry();    // 10, 10, 60 x 12
    notes = Control(IDC_NOTES)->geometry();  // 10, 42, 120 x 30
    combo = Control(IDC_CHOICE)->geometry(); // 60 wide, drop-down 50 high
    client = Modal()->size();                // 200 x 120
    dialog.GetClientRect(&rect);
    dialog.EndDialog(IDOK);
  });
  EXPECT_NEAR(notes.width(), 2 * name.width(), 1);
  EXPECT_EQ(notes.x(), name.x());
  // Cross-multiplied form of client / 200 = name / 60. The tolerance of 200 equals one pixel of
  // the name's width.
  EXPECT_NEAR(client.width() * 60, name.width() * 200, 200);
  EXPECT_NEAR(client.height() * 12, name.height() * 120, 120);
  EXPECT_GT(name.width(), 60) << "a dialog unit is more than a pixel at 8 points";
  EXPECT_EQ(combo.width(), name.width());
  // notes.height() * 50 / 30 is what 50 dialog units come to in pixels, the template height that
  // includes the drop-down list.
  EXPECT_LT(combo.height(), notes.height() * 50 / 30) << "closed, a combo box keeps its own height";
  EXPECT_EQ(rect.right, client.width());
  EXPECT_EQ(rect.bottom, client.height());
}

// Every way out: its result, the handlers reached, WM_DESTROY exactly once.
TEST_F(FrameworkDialog, KeysButtonsAndCloseBoxEndTheDialogThroughTheMessages) {
  // `script` acts on the open dialog, `result` is what the modal run must return, and `events`
  // lists the handlers reached, in order.
  struct Case {
    const char* name;
    std::function<void(TestDialog&)> script;
    INT_PTR result;
    std::vector<std::string> events;
  };
  // 61536 is SC_CLOSE (0xF060): the close box and the system menu both pass through the system
  // command before OnCancel. EndDialog called directly reaches neither OnOK nor OnCancel, only the
  // destroy.
  const std::vector<Case> cases = {
      {"Enter on an edit",
       [](TestDialog&) { QTest::keyClick(Control(IDC_NAME), Qt::Key_Return); },
       IDOK,
       {"OnOK", "destroy"}},
      {"Enter on a multi-line edit without wantreturn",
       [](TestDialog&) { QTest::keyClick(Control(IDC_MEMO), Qt::Key_Enter); },
       IDOK,
       {"OnOK", "destroy"}},
      {"Enter on a check box",
       [](TestDialog&) { QTest::keyClick(Control(IDC_ENABLE), Qt::Key_Return); },
       IDOK,
       {"OnOK", "destroy"}},
      {"Enter on a push button clicks it, first route only",
       [](TestDialog& d) {
         // 77 can come only from this handler, so the result shows that Enter clicked the focused
         // button and not the default OK.
         d.onGo = [&d] { d.EndDialog(77); };
         QTest::keyClick(Control(IDC_GO), Qt::Key_Return);
       },
       77,
       {"go", "destroy"}},
      {"OK button", [](TestDialog&) { Control<QPushButton>(IDOK)->click(); }, IDOK, {"OnOK", "destroy"}},
      {"Cancel button", [](TestDialog&) { Control<QPushButton>(IDCANCEL)->click(); }, IDCANCEL, {"OnCancel", "destroy"}},
      {"Escape", [](TestDialog&) { QTest::keyClick(Control(IDC_NUMBER), Qt::Key_Escape); }, IDCANCEL,
       {"OnCancel", "destroy"}},
      {"close box", [](TestDialog&) { Modal()->close(); }, IDCANCEL, {"sys 61536", "OnCancel", "destroy"}},
      {"system menu Close", [](TestDialog& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE); }, IDCANCEL,
       {"sys 61536", "OnCancel", "destroy"}},
      {"EndDialog", [](TestDialog& d) { d.EndDialog(5); }, 5, {"destroy"}},
  };
  for (const Case& c : cases) {
    // A new dialog for each case keeps its event list and destroy count from mixing with those of
    // the case before.
    TestDialog dialog;
    EXPECT_EQ(Run(dialog, [&] { c.script(dialog); }), c.result) << c.name;
    EXPECT_EQ(dialog.events, c.events) << c.name;
    EXPECT_EQ(dialog.destroyCount, 1) << c.name;
    EXPECT_FALSE(dialog.UpdateData(FALSE)) << c.name << ": the window is gone";
  }
}

// The same key does two things: in the notes it adds a line, and in the single-line name edit it
// triggers OnOK, which stores the controls in the members before closing.
TEST_F(FrameworkDialog, EnterStaysInAWantReturnEditAndOkReadsTheControls) {
  TestDialog dialog;
  QString notesAfterEnter;
  const INT_PTR result = Run(dialog, [&] {
    Control<QLineEdit>(IDC_NAME)->setText("typed");
    auto* notes = Control<QPlainTextEdit>(IDC_NOTES);
    notes->setPlainText("ab");
    // setPlainText leaves the cursor at the start, where Enter would give "\nab" instead of
    // "ab\n".
    notes->moveCursor(QTextCursor::End);
    QTest::keyClick(notes, Qt::Key_Return);
    notesAfterEnter = notes->toPlainText();
    Control<QLineEdit>(IDC_NUMBER)->setText("3");
    QTest::keyClick(Control(IDC_NAME), Qt::Key_Return);
  });
  EXPECT_EQ(notesAfterEnter, "ab\n");
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_name, CString("typed"));
  EXPECT_EQ(dialog.m_number, 3);
  // The control holds lines ending in LF; the member receives them as CR LF.
  EXPECT_EQ(dialog.m_notes, CString("ab\r\n"));
}

TEST_F(FrameworkDialog, LoadingPutsEveryKindOfMemberIntoItsControl) {
  TestDialog dialog;
  // A lone 0xE9 is not valid UTF-8, so it is shown as the Latin-1 character with that code, é.
  dialog.m_name = "caf\xE9";
  dialog.m_number = -42;
  dialog.m_notes = "one\r\ntwo\nthree";
  dialog.m_choice = 1;
  // Any nonzero value has to check the box; 5 makes sure the load does not compare with 1.
  dialog.m_enable = 5;
  QString name, number, notes;
  bool checked = false;
  std::vector<int> shownIndex;
  Run(dialog, [&] {  // OnInitDialog has run UpdateData(FALSE)
    name = Control<QLineEdit>(IDC_NAME)->text();
    number = Control<QLineEdit>(IDC_NUMBER)->text();
    notes = Control<QPlainTextEdit>(IDC_NOTES)->toPlainText();
    checked = Control<QCheckBox>(IDC_ENABLE)->isChecked();
    shownIndex.push_back(Control<QComboBox>(IDC_CHOICE)->currentIndex());
    // The combo box has rows 0 to 2. Index 2 selects the last row, while -1, 3 and 99 clear the
    // selection, and the final 0 shows that it recovers.
    for (int index : {-1, 2, 3, 99, 0}) {
      dialog.m_choice = index;
      dialog.UpdateData(FALSE);
      shownIndex.push_back(Control<QComboBox>(IDC_CHOICE)->currentIndex());
    }
    dialog.m_enable = 0;
    dialog.UpdateData(FALSE);
    // Stays true only if the box was checked for 5 and is unchecked for 0.
    checked = checked && !Control<QCheckBox>(IDC_ENABLE)->isChecked();
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(name, QString::fromUtf8("caf\u00E9"));
  EXPECT_EQ(number, "-42");
  EXPECT_EQ(notes, "one\ntwo\nthree");
  EXPECT_TRUE(checked);
  EXPECT_EQ(shownIndex, (std::vector<int>{1, -1, 2, -1, -1, 0}));
  EXPECT_EQ(std::count(dialog.events.begin(), dialog.events.end(), "selchange"), 0)
      << "loading never notifies CBN_SELCHANGE";
}

// The text mixes a lone CR, CR LF, a lone LF and a byte that is not UTF-8. The edit cannot show
// these differences, so an unedited control must give back the bytes it was loaded with, not a
// conversion of its text.
TEST_F(FrameworkDialog, TextShownInAMultiLineEditReadsBackByteForByte) {
  TestDialog dialog;
  // The literal is split after \xA0 because the following "e" would otherwise be read as another
  // hex digit.
  const std::string bytes("a\rb\r\nc\nd\xA0" "e", 10);
  dialog.m_notes = CString(bytes);
  Run(dialog, [&] {
    dialog.UpdateData(TRUE);
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(dialog.m_notes.Bytes(), bytes);
}

// A dialog that exchanges one text with each kind of text control.
struct TextKindsDialog : TestDialog {
  CString m_static;
  // Replaces the base exchange completely, so a save here involves the three texts alone and
  // cannot fail on the number field.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_NAME, m_name);
    DDX_Text(pDX, IDC_NOTES, m_notes);
    DDX_Text(pDX, IDC_FISH, m_static);
  }
};

// Both ends are included. The counter is an int so that a range ending at 0xFF stops; an 8-bit
// counter would never pass the limit.
std::string ByteRange(int first, int last) {
  std::string bytes;
  for (int b = first; b <= last; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// No character a font would have to be searched for: control characters
// show as U+FFFD; only a multi-line control keeps LF, and tab stays.
bool ShowsNoControlCharacter(const QString& shown, bool lineBreaks) {
  return std::none_of(shown.begin(), shown.end(), [&](QChar c) {
    const char16_t u = c.unicode();
    if (u == u'\t' || (lineBreaks && u == u'\n')) return false;
    // These are the C0 controls, DEL and the C1 controls U+0080 to U+009F. The last group matters
    // because invalid bytes 0x80 to 0x9F, taken as Latin-1, land there.
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
  });
}

// Checks both directions for each text: what the control displays, and that saving it unedited
// returns the original bytes even where several bytes look alike on screen.
TEST_F(FrameworkDialog, EveryKindOfTextControlShowsUtf8AndReadsBackTheBytesGiven) {
  // Bytes that form no valid UTF-8 are taken one by one as Latin-1, and control characters then
  // become U+FFFD. In the cut-short case E6 97 gives U+00E6 and, because U+0097 is a control,
  // U+FFFD. In the surrogate form ED A0 80 the first two show as U+00ED and U+00A0 and the last as
  // U+FFFD. A line edit replaces CR and LF one for one, while the multi-line edit turns CR LF and
  // LF into a line break and replaces only a lone CR.
  const struct {
    const char* what;
    std::string bytes;
    const char16_t* lineEdit;   // what the line edit shows; nullptr: not checked
    const char16_t* multiLine;  // what the multi-line edit shows
  } cases[] = {
      {"ASCII", "Track 7.trk", u"Track 7.trk", u"Track 7.trk"},
      {"valid UTF-8 name", "Spur-Gr\xC3\xBC\xC3\x9F" "e-\xE6\x97\xA5\xE6\x9C\xAC.trk", u"Spur-Gr\u00FC\u00DFe-\u65E5\u672C.trk",
       u"Spur-Gr\u00FC\u00DFe-\u65E5\u672C.trk"},
      {"invalid bytes as Latin-1", "caf\xE9 \xFF\xFE", u"caf\u00E9 \u00FF\u00FE", u"caf\u00E9 \u00FF\u00FE"},
      {"mixed, a sequence cut short", "\xC3\xBC\xE9\xE6\x97 \xF0\x9F\x98\x80", u"\u00FC\u00E9\u00E6\uFFFD \U0001F600",
       nullptr},
      {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", u"\u00C0\u00AF\u00ED\u00A0\uFFFD", nullptr},
      {"control characters", "a\x01" "b\x1B\x7F\tc", u"a\uFFFDb\uFFFD\uFFFD\tc", u"a\uFFFDb\uFFFD\uFFFD\tc"},
      {"line ends", "one\r\ntwo\nthree\rfour", u"one\uFFFD\uFFFDtwo\uFFFDthree\uFFFDfour",
       u"one\ntwo\nthree\uFFFDfour"},
      {"NUL kept by a counted string", std::string("a\0b", 3), u"a\uFFFDb", u"a\uFFFDb"},
      {"bytes 0x00-0x4F", ByteRange(0x00, 0x4F), nullptr, nullptr},
      {"bytes 0x50-0x9F", ByteRange(0x50, 0x9F), nullptr, nullptr},
      {"bytes 0xA0-0xEF", ByteRange(0xA0, 0xEF), nullptr, nullptr},
      {"bytes 0xF0-0xFF and 64 more", ByteRange(0xF0, 0xFF) + ByteRange(0xC2, 0xFF).substr(0, 64), nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps the texts short; the byte ranges are cut to suit, 0x00-0x4F being exactly 80 bytes.
    ASSERT_LE(c.bytes.size(), 80u);
    TextKindsDialog dialog;
    // Built from a std::string, so the length is carried along and the case with a NUL inside is
    // not cut off at it.
    dialog.m_name = dialog.m_notes = dialog.m_static = CString(c.bytes);
    QString lineEdit, multiLine, label;
    Run(dialog, [&] {
      lineEdit = Control<QLineEdit>(IDC_NAME)->text();
      multiLine = Control<QPlainTextEdit>(IDC_NOTES)->toPlainText();
      label = Control<QLabel>(IDC_FISH)->text();
      // Only the members change here, not the controls. If the save skipped one, "changed" would
      // remain and the comparison below would fail.
      dialog.m_name = dialog.m_notes = dialog.m_static = "changed";
      dialog.UpdateData(TRUE);
      dialog.EndDialog(IDOK);
    });
    if (c.lineEdit) EXPECT_EQ(lineEdit, QString::fromUtf16(c.lineEdit));
    if (c.multiLine) EXPECT_EQ(multiLine, QString::fromUtf16(c.multiLine));
    EXPECT_TRUE(ShowsNoControlCharacter(lineEdit, false)) << lineEdit.toStdString();
    // Line feeds are allowed in the multi-line edit and the label, but not in the line edit.
    EXPECT_TRUE(ShowsNoControlCharacter(multiLine, true)) << multiLine.toStdString();
    EXPECT_TRUE(ShowsNoControlCharacter(label, true)) << label.toStdString();
    EXPECT_EQ(dialog.m_name.Bytes(), c.bytes);
    EXPECT_EQ(dialog.m_notes.Bytes(), c.bytes);
    EXPECT_EQ(dialog.m_static.Bytes(), c.bytes);
  }
}

// A refresh leaves a control alone only while it shows what the same bytes
// gave it: other bytes that show the same, or a text changed meanwhile, are
// set again.
TEST_F(FrameworkDialog, RefreshSetsAControlOnlyWhenItsBytesOrItsTextChanged) {
  TestDialog dialog;
  dialog.m_notes = "a\nb";
  bool selectionKept = false, selectionDropped = false;
  CString afterSameLook, afterUserEdit;
  QString shownAfterUserEdit;
  Run(dialog, [&] {
    auto* notes = Control<QPlainTextEdit>(IDC_NOTES);
    // The selection serves as a probe: setting the text again would drop it, so a surviving
    // selection proves the control was left alone.
    QTextCursor all(notes->document());
    all.select(QTextCursor::Document);
    notes->setTextCursor(all);
    dialog.UpdateData(FALSE);  // same bytes: nothing to set
    selectionKept = notes->textCursor().hasSelection();

    dialog.m_notes = "a\r\nb";  // shows as the same two lines
    dialog.UpdateData(FALSE);
    selectionDropped = !notes->textCursor().hasSelection();
    // Empties the member so that the following save has to supply the value itself. CR LF must
    // come back, not the LF version loaded first.
    dialog.m_notes = "";
    dialog.UpdateData(TRUE);
    afterSameLook = dialog.m_notes;

    // The member's bytes equal those loaded last, so comparing bytes alone would wrongly skip this
    // refresh. The control's current text has to be compared too.
    notes->setPlainText("typed");  // the user changed it: the refresh puts the bytes back
    dialog.m_notes = "a\r\nb";
    dialog.UpdateData(FALSE);
    shownAfterUserEdit = notes->toPlainText();
    dialog.UpdateData(TRUE);
    afterUserEdit = dialog.m_notes;
    dialog.EndDialog(IDOK);
  });
  EXPECT_TRUE(selectionKept);
  EXPECT_TRUE(selectionDropped);
  EXPECT_EQ(afterSameLook, CString("a\r\nb"));
  EXPECT_EQ(shownAfterUserEdit, "a\nb");
  EXPECT_EQ(afterUserEdit, CString("a\r\nb"));
}

// Paints are held back to one a display frame; one asked for just after a
// paint still comes.
TEST_F(FrameworkDialog, AnUpdateRightAfterAPaintIsPaintedLater) {
  TestDialog dialog;
  int paints = 0;
  dialog.onPaint = [&] {
    ++paints;
    // The handler takes the place of the normal paint handling, so it passes the message on after
    // counting it.
    dialog.Default();
  };
  bool first = false, second = false;
  Run(dialog, [&] {
    Modal()->update();
    first = QTest::qWaitFor([&] { return paints > 0; }, 10000);
    // The count is taken just before the second request, so only a paint that comes later can
    // satisfy the wait.
    const int before = paints;
    Modal()->update();
    second = QTest::qWaitFor([&] { return paints > before; }, 10000);
    dialog.EndDialog(IDOK);
  });
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

// The scroll bars of a multi-line edit show a picture kept for their state:
// it must be what the style paints for that state, also when the state
// comes back after others, and when a state with another range or value
// puts the slider on the same pixels.
TEST_F(FrameworkDialog, KeptScrollBarPicturesAreWhatTheStylePaints) {
  // The state with maximum 33 and value 0 stands second and again eighth, with a disabled twin and
  // vertical bars in between. A picture kept under too few properties would show up as a wrong
  // image there.
  const struct {
    Qt::Orientation orientation;
    QSize size;
    int maximum, value, pageStep;
    bool enabled;
  } states[] = {
      {Qt::Horizontal, {292, 14}, 0, 0, 292, true},   {Qt::Horizontal, {292, 14}, 33, 0, 292, true},
      {Qt::Horizontal, {292, 14}, 33, 20, 292, true}, {Qt::Horizontal, {292, 14}, 200, 0, 292, true},
      {Qt::Horizontal, {292, 14}, 33, 0, 292, false}, {Qt::Vertical, {14, 52}, 0, 0, 3, true},
      {Qt::Vertical, {14, 52}, 5, 2, 3, true},        {Qt::Horizontal, {292, 14}, 33, 0, 292, true},
      // Ranges a pixel apart or less, the value at the start, between and at the end.
      {Qt::Horizontal, {292, 14}, 34, 0, 292, true},  {Qt::Horizontal, {292, 14}, 35, 0, 292, true},
      {Qt::Horizontal, {292, 14}, 34, 17, 292, true}, {Qt::Horizontal, {292, 14}, 35, 17, 292, true},
      {Qt::Horizontal, {292, 14}, 34, 34, 292, true}, {Qt::Horizontal, {292, 14}, 35, 34, 292, true},
      {Qt::Horizontal, {292, 14}, 35, 35, 292, true}, {Qt::Horizontal, {292, 14}, 1, 0, 292, true},
      {Qt::Horizontal, {292, 14}, 1, 1, 292, true},   {Qt::Horizontal, {292, 14}, 2, 1, 292, true},
      {Qt::Vertical, {14, 52}, 6, 2, 3, true},        {Qt::Vertical, {14, 52}, 6, 6, 3, true},
  };
  // One bar lives through all the states and both passes, so it can collect pictures. The plain
  // bar it is compared with is new each time and has no history.
  CachedScrollBar kept(Qt::Horizontal);
  for (int pass = 0; pass < 2; ++pass) {  // the second pass shows kept pictures
    for (const auto& state : states) {
      SCOPED_TRACE(::testing::Message() << "pass " << pass << ", maximum " << state.maximum << ", value "
                                        << state.value << (state.enabled ? "" : ", disabled"));
      QScrollBar plain(state.orientation);
      for (QScrollBar* bar : {static_cast<QScrollBar*>(&kept), &plain}) {
        bar->setOrientation(state.orientation);
        bar->resize(state.size);
        // The range goes in before the value, because QScrollBar limits a value to the range in
        // force when it is set.
        bar->setRange(0, state.maximum);
        bar->setPageStep(state.pageStep);
        bar->setValue(state.value);
        bar->setEnabled(state.enabled);
      }
      // Compares whole images, so a slider one pixel off is enough to fail.
      EXPECT_EQ(kept.grab().toImage(), plain.grab().toImage());
    }
  }
}

TEST_F(FrameworkDialog, SavingReadsEveryKindOfControlIntoItsMember) {
  TestDialog dialog;
  BOOL saved = FALSE;
  int noSelection = 0;
  Run(dialog, [&] {
    // Text the user typed is stored in the system's character set, UTF-8.
    Control<QLineEdit>(IDC_NAME)->setText(QString::fromUtf8("\u00E9t\u00E9 \u00FF \u65E5"));
    // Blanks around the number are accepted: " -17 " is stored as -17.
    Control<QLineEdit>(IDC_NUMBER)->setText(" -17 ");
    Control<QPlainTextEdit>(IDC_NOTES)->setPlainText("x\ny\n");
    Control<QComboBox>(IDC_CHOICE)->setCurrentIndex(2);
    Control<QCheckBox>(IDC_ENABLE)->setChecked(true);
    saved = dialog.UpdateData(TRUE);
    // The second save runs with no row selected and must store -1, replacing the 2 from the first.
    Control<QComboBox>(IDC_CHOICE)->setCurrentIndex(-1);
    dialog.UpdateData(TRUE);
    noSelection = dialog.m_choice;
    dialog.EndDialog(IDOK);
  });
  EXPECT_TRUE(saved);
  // The typed é, ÿ and 日 become C3 A9, C3 BF and E6 97 A5. Typed text is stored as UTF-8, unlike
  // loaded bytes, which come back as they were.
  EXPECT_EQ(dialog.m_name.Bytes(), "\xC3\xA9t\xC3\xA9 \xC3\xBF \xE6\x97\xA5");
  EXPECT_EQ(dialog.m_number, -17);
  EXPECT_EQ(dialog.m_notes, CString("x\r\ny\r\n"));
  EXPECT_EQ(dialog.m_enable, 1);
  EXPECT_EQ(noSelection, -1);
}

// A save is all or nothing: a bad number must also keep a valid new name out of its member.
TEST_F(FrameworkDialog, NonIntegerFailsTheSaveTellsTheUserAndChangesNoMember) {
  std::vector<std::string> log;
  ModalWatcher watcher(log);
  // Trailing letters, an empty field, a fraction and an overflow. The largest value that fits is
  // 2147483647, one less than the last text.
  const char* const texts[] = {"12x", "", "4.5", "2147483648"};  // the last: past 32 bits
  for (const char* text : texts) {
    TestDialog dialog;
    dialog.m_name = "before";
    dialog.m_number = 8;
    BOOL saved = TRUE;
    QString focus;
    // Cleared for each text, so the check below demands exactly one message box per failed save.
    log.clear();
    Run(dialog, [&] {
      // This edit is valid and differs from the member, so "before" surviving shows that the
      // failure elsewhere held it back.
      Control<QLineEdit>(IDC_NAME)->setText("after");
      Control<QLineEdit>(IDC_NUMBER)->setText(text);
      saved = dialog.UpdateData(TRUE);
      // After the message the focus must be on the number edit, where the user has to correct the
      // entry.
      focus = Modal()->focusWidget()->objectName();
      dialog.EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(saved) << text;
    EXPECT_EQ(log, std::vector<std::string>{"box: Please enter an integer."}) << text;
    EXPECT_EQ(dialog.m_name, CString("before")) << text;
    EXPECT_EQ(dialog.m_number, 8) << text;
    EXPECT_EQ(focus, QString::number(IDC_NUMBER)) << text;
  }
  // The watcher's titles add up over the whole loop, hence one per text.
  EXPECT_EQ(watcher.Titles(), std::vector<std::string>(std::size(texts), "Polvane"));
}

TEST_F(FrameworkDialog, OkWithABadNumberKeepsTheDialogOpen) {
  std::vector<std::string> log;
  ModalWatcher watcher(log);
  TestDialog dialog;
  bool stillOpen = false;
  const INT_PTR result = Run(dialog, [&] {
    Control<QLineEdit>(IDC_NUMBER)->setText("many");
    Control<QPushButton>(IDOK)->click();
    // The first test guards the second: had the dialog closed, Modal() could be null.
    stillOpen = Modal() && Modal()->isVisible();
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, IDCANCEL);
  // OnOK was reached but did not close the dialog. The destroy belongs to the EndDialog call in
  // the script, which is why no OnCancel appears.
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"OnOK", "destroy"}));
}

TEST_F(FrameworkDialog, UserChoiceInTheComboBoxNotifiesSelChange) {
  TestDialog dialog;
  // -2 is no index a combo box reports, so a script that failed to read the control cannot pass by
  // accident.
  int index = -2;
  Run(dialog, [&] {
    // With no row selected, Down moves to row 0. Unlike a load from the member, this change by the
    // user must send the notification.
    QTest::keyClick(Control(IDC_CHOICE), Qt::Key_Down);
    index = Control<QComboBox>(IDC_CHOICE)->currentIndex();
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(index, 0);
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"selchange", "destroy"}));
}

// The label relation as a screen reader follows it from `control`: the
// label's name, or "" without one.
QString LabelOf(QWidget* control) {
  // Each relation is a pair of the related interface and its kind; the first element of the first
  // pair is the label itself.
  const auto labels = QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label);
  return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// Screen readers need labels tied to their controls, but QLabel's buddy link can also claim an Alt
// key. The test wants the link without that key and without further tab stops.
TEST_F(FrameworkDialog, LabelsAndNamesForScreenReadersLeaveTheKeyboardAlone) {
  CDialog dialog(201);
  // "unread" stays if no label has the box as its buddy, so the empty mnemonic expected below
  // proves that a label was found and read.
  std::string boxName, boxLabel, listLabel, labelMnemonic = "unread";
  std::vector<int> tabStops;
  Run(dialog, [&] {
    QWidget* box = Control(2101);
    boxName = box->accessibleName().toStdString();
    boxLabel = LabelOf(box).toStdString();
    listLabel = LabelOf(Control(2102)).toStdString();
    for (auto* label : Modal()->findChildren<QLabel*>())
      if (label->buddy() == box) labelMnemonic = QKeySequence::mnemonic(label->text()).toString().toStdString();
    for (QWidget* w = Modal()->nextInFocusChain(); w != Modal(); w = w->nextInFocusChain())
      if (w->parentWidget() == Modal() && (w->focusPolicy() & Qt::TabFocus)) tabStops.push_back(w->objectName().toInt());
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(boxName, "Salt & Vinegar") << "as the label reads, without its colon";
  EXPECT_EQ(boxLabel, "Salt & Vinegar:");
  EXPECT_EQ(listLabel, "Flavour");
  // The template's mnemonics are the dialog's: the label takes no key of
  // its own for its box, and nothing joins the tab order.
  EXPECT_EQ(labelMnemonic, "");
  // The box, the list and the button with ID 1 are the only tab stops, in that order.
  EXPECT_EQ(tabStops, (std::vector<int>{2101, 2102, 1}));
}

// Counts the paint events a widget gets.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QObject* watched) { watched->installEventFilter(this); }
  int count = 0;

 protected:
  // Returning false lets the event go on to the widget, so counting does not alter the painting.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// A multi-line edit paints the background around its viewport itself: it
// looks as it would with the window showing through, and a change of its
// text paints neither the window nor the group box around it.
TEST_F(FrameworkDialog, AMultiLineEditsChangesPaintNothingBeneathIt) {
  TestDialog dialog;
  QImage own, seeThrough;
  int editPaints = 0, windowPaints = 0, boxPaints = 0;
  bool settled = false, painted = false;
  Run(dialog, [&] {
    auto* edit = Control<QPlainTextEdit>(IDC_NOTES);
    // Every control given its text, then the window painted whole once
    // more, before the counts begin.
    PaintCount window(Modal()), box(Control<QGroupBox>(-1)), viewport(edit->viewport());
    dialog.UpdateData(FALSE);
    settled = QTest::qWaitFor([&] { return viewport.count > 0; }, 10000);
    // Cleared so that the wait below ends on the full repaint just requested and not on an earlier
    // paint.
    window.count = 0;
    Modal()->update();
    settled = settled && QTest::qWaitFor([&] { return window.count > 0; }, 10000);
    window.count = box.count = viewport.count = 0;
    for (const char* text : {"second", "a longer third line of text\r\nand a fourth", ""}) {
      // Each text has to be painted before the next is set. Otherwise Qt could merge the updates
      // into one paint, and the count of at least 3 would not be reached.
      const int before = viewport.count;
      dialog.m_notes = text;
      dialog.UpdateData(FALSE);
      painted = QTest::qWaitFor([&] { return viewport.count > before; }, 10000);
      if (!painted) break;
    }
    // The counts are saved before the grabs below, because grabbing the window paints the window
    // and the group box too.
    editPaints = viewport.count;
    windowPaints = window.count;
    boxPaints = box.count;
    // The loop ended with an empty text; two lines give the picture comparison some content.
    dialog.m_notes = "first\r\nlines";
    dialog.UpdateData(FALSE);
    own = Modal()->grab().toImage();
    // Without its own fill the edit lets the window show through. An equal picture means the
    // colour it fills with matches what lies beneath.
    edit->setAutoFillBackground(false);
    seeThrough = Modal()->grab().toImage();
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(own, seeThrough);
  EXPECT_TRUE(settled);
  EXPECT_TRUE(painted);
  EXPECT_GE(editPaints, 3);
  EXPECT_EQ(windowPaints, 0);
  EXPECT_EQ(boxPaints, 0);
}

// Replacing a multi-line edit's text leaves it as QPlainTextEdit's own
// setPlainText does: the same text, cursor, scroll bars and pixels, from
// every place the user may have scrolled to, also when the edit was empty.
TEST_F(FrameworkDialog, ReplacedPlainTextLooksAsTheToolkitSetsIt) {
  // A line of 300 characters is wider than the 200-pixel edit, and the 40 lines below are taller
  // than its 80 pixels, so both scroll bars have somewhere to go.
  const QString wide = QString(u'x').repeated(300) + u'\n' + QString(u'y').repeated(40);
  QStringList lines;
  for (int i = 0; i < 40; ++i) lines << QStringLiteral("line %1").arg(i);
  const QString tall = lines.join(u'\n');
  const struct {
    const char* name;
    QString before, after;
    int across;  // where the horizontal scroll bar was put, -1 at its end
    bool down;
  } cases[] = {
      {"unscrolled", wide, QStringLiteral("short"), 0, false},
      {"from empty", QString(), wide, 0, false},
      {"scrolled right", wide, wide + u'z', -1, false},
      {"scrolled a little", wide, QStringLiteral("\uFFFD\t\u00E9\u65E5 mixed\n\nend\n"), 2, false},
      {"scrolled down", tall, QStringLiteral("one\ntwo"), 0, true},
      {"scrolled both ways", wide + u'\n' + tall, tall + u'\n' + wide, -1, true},
      {"to nothing", wide + u'\n' + tall, QString(), -1, true},
      {"same again", tall, tall, 0, false},
  };
  QWidget window;
  // Declared after their parent so that they are destroyed first and leave its child list. In the
  // reverse order the window would try to delete objects on the stack.
  QPlainTextEdit replaced(&window), set(&window);
  for (QPlainTextEdit* edit : {&replaced, &set}) {
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Bars that are always shown keep the viewport the same size for each text, so differences
    // come from the replacement alone.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setReadOnly(true);
    edit->resize(200, 80);
  }
  window.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (QPlainTextEdit* edit : {&replaced, &set}) {
      edit->setPlainText(c.before);
      // Lets pending layout work finish, so that the scroll bar maximums used next belong to the
      // new text.
      QApplication::processEvents();
      QScrollBar* across = edit->horizontalScrollBar();
      across->setValue(c.across < 0 ? across->maximum() : c.across);
      if (c.down) edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    }
    // The edits are in the same state here and differ only in how they get the new text, so
    // setPlainText provides the expected result.
    ReplacePlainText(replaced, c.after);
    set.setPlainText(c.after);
    QApplication::processEvents();
    EXPECT_EQ(replaced.toPlainText(), set.toPlainText());
    EXPECT_EQ(replaced.document()->blockCount(), set.document()->blockCount());
    EXPECT_EQ(replaced.textCursor().position(), set.textCursor().position());
    EXPECT_EQ(replaced.textCursor().anchor(), set.textCursor().anchor());
    // The modified flag and the undo history are compared as well, because replacing text by an
    // ordinary edit could leave both set.
    EXPECT_EQ(replaced.document()->isModified(), set.document()->isModified());
    EXPECT_EQ(replaced.document()->isUndoAvailable(), set.document()->isUndoAvailable());
    EXPECT_EQ(replaced.horizontalScrollBar()->value(), set.horizontalScrollBar()->value());
    EXPECT_EQ(replaced.verticalScrollBar()->value(), set.verticalScrollBar()->value());
    EXPECT_EQ(replaced.horizontalScrollBar()->maximum(), set.horizontalScrollBar()->maximum());
    EXPECT_EQ(replaced.verticalScrollBar()->maximum(), set.verticalScrollBar()->maximum());
    EXPECT_EQ(replaced.grab().toImage(), set.grab().toImage());
  }
}

}  // namespace

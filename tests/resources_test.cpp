// The program's resource bundle as compiled in, and the reader of the
// resource text format.
#include "resources.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <fstream>
#include <set>
#include <sstream>

#include "cstring.h"
#include "embedded_files.h"
#include "resource_parser.h"

namespace {

// A missing file reads as an empty string, which the caller rejects before comparing; otherwise a
// missing source would match an empty embedded file.
std::string ReadSourceFile(const std::string& name) {
  std::ifstream in(std::string(POLVANE_RES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ResourceBundle, HoldsEachResourceFileByteForByte) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    const EmbeddedFile& file = kEmbeddedFiles[i];
    names.insert(file.name);
    const std::string source = ReadSourceFile(file.name);
    ASSERT_FALSE(source.empty()) << file.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data), file.size), source) << file.name;
    // One zero byte follows the data and is not counted in size, so code that expects a terminated
    // string can read the bytes too.
    EXPECT_EQ(file.data[file.size], 0) << file.name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"polvane.rc", "polvane32.xpm", "polvane16.xpm"}));
}

// One row of the expected table. The id -1 may occur several times in a dialog, while the parser
// refuses a second control with an id such as 7.
struct ExpectedControl {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, cx, cy;
  unsigned styles;
};

TEST(ResourceBundle, MainWindowTemplate) {
  const DialogTemplate* dialog = FindDialogTemplate(102);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->id, 102u);
  EXPECT_EQ(dialog->caption, "Polvane");
  EXPECT_EQ(dialog->fontName, "MS Sans Serif");
  EXPECT_EQ(dialog->pointSize, 8);
  EXPECT_EQ((std::vector{dialog->x, dialog->y, dialog->cx, dialog->cy}), (std::vector{0, 0, 208, 201}));
  EXPECT_EQ(dialog->styles, unsigned{DS_POPUP | DS_VISIBLE | DS_CAPTION | DS_SYSMENU | DS_MINIMIZEBOX |
                                     DS_MODALFRAME | DS_SETFONT | DS_APPWINDOW});

  using enum ControlKind;
  // Rows must be in template order: they are matched by index, since the four rows with id -1
  // cannot be told apart by id.
  const ExpectedControl expected[] = {
      {1000, ComboBox, "", 108, 18, 79, 67, CS_DROPDOWNLIST | CS_VSCROLL | CS_TABSTOP},
      {1003, ComboBox, "", 12, 18, 77, 63, CS_DROPDOWNLIST | CS_TABSTOP},
      {1004, Edit, "", 34, 78, 127, 12, CS_BORDER | CS_READONLY | CS_AUTOHSCROLL | CS_TABSTOP},
      {1005, PushButton, "Browse", 162, 78, 31, 12, CS_TABSTOP},
      {-1, Static, "File:", 16, 80, 14, 8, CS_GROUP},
      {1006, PushButton, "Receive", 7, 180, 50, 14, CS_TABSTOP},
      {1007, PushButton, "Exit", 151, 180, 50, 14, CS_TABSTOP},
      {1011, Edit, "", 16, 149, 20, 12, CS_READONLY | CS_TABSTOP},
      {1013, PushButton, "Stop", 80, 180, 50, 14, CS_TABSTOP},
      {1014, Edit, "", 16, 100, 176, 42,
       CS_MULTILINE | CS_WANTRETURN | CS_READONLY | CS_AUTOHSCROLL | CS_BORDER | CS_VSCROLL | CS_HSCROLL |
           CS_TABSTOP},
      {-1, GroupBox, "Serial Port Settings:", 7, 7, 194, 48, 0},
      {1016, AutoCheckBox, "Hardware Handshake (recommended)", 13, 38, 136, 10, CS_TABSTOP},
      {-1, GroupBox, "Track Log", 7, 64, 194, 105, 0},
      {-1, Static, "lines received...", 37, 149, 62, 12, CS_GROUP},
  };
  ASSERT_EQ(dialog->controls.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ControlTemplate& got = dialog->controls[i];
    const ExpectedControl& want = expected[i];
    SCOPED_TRACE("control #" + std::to_string(i) + " id " + std::to_string(want.id));
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ((std::vector{got.x, got.y, got.cx, got.cy}), (std::vector{want.x, want.y, want.cx, want.cy}));
    // Exact equality: a surplus style fails just as a missing one does.
    EXPECT_EQ(got.styles, want.styles);
    if (got.kind != ComboBox) {
      EXPECT_TRUE(got.items.empty());
    }
  }

  EXPECT_EQ(dialog->controls[0].items,
            (std::vector<std::string>{"4800 Baud", "9600 Baud", "19200 Baud", "38400 Baud", "57600 Baud"}));
  EXPECT_EQ(dialog->controls[1].items, (std::vector<std::string>{"com1", "com2"}));
}

TEST(ResourceBundle, AboutBoxTemplate) {
  const DialogTemplate* dialog = FindDialogTemplate(100);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->caption, "About Polvane");
  EXPECT_EQ((std::vector{dialog->x, dialog->y, dialog->cx, dialog->cy}), (std::vector{0, 0, 217, 72}));
  // Only these three bits are required to be clear; the other styles of this dialog are left
  // unchecked, unlike the main window's.
  EXPECT_EQ(dialog->styles & (DS_VISIBLE | DS_MINIMIZEBOX | DS_APPWINDOW), 0u);
  ASSERT_EQ(dialog->controls.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    const ControlTemplate& text = dialog->controls[static_cast<std::size_t>(i)];
    EXPECT_EQ(text.kind, ControlKind::Static);
    EXPECT_EQ(text.cx, 119);
    // Texts 0 and 1 must carry CS_NOPREFIX and texts 2 and 3 must not, so the flag is checked in
    // both directions.
    EXPECT_EQ((text.styles & CS_NOPREFIX) != 0, i < 2) << "text " << i;
  }
  const ControlTemplate& ok = dialog->controls[4];
  EXPECT_EQ(ok.kind, ControlKind::DefPushButton);
  EXPECT_EQ(ok.id, 1);
  EXPECT_EQ(ok.text, "OK");
  EXPECT_EQ((std::vector{ok.x, ok.y, ok.cx, ok.cy}), (std::vector{178, 7, 32, 14}));
}

TEST(ResourceBundle, StringTableAndLoadString) {
  const std::string* about = FindStringResource(101);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(*about, "&About Polvane...");

  // Starting with other text proves that a successful load replaces it. After the failed load of
  // 4242 the string must still hold the earlier result, not an empty one.
  CString text("before");
  EXPECT_TRUE(text.LoadString(101));
  EXPECT_EQ(text, CString("&About Polvane..."));

  EXPECT_FALSE(text.LoadString(4242));
  EXPECT_EQ(text, CString("&About Polvane..."));
}

// Each kind of resource has its own ids: 101 exists as a string but not as a dialog, 102 as a
// dialog but not as a string, and 100 as a dialog but not as an icon.
TEST(ResourceBundle, UnknownIdsGiveNothing) {
  EXPECT_EQ(FindDialogTemplate(101), nullptr);
  EXPECT_EQ(FindStringResource(102), nullptr);
  EXPECT_EQ(FindIconImages(100), nullptr);
  EXPECT_EQ(FindIconImages(0), nullptr);
}

TEST(ResourceBundle, ApplicationIconLoadsInBothSizesWithFewColours) {
  const std::vector<std::string>* images = FindIconImages(128);
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->size(), 2u);
  // The order is a rule for users of FindIconImages: index 0 is the 32-pixel image and index 1 the
  // 16-pixel one.
  const int sizes[] = {32, 16};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& xpm = (*images)[i];
    const QImage image = QImage::fromData(QByteArray(xpm.data(), static_cast<qsizetype>(xpm.size())), "XPM");
    ASSERT_FALSE(image.isNull()) << "image " << i;
    EXPECT_EQ(image.width(), sizes[i]);
    EXPECT_EQ(image.height(), sizes[i]);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GE(colours.size(), 3u);  // a picture, not a blank square
  }
}

// ---- The text format ----

std::optional<std::string> NoFiles(std::string_view) { return std::nullopt; }

TEST(ResourceParser, StringEscapesCommentsAndLineEnds) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The raw literals pass their backslashes to the parser untouched. In the sixth case the parser
  // sees two escapes between the quotes, a doubled backslash and an escaped quote, and must give
  // two characters, a backslash and a quote.
  const Case cases[] = {
      {R"(string 1 "plain")", "plain"},
      {R"(string 1 "")", ""},
      {R"(string 1 "say \"hi\"")", "say \"hi\""},
      {R"(string 1 "back\\slash")", "back\\slash"},
      {R"(string 1 "\\")", "\\"},
      {R"(string 1 "\\\"")", "\\\""},
      {R"(string 1 "# not a comment")", "# not a comment"},
      {"  string\t1   \"two  blanks\"   # trailing comment", "two  blanks"},
      {"# comment line\r\n\r\nstring 1 \"crlf\"\r\n", "crlf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ResourceTable table;
    const auto error = ParseResourceText(c.text, NoFiles, table);
    ASSERT_FALSE(error) << error->message;
    // Counted before the lookup because operator[] would insert an empty string for a missing id,
    // and the case expecting an empty string would then pass with nothing stored.
    ASSERT_EQ(table.strings.count(1), 1u);
    EXPECT_EQ(table.strings[1], c.expected);
  }
}

TEST(ResourceParser, MalformedTextNamesTheLineAndChangesNothing) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"string 2 \"ok\"\nstring 3 \"open", 2},
      {"string 3 \"new\\nline\"", 1},
      {"string 3 \"trailing\\", 1},
      {"string 3 \"a\"\"b\"", 1},
      {"string 3 \"a\"x", 1},
      {"string 3 a\"b\"", 1},
      {"string 3 unquoted", 1},
      {"string 3", 1},
      {"string 3 \"a\" \"b\"", 1},
      {"string 0x10 \"hex\"", 1},
      {"string 70000 \"too big\"", 1},
      {"string 1 \"already there\"", 1},
      {"strings 3 \"typo\"", 1},
      {"end", 1},
      {"\n\ndialog 5 0 0 10 10\n  caption \"never closed\"\n", 3},
      {"dialog 5 0 0 10 10\n  style popup bogus\nend", 2},
      {"dialog 5 0 0 10 -1\nend", 1},
      {"dialog 5 0 0 10 10\n  control button 7 \"x\" 0 0 1 1\nend", 2},
      {"dialog 5 0 0 10 10\n  control edit 7 \"\" 0 0 1 1 tabstop bogus\nend", 2},
      {"dialog 5 0 0 10 10\n  control edit 7 \"\" 0 0 1 1\n  control edit 7 \"\" 0 0 1 1\nend", 3},
      {"dialog 5 0 0 10 10\n  control edit 7 \"\" 0 0 1 1\n  item 7 \"row\"\nend", 3},
      {"dialog 5 0 0 10 10\n  item 8 \"row\"\n  control combobox 8 \"\" 0 0 1 1\nend", 2},
      {"dialog 5 0 0 10 10\n  string 3 \"nested\"\nend", 2},
      {"dialog 5 0 0 10 10\nend\ndialog 5 0 0 10 10\nend", 3},
      {"dialog 5 0 0 10 10\n  name 7 \"before the control\"\n  control edit 7 \"\" 0 0 1 1\nend", 2},
      {"dialog 5 0 0 10 10\n  control edit 7 \"\" 0 0 1 1\n  name 7 \"\"\nend", 3},
      {"dialog 5 0 0 10 10\n  control edit 7 \"\" 0 0 1 1\n  name -1 \"nobody\"\nend", 3},
      {"dialog 5 0 0 10 10\n  control edit 7 \"\" 0 0 1 1\n  control static -1 \"l\" 0 0 1 1\n"
       "  name 7 \"a\"\n  labelledby 7 \"l\"\nend", 5},
      {"dialog 5 0 0 10 10\n  control edit 7 \"\" 0 0 1 1\n  labelledby 7 \"no such label\"\nend", 3},
      {"dialog 5 0 0 10 10\n  control edit 7 \"\" 0 0 1 1\n  control edit 8 \"l\" 0 0 1 1\n"
       "  labelledby 7 \"l\"\nend", 4},
      {"name 7 \"outside a dialog\"", 1},
      {"icon 9 missing.xpm", 1},
      {"icon 9", 1},
      {"version FileVersion 1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ResourceTable table;
    // The entry made beforehand serves twice: the case redefining string 1 collides with it, and
    // it shows whether a failed parse touches existing contents.
    table.strings[1] = "kept";
    const auto error = ParseResourceText(c.text, NoFiles, table);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, c.line) << error->message;
    EXPECT_FALSE(error->message.empty());
    EXPECT_EQ(table.strings, (std::map<UINT, std::string>{{1, "kept"}}));
    EXPECT_TRUE(table.dialogs.empty());
  }
}

TEST(ResourceParser, DialogsIconsAndVersionsFromOneText) {
  // The dialog mixes forms that are allowed: a negative position, style lines that add up and
  // repeat popup, two controls with id -1, and item and name lines after the controls they refer
  // to, an order the malformed cases show to be required.
  const char* text =
      "dialog 7 -2 3 40 50\n"
      "  caption \"Box \\\"one\\\"\"\n"
      "  font 9 \"Some Face\"\n"
      "  style popup\n"
      "  style caption popup\n"
      "  control combobox 20 \"\" 1 2 3 4 dropdownlist sort\n"
      "  control static -1 \"a\" 0 0 1 1\n"
      "  control static -1 \"b\" 0 0 1 1 noprefix disabled\n"
      "  control edit 21 \"\" 0 0 1 1\n"
      "  item 20 \"first\"\n"
      "  item 20 \"second\"\n"
      "  labelledby 20 \"a\"\n"
      "  name 21 \"Twenty-one\"\n"
      "end\n"
      "icon 3 big.xpm small.xpm\n"
      "version ProductName \"Thing\"\n";
  // Plays the part of the embedded files. The returned text differs from the name, so the icon
  // check below can tell stored contents from stored names.
  const auto lookup = [](std::string_view name) -> std::optional<std::string> {
    if (name == "big.xpm" || name == "small.xpm") return "image " + std::string(name);
    return std::nullopt;
  };
  ResourceTable table;
  const auto error = ParseResourceText(text, lookup, table);
  ASSERT_FALSE(error) << error->line << ": " << error->message;

  const DialogTemplate& dialog = table.dialogs.at(7);
  EXPECT_EQ(dialog.caption, "Box \"one\"");
  EXPECT_EQ(dialog.fontName, "Some Face");
  EXPECT_EQ(dialog.pointSize, 9);
  // A negative x is accepted, while the malformed cases reject a height of -1.
  EXPECT_EQ((std::vector{dialog.x, dialog.y, dialog.cx, dialog.cy}), (std::vector{-2, 3, 40, 50}));
  EXPECT_EQ(dialog.styles, unsigned{DS_POPUP | DS_CAPTION});
  ASSERT_EQ(dialog.controls.size(), 4u);
  EXPECT_EQ(dialog.controls[0].styles, unsigned{CS_DROPDOWNLIST | CS_SORT});
  EXPECT_EQ(dialog.controls[0].items, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(dialog.controls[1].text, "a");
  EXPECT_EQ(dialog.controls[2].styles, unsigned{CS_NOPREFIX | CS_DISABLED});
  // labelIndex is a position in controls, since labels share the id -1: "a" is the second control,
  // so index 1. It is -1 for a control without a label.
  EXPECT_EQ(dialog.controls[0].labelIndex, 1);
  EXPECT_EQ(dialog.controls[0].accessibleName, "");
  // Control 20 has a label and control 21 a name; the parser refuses a control given both.
  EXPECT_EQ(dialog.controls[3].accessibleName, "Twenty-one");
  EXPECT_EQ(dialog.controls[3].labelIndex, -1);
  EXPECT_EQ(table.icons.at(3), (std::vector<std::string>{"image big.xpm", "image small.xpm"}));
  EXPECT_EQ(table.versions.at("ProductName"), "Thing");
}

}  // namespace

/*
 * Reads resource text line by line into a table of dialogs, strings, icons and version entries.
 * Each line is split into tokens, wrapped in a Statement and handed to the reader for its first
 * word; the readers take their operands from left to right. An open dialog is the only state
 * carried between lines: while there is one, lines go to the dialog statements, and "end" moves it
 * into the table. Errors at any depth are thrown as Failure and caught in the line loop, which
 * adds the line number. Work is done on a copy of the table, so a failure leaves the caller's
 * untouched.
 */
#include "resource_parser.h"

#include <charconv>
#include <utility>
#include <vector>

namespace {

// Thrown inside this file only; ParseResourceText turns it into a ResourceError.
struct Failure {
  std::string message;
};

// Being noreturn, it lets functions with a result end in a call to it without a return statement.
[[noreturn]] void Fail(std::string message) { throw Failure{std::move(message)}; }

// `quoted` keeps a string apart from a word with the same characters, and lets an empty string ""
// exist as a token.
struct Token {
  std::string text;
  bool quoted;
};

// Counting '\r' as blank makes lines that end in "\r\n" read the same as those ending in "\n".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits one line into words and quoted strings. The line `control edit 5 "a \"b\""` gives the
// words control, edit and 5 and the string a "b". A blank or comment line gives no tokens.
std::vector<Token> Tokenize(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    // '#' starts a comment only where a token could begin: `a #b` is one word and a comment, `a#b`
    // is a single word, and inside quotes it is plain text.
    if (i == line.size() || line[i] == '#') break;
    Token token{{}, line[i] == '"'};
    if (token.quoted) {
      ++i;
      while (true) {
        if (i == line.size()) Fail("unterminated string");
        const char c = line[i++];
        if (c == '"') break;
        if (c == '\\') {
          if (i == line.size() || (line[i] != '"' && line[i] != '\\'))
            Fail("unknown escape in string (only \\\" and \\\\ exist)");
          token.text += line[i++];
        } else {
          token.text += c;
        }
      }
      // The closing quote must end the token, so `"a"b` is refused and not read as two tokens.
      if (i < line.size() && !IsBlank(line[i])) Fail("blank expected after string");
    } else {
      while (i < line.size() && !IsBlank(line[i])) {
        if (line[i] == '"') Fail("quote inside a word");
        token.text += line[i++];
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// The tokens of one statement, taken from left to right.
class Statement {
 public:
  explicit Statement(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

  bool AtEnd() const { return m_next == m_tokens.size(); }

  // Words and strings are not interchangeable: a quoted keyword or number is refused here, as a
  // bare word is in Text(). `what` names the operand in the error message.
  std::string Word(const char* what) {
    const Token& token = Take(what);
    if (token.quoted) Fail(std::string(what) + " expected, found a string");
    return token.text;
  }

  std::string Text(const char* what) {
    const Token& token = Take(what);
    if (!token.quoted) Fail(std::string(what) + " expected as a quoted string, found '" + token.text + "'");
    return token.text;
  }

  // Accepts a decimal number only if the whole word is used up and it lies in min..max, both
  // included. "12x" leaves `end` before the x and fails; "+5" fails too, as from_chars takes no
  // plus sign.
  int Number(const char* what, int min, int max) {
    const std::string word = Word(what);
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < min || value > max)
      Fail(std::string(what) + " must be a number from " + std::to_string(min) + " to " +
           std::to_string(max) + ", found '" + word + "'");
    return value;
  }

  UINT Id(const char* what) { return static_cast<UINT>(Number(what, 0, 0xFFFF)); }

  // Readers with a fixed number of operands call this last, so that surplus tokens are an error
  // and not silently dropped.
  void Finish() {
    if (!AtEnd()) Fail("unexpected '" + m_tokens[m_next].text + "' at end of statement");
  }

 private:
  // The reference stays valid as long as the Statement, because the token list does not change
  // after construction.
  const Token& Take(const char* what) {
    if (AtEnd()) Fail(std::string(what) + " missing");
    return m_tokens[m_next++];
  }

  std::vector<Token> m_tokens;
  std::size_t m_next = 0;
};

constexpr int kMaxCoordinate = 0x7FFF;

// Compares exactly, including case, and fails on a word that is not in the table; `what` goes into
// that message.
template <typename Value, std::size_t N>
Value Lookup(const std::pair<std::string_view, Value> (&names)[N], const std::string& word,
             const char* what) {
  for (const auto& [name, value] : names)
    if (name == word) return value;
  Fail(std::string("unknown ") + what + " '" + word + "'");
}

// The word tables are constant-initialised, so the resources can be read
// even from another file's static initialisation.
constexpr std::pair<std::string_view, unsigned> kDialogStyles[] = {
    {"popup", DS_POPUP},     {"visible", DS_VISIBLE},         {"caption", DS_CAPTION},
    {"sysmenu", DS_SYSMENU}, {"minimizebox", DS_MINIMIZEBOX}, {"modalframe", DS_MODALFRAME},
    {"setfont", DS_SETFONT}, {"appwindow", DS_APPWINDOW},
};

constexpr std::pair<std::string_view, unsigned> kControlStyles[] = {
    {"tabstop", CS_TABSTOP},
    {"group", CS_GROUP},
    {"readonly", CS_READONLY},
    {"multiline", CS_MULTILINE},
    {"wantreturn", CS_WANTRETURN},
    {"autohscroll", CS_AUTOHSCROLL},
    {"border", CS_BORDER},
    {"vscroll", CS_VSCROLL},
    {"hscroll", CS_HSCROLL},
    {"dropdownlist", CS_DROPDOWNLIST},
    {"sort", CS_SORT},
    {"noprefix", CS_NOPREFIX},
    {"disabled", CS_DISABLED},
};

constexpr std::pair<std::string_view, ControlKind> kControlKinds[] = {
    {"pushbutton", ControlKind::PushButton},
    {"defpushbutton", ControlKind::DefPushButton},
    {"autocheckbox", ControlKind::AutoCheckBox},
    {"edit", ControlKind::Edit},
    {"static", ControlKind::Static},
    {"groupbox", ControlKind::GroupBox},
    {"combobox", ControlKind::ComboBox},
};

// Takes four numbers in the order x, y, width, height. Positions may be negative, sizes may not.
void ReadRect(Statement& s, int& x, int& y, int& cx, int& cy) {
  x = s.Number("x", -kMaxCoordinate, kMaxCoordinate);
  y = s.Number("y", -kMaxCoordinate, kMaxCoordinate);
  cx = s.Number("width", 0, kMaxCoordinate);
  cy = s.Number("height", 0, kMaxCoordinate);
}

// Reads kind, id, text and rectangle, then takes every remaining word as a style, which is why no
// Finish() is needed. The `{}` matters: styles are or-ed in and must start at 0.
void ReadControl(Statement& s, DialogTemplate& dialog) {
  ControlTemplate control{};
  control.kind = Lookup(kControlKinds, s.Word("control kind"), "control kind");
  control.id = s.Number("control id", -1, 0xFFFF);
  control.text = s.Text("control text");
  ReadRect(s, control.x, control.y, control.cx, control.cy);
  while (!s.AtEnd()) control.styles |= Lookup(kControlStyles, s.Word("style"), "control style");
  // -1 may be shared by many controls; any other id must be unique in its dialog, since items and
  // names find their control by it.
  if (control.id != -1)
    for (const ControlTemplate& other : dialog.controls)
      if (other.id == control.id) Fail("control id " + std::to_string(control.id) + " given twice");
  dialog.controls.push_back(std::move(control));
}

// Appends one row to a combo box that an earlier line of the same dialog defined, so rows keep the
// order of the text.
void ReadItem(Statement& s, DialogTemplate& dialog) {
  const int id = s.Number("control id", -1, 0xFFFF);
  std::string text = s.Text("item text");
  s.Finish();
  for (ControlTemplate& control : dialog.controls) {
    // -1 identifies no single control, so an item for it matches nothing and ends in the failure
    // below.
    if (id != -1 && control.id == id) {
      if (control.kind != ControlKind::ComboBox) Fail("items belong to combo boxes only");
      control.items.push_back(std::move(text));
      return;
    }
  }
  Fail("item for control " + std::to_string(id) + ", which the dialog does not have (yet)");
}

// Finds the control that a naming statement refers to; it must already be defined. The minimum of
// 0 rules out -1. The reference points into `dialog.controls`, so it must not be used after
// another control is added.
ControlTemplate& Addressed(Statement& s, DialogTemplate& dialog) {
  const int id = s.Number("control id", 0, 0xFFFF);
  for (ControlTemplate& control : dialog.controls)
    if (control.id == id) return control;
  Fail("control " + std::to_string(id) + ", which the dialog does not have (yet)");
}

// Allows a control one name only, whether its own text or a label. An empty accessibleName
// together with labelIndex -1 means that it has none yet.
void NotNamedYet(const ControlTemplate& control) {
  if (!control.accessibleName.empty() || control.labelIndex != -1)
    Fail("control " + std::to_string(control.id) + " is named twice");
}

// name <id> "<text>": the control's name for a screen reader.
void ReadName(Statement& s, DialogTemplate& dialog) {
  ControlTemplate& control = Addressed(s, dialog);
  std::string name = s.Text("name");
  s.Finish();
  // An empty name would look like no name at all, and a second naming would then slip past
  // NotNamedYet().
  if (name.empty()) Fail("empty name");
  NotNamedYet(control);
  control.accessibleName = std::move(name);
}

// labelledby <id> "<text>": the static text or group box with that text
// stands for the control.
void ReadLabelledBy(Statement& s, DialogTemplate& dialog) {
  ControlTemplate& control = Addressed(s, dialog);
  const std::string text = s.Text("label text");
  s.Finish();
  NotNamedYet(control);
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const ControlTemplate& label = dialog.controls[i];
    if ((label.kind == ControlKind::Static || label.kind == ControlKind::GroupBox) && label.text == text) {
      // An index survives the growth of the vector as later controls are added, which a pointer
      // would not. The first label with matching text wins.
      control.labelIndex = static_cast<int>(i);
      return;
    }
  }
  Fail("no static text or group box \"" + text + "\" (yet)");
}

// One statement inside "dialog ... end". Returns true at "end".
bool ReadDialogStatement(const std::string& keyword, Statement& s, DialogTemplate& dialog) {
  if (keyword == "end") {
    s.Finish();
    return true;
  }
  if (keyword == "caption") {
    dialog.caption = s.Text("caption");
    s.Finish();
  } else if (keyword == "font") {
    dialog.pointSize = s.Number("point size", 1, 0xFF);
    dialog.fontName = s.Text("font face name");
    s.Finish();
  } else if (keyword == "style") {
    if (s.AtEnd()) Fail("style word missing");
    while (!s.AtEnd()) dialog.styles |= Lookup(kDialogStyles, s.Word("style"), "dialog style");
  } else if (keyword == "control") {
    ReadControl(s, dialog);
  } else if (keyword == "item") {
    ReadItem(s, dialog);
  } else if (keyword == "name") {
    ReadName(s, dialog);
  } else if (keyword == "labelledby") {
    ReadLabelledBy(s, dialog);
  } else {
    Fail("unknown statement '" + keyword + "' inside a dialog");
  }
  return false;
}

// Reads an id and one or more file names and stores the contents of those files in the order
// given; nothing here sorts them by size. The do loop makes a line without a file name fail in
// Word().
void ReadIcon(Statement& s, const ResourceFileLookup& lookup, ResourceTable& table) {
  const UINT id = s.Id("icon id");
  if (table.icons.count(id)) Fail("icon " + std::to_string(id) + " given twice");
  std::vector<std::string> images;
  do {
    const std::string file = s.Word("image file name");
    std::optional<std::string> image = lookup(file);
    if (!image) Fail("icon image '" + file + "' is not in the bundle");
    images.push_back(std::move(*image));
  } while (!s.AtEnd());
  table.icons.emplace(id, std::move(images));
}

}  // namespace

std::optional<ResourceError> ParseResourceText(std::string_view text, const ResourceFileLookup& lookup,
                                               ResourceTable& table) {
  // All changes go to this copy, and entries already in `table` are in it, so ids are also checked
  // against earlier texts.
  ResourceTable result = table;
  std::optional<DialogTemplate> dialog;
  int dialogLine = 0;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // Steps over the newline. For "a\nb" the lines start at 0 and 2; the last one sets `start` to
    // 4, past the size of 3, which ends the loop. A final newline adds no extra line.
    start = end + 1;
    ++lineNumber;
    try {
      std::vector<Token> tokens = Tokenize(line);
      // Blank and comment lines are skipped only after being counted, so line numbers in errors
      // match the text.
      if (tokens.empty()) continue;
      Statement s(std::move(tokens));
      const std::string keyword = s.Word("statement");
      if (dialog) {
        if (ReadDialogStatement(keyword, s, *dialog)) {
          // This emplace finds no existing entry: the id was checked when the dialog opened, and
          // no other dialog can be added before its "end".
          result.dialogs.emplace(dialog->id, std::move(*dialog));
          dialog.reset();
        }
      } else if (keyword == "dialog") {
        DialogTemplate opened{};
        opened.id = s.Id("dialog id");
        ReadRect(s, opened.x, opened.y, opened.cx, opened.cy);
        s.Finish();
        if (result.dialogs.count(opened.id)) Fail("dialog " + std::to_string(opened.id) + " given twice");
        dialog = std::move(opened);
        dialogLine = lineNumber;
      } else if (keyword == "string") {
        const UINT id = s.Id("string id");
        std::string value = s.Text("string text");
        s.Finish();
        // emplace keeps an existing entry and reports false, so one lookup both stores the string
        // and detects a repeated id.
        if (!result.strings.emplace(id, std::move(value)).second)
          Fail("string " + std::to_string(id) + " given twice");
      } else if (keyword == "icon") {
        ReadIcon(s, lookup, result);
      } else if (keyword == "version") {
        std::string key = s.Word("version key");
        std::string value = s.Text("version value");
        s.Finish();
        if (!result.versions.emplace(key, std::move(value)).second) Fail("version " + key + " given twice");
      } else {
        Fail("unknown statement '" + keyword + "'");
      }
    } catch (const Failure& failure) {
      return ResourceError{lineNumber, failure.message};
    }
  }
  // The end of the text would say little about the mistake, so the line that opened the dialog is
  // reported.
  if (dialog) return ResourceError{dialogLine, "dialog " + std::to_string(dialog->id) + " has no end"};
  // Reached only when every line was accepted; this is the only place where the caller's table
  // changes.
  table = std::move(result);
  return std::nullopt;
}

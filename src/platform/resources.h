// The program's resources: dialog templates, the string table and icons.
// They are text files in res/ compiled into each executable (see
// cmake/EmbedResources.cmake); every executable that shows windows links
// exactly one resource bundle. Parsed once, on first use; read-only after.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win_types.h"

enum class ControlKind { PushButton, DefPushButton, AutoCheckBox, Edit, Static, GroupBox, ComboBox };

// Style bits of a control. Child and visible are implied.
enum ControlStyle : unsigned {
  CS_TABSTOP = 1u << 0,
  CS_GROUP = 1u << 1,
  CS_READONLY = 1u << 2,
  CS_MULTILINE = 1u << 3,
  CS_WANTRETURN = 1u << 4,
  CS_AUTOHSCROLL = 1u << 5,
  CS_BORDER = 1u << 6,
  CS_VSCROLL = 1u << 7,
  CS_HSCROLL = 1u << 8,
  CS_DROPDOWNLIST = 1u << 9,
  CS_SORT = 1u << 10,
  CS_NOPREFIX = 1u << 11,
  CS_DISABLED = 1u << 12,
};

// Style bits of a dialog.
enum DialogStyle : unsigned {
  DS_POPUP = 1u << 0,
  DS_VISIBLE = 1u << 1,
  DS_CAPTION = 1u << 2,
  DS_SYSMENU = 1u << 3,
  DS_MINIMIZEBOX = 1u << 4,
  DS_MODALFRAME = 1u << 5,
  DS_SETFONT = 1u << 6,
  DS_APPWINDOW = 1u << 7,  // shown on the task bar
};

// Positions and sizes are in dialog units.
struct ControlTemplate {
  ControlKind kind;
  int id;  // -1 for controls the program never addresses
  std::string text;
  int x, y, cx, cy;
  unsigned styles;                 // ControlStyle bits
  std::vector<std::string> items;  // initial rows of a combo box, in order
  // What a screen reader calls a control whose text does not say what it
  // is: a name of its own, or the static text or group box (an index into
  // the dialog's controls) that stands for it; empty and -1 when neither.
  std::string accessibleName{};
  int labelIndex = -1;
};

struct DialogTemplate {
  UINT id;
  std::string caption;
  std::string fontName;
  int pointSize;
  int x, y, cx, cy;
  unsigned styles;  // DialogStyle bits
  std::vector<ControlTemplate> controls;  // template order = tab order
};

// Each returns nullptr when the bundle has no such resource.
const DialogTemplate* FindDialogTemplate(UINT id);
const std::string* FindStringResource(UINT id);
// The images of icon `id`, each an XPM text, largest first.
const std::vector<std::string>* FindIconImages(UINT id);

// A window's system menu. Linux window managers own the title bar, so the
// menu opens as the window's context menu instead (see dialog.h).
#pragma once

#include <string>
#include <vector>

#include "win_types.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_SEPARATOR = 0x0800;

class CMenu {
 public:
  struct Item {
    UINT flags;       // MF_STRING or MF_SEPARATOR
    UINT_PTR id;      // sent as WM_SYSCOMMAND's wParam when chosen
    std::string text; // '&' marks the mnemonic; "&&" shows one '&'
  };

  // Starts with the items every window has: Minimize (SC_MINIMIZE) and
  // Close (SC_CLOSE).
  CMenu();

  // Appends a separator (MF_SEPARATOR; id and text are ignored) or a text
  // item (MF_STRING). FALSE, appending nothing, for other flags or for a
  // text item without text.
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);

  const std::vector<Item>& Items() const { return m_items; }

 private:
  std::vector<Item> m_items;
};

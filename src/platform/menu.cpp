/*
 * Keeps the system menu as a list that grows at its end.
 */
#include "menu.h"

#include "messages.h"

CMenu::CMenu() : m_items{{MF_STRING, SC_MINIMIZE, "Mi&nimize"}, {MF_STRING, SC_CLOSE, "&Close"}} {}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
  if (flags == MF_SEPARATOR) {
    m_items.push_back({MF_SEPARATOR, 0, {}});
    return TRUE;
  }
  // MF_STRING is 0, so it cannot be tested as a bit.
  if (flags != MF_STRING || !text || !*text) return FALSE;
  m_items.push_back({MF_STRING, id, text});
  return TRUE;
}

/*
 * Copies the string resource's bytes, so the CString keeps no pointer to them.
 */
#include "cstring.h"
#include "resources.h"

BOOL CString::LoadString(UINT id) {
  const std::string* text = FindStringResource(id);
  if (text == nullptr) return FALSE;
  m_bytes = *text;
  return TRUE;
}

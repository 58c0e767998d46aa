// CString bytes as Qt text and back. Private to the platform layer.
//
// The system's character set is UTF-8: bytes that form valid UTF-8 are the
// characters they spell. Any other byte (a received chunk is arbitrary) is
// taken as the Latin-1 character of its value, so every byte string has a
// text and nothing is dropped.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// The text of `bytes` by the rule above. Never fails.
QString DecodeText(std::string_view bytes);

// What a control shows for `bytes`: DecodeText, with every control
// character (C0 but tab, DEL, C1) shown as U+FFFD, a sign every dialog font
// holds, so showing arbitrary bytes never sends the toolkit searching the
// system's fonts for a glyph. With `lineBreaks`, CR LF and lone LF become
// LF, the line break of a multi-line control; a lone CR is a control
// character. The result can be told apart from the bytes only through the
// record of what was given (see ddx.cpp), not by decoding.
QString ShownText(std::string_view bytes, bool lineBreaks);

// Bytes of text that did not come from bytes (what the user typed): UTF-8.
std::string EncodeText(const QString& text);

#include "cstring_text.h"

#include <QByteArray>

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
// What a character filter returns for a character that shows as nothing.
constexpr char32_t kNothing = 0xFFFFFFFF;

// Length of the valid UTF-8 sequence at the start of `rest` and its code
// point; 0 when `rest` does not start with one (stray continuation byte,
// overlong form, surrogate, beyond U+10FFFF, cut short).
int Utf8Sequence(std::string_view rest, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char lead = byte(0);
  int length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (rest.size() < static_cast<std::size_t>(length)) return 0;
  for (int i = 1; i < length; ++i) {
    if ((byte(static_cast<std::size_t>(i)) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(static_cast<std::size_t>(i)) & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < minimum || surrogate || codePoint > 0x10FFFF) return 0;
  return length;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The text of `bytes`, each character passed through `show`, which also
// sees the bytes still to come (for line ends) and may drop the character.
template <class Show>
QString Decode(std::string_view bytes, Show show) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  while (!bytes.empty()) {
    char32_t c = 0;
    int length = Utf8Sequence(bytes, c);
    if (length == 0) {
      c = static_cast<unsigned char>(bytes.front());
      length = 1;
    }
    bytes.remove_prefix(static_cast<std::size_t>(length));
    c = show(c, bytes);
    if (c == kNothing) continue;
    if (QChar::requiresSurrogates(c)) {
      text += QChar(QChar::highSurrogate(c));
      text += QChar(QChar::lowSurrogate(c));
    } else {
      text += QChar(static_cast<char16_t>(c));
    }
  }
  return text;
}

}  // namespace

QString DecodeText(std::string_view bytes) {
  return Decode(bytes, [](char32_t c, std::string_view) { return c; });
}

QString ShownText(std::string_view bytes, bool lineBreaks) {
  return Decode(bytes, [lineBreaks](char32_t c, std::string_view rest) -> char32_t {
    if (lineBreaks && c == u'\r' && !rest.empty() && rest.front() == '\n') return kNothing;  // the LF breaks the line
    if (c == u'\t' || (lineBreaks && c == u'\n')) return c;
    return IsControl(c) ? kReplacement : c;
  });
}

std::string EncodeText(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

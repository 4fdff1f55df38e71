#pragma once
// The 8-bit text the game stores (names, stage names, chat on the wire) is code page 936 (GBK).

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace tank {

// Undecodable bytes become U+FFFD; characters GBK lacks become '?'.
QString DecodeGbk(std::string_view bytes);
std::string EncodeGbk(const QString& text);
// At most maxBytes bytes, never ending inside a double-byte character.
std::string CutGbk(std::string_view bytes, std::size_t maxBytes);

}  // namespace tank

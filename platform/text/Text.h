#pragma once
// Text decoding and locale-free number handling shared by both programs.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace platform::text {

enum class Encoding { Utf8Bom, Utf16LE, Utf16BE, Utf8, Windows1252 };

// Detects a byte-order mark; without one, valid UTF-8 is UTF-8 and anything else Windows-1252.
Encoding detectEncoding(QByteArrayView bytes);
QString decode(QByteArrayView bytes);
QString decodeWindows1252(QByteArrayView bytes);
bool isValidUtf8(QByteArrayView bytes);

QByteArray encodeUtf8WithBom(QStringView text);
QByteArray encodeUtf16LEWithBom(QStringView text);

// Integer text as the class library reads it: optional blanks before, sign, decimal or
// hexadecimal with "$" or "0x"; nothing may follow. Out of the 32-bit range is an error.
std::optional<std::int32_t> parseInt(QStringView text);
std::int32_t strToIntDef(QStringView text, std::int32_t fallback);

// Floating-point text always with "." whatever the process locale.
std::optional<double> parseFloat(QStringView text);
double strToFloatDef(QStringView text, double fallback);
// Shortest general form with up to 15 significant digits ("0.5", "100", "1E20").
QString floatToStr(double value);
// Fixed notation with the given number of decimals ("%.3f").
QString formatFixed(double value, int decimals);

// Round half to even, as the Pascal run-time library's Round.
std::int64_t delphiRound(double value);
// Truncation toward zero.
std::int64_t delphiTrunc(double value);

}  // namespace platform::text

#include "platform/text/Text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform::text {

namespace {

// Windows-1252 assigns these to 0x80..0x9F; the five holes keep their C1 code points.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> prefix) {
    if (bytes.size() < static_cast<qsizetype>(prefix.size())) return false;
    qsizetype i = 0;
    for (const unsigned char b : prefix) {
        if (static_cast<unsigned char>(bytes[i++]) != b) return false;
    }
    return true;
}

QString decodeUtf16(QByteArrayView bytes, bool littleEndian) {
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return decoder.decode(bytes);
}

}  // namespace

bool isValidUtf8(QByteArrayView bytes) {
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n) return false;
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

Encoding detectEncoding(QByteArrayView bytes) {
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) return Encoding::Utf8Bom;
    if (startsWith(bytes, {0xFF, 0xFE})) return Encoding::Utf16LE;
    if (startsWith(bytes, {0xFE, 0xFF})) return Encoding::Utf16BE;
    return isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1252;
}

QString decodeWindows1252(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out.append(QChar(c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : char16_t{c}));
    }
    return out;
}

QString decode(QByteArrayView bytes) {
    switch (detectEncoding(bytes)) {
        case Encoding::Utf8Bom:
            return QString::fromUtf8(bytes.sliced(3));
        case Encoding::Utf16LE:
            return decodeUtf16(bytes.sliced(2), true);
        case Encoding::Utf16BE:
            return decodeUtf16(bytes.sliced(2), false);
        case Encoding::Utf8:
            return QString::fromUtf8(bytes);
        case Encoding::Windows1252:
            return decodeWindows1252(bytes);
    }
    return {};
}

QByteArray encodeUtf8WithBom(QStringView text) {
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray encodeUtf16LEWithBom(QStringView text) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

std::optional<std::int32_t> parseInt(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = QChar(text[i]).isDigit() && text[i].unicode() < 0x80
                              ? text[i].unicode() - u'0'
                          : base == 16 && text[i].toLower() >= u'a' && text[i].toLower() <= u'f'
                              ? text[i].toLower().unicode() - u'a' + 10
                              : -1;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Hexadecimal text may spell a negative 32-bit value ("$FFFFFFFF" is -1).
        const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : 0x80000000LL;
        if (value > limit) return std::nullopt;
    }
    if (base == 16) {
        const auto bits = static_cast<std::uint32_t>(value);
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t strToIntDef(QStringView text, std::int32_t fallback) {
    return parseInt(text).value_or(fallback);
}

std::optional<double> parseFloat(QStringView text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty()) return std::nullopt;
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (*first == '+') ++first;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

double strToFloatDef(QStringView text, double fallback) {
    return parseFloat(text).value_or(fallback);
}

namespace {

// std::to_chars ignores the process locale, unlike printf once Qt has called setlocale.
QString toChars(double value, std::chars_format format, int precision) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace

QString floatToStr(double value) {
    QString text = toChars(value, std::chars_format::general, 15).toUpper();
    // "1E+20" -> "1E20", "1E-07" -> "1E-7", as the class library writes exponents.
    const qsizetype e = text.indexOf(u'E');
    if (e >= 0) {
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(u'-');
        exponent.remove(0, exponent.startsWith(u'-') || exponent.startsWith(u'+') ? 1 : 0);
        while (exponent.size() > 1 && exponent.startsWith(u'0')) exponent.remove(0, 1);
        text = text.left(e + 1) + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    return text;
}

QString formatFixed(double value, int decimals) {
    return toChars(value, std::chars_format::fixed, decimals);
}

std::int64_t delphiRound(double value) {
    return static_cast<std::int64_t>(std::nearbyint(value));
}

std::int64_t delphiTrunc(double value) {
    return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace platform::text

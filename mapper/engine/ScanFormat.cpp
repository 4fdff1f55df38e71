/*
 * Parses numbers out of text in the manner of scanf. ScanFormat walks the format: a space skips
 * any whitespace, any other literal must equal the next character, %f reads a float, %X reads
 * hexadecimal and any other letter reads decimal into the next target. It stops at the first
 * mismatch, missing target or target of the wrong type, and returns how many targets were
 * assigned. Reader advances its position past a number only when the number parses completely,
 * though the whitespace before it is consumed regardless.
 */
#include "ScanFormat.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c) {
    if (isDigit(c)) return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

class Reader {
public:
    explicit Reader(QStringView text) : text_(text) {}

    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    }

    bool match(QChar c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    std::optional<std::int32_t> decimal() {
        skipSpace();
        qsizetype i = pos_;
        const bool negative = sign(i);
        const qsizetype first = i;
        std::int64_t value = 0;
        for (; i < text_.size() && isDigit(text_[i]); ++i) {
            value = value * 10 + (text_[i].unicode() - u'0');
            // One past INT32_MAX is allowed so that -2147483648 parses. The positive value
            // 2147483648 is rejected after the sign is applied.
            if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return {};
        }
        if (i == first) return {};
        if (negative) value = -value;
        if (value > std::numeric_limits<std::int32_t>::max()) return {};
        pos_ = i;
        return static_cast<std::int32_t>(value);
    }

    // Hexadecimal text spells the 32 bits of the value, as %X does ("FFFFFFFF" is -1).
    std::optional<std::int32_t> hexadecimal() {
        skipSpace();
        qsizetype i = pos_;
        const bool negative = sign(i);
        // The 0x prefix is skipped only when a hex digit follows it, so "0x" alone reads 0 and
        // stops at the x.
        if (i + 2 < text_.size() && text_[i] == u'0' &&
            (text_[i + 1] == u'x' || text_[i + 1] == u'X') && hexDigit(text_[i + 2]) >= 0) {
            i += 2;
        }
        const qsizetype first = i;
        std::uint64_t value = 0;
        for (; i < text_.size() && hexDigit(text_[i]) >= 0; ++i) {
            value = value * 16 + static_cast<std::uint64_t>(hexDigit(text_[i]));
            // Values that need more than 32 bits are rejected, while leading zeros are fine. A
            // minus sign negates the bits, so "-1" gives 0xFFFFFFFF, that is -1.
            if (value > 0xFFFFFFFFu) return {};
        }
        if (i == first) return {};
        const auto bits = static_cast<std::uint32_t>(value);
        pos_ = i;
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }

    std::optional<float> floating() {
        skipSpace();
        qsizetype i = pos_;
        const qsizetype start = i;
        sign(i);
        qsizetype digits = 0;
        for (; i < text_.size() && isDigit(text_[i]); ++i) ++digits;
        // Digits on either side of the point count, so ".5" and "5." parse but "." alone does not.
        if (i < text_.size() && text_[i] == u'.') {
            for (++i; i < text_.size() && isDigit(text_[i]); ++i) ++digits;
        }
        if (digits == 0) return {};
        // The exponent is taken only when a digit follows the e and any sign, so "1e" reads 1 and
        // stops at the e.
        if (i < text_.size() && (text_[i] == u'e' || text_[i] == u'E')) {
            qsizetype e = i + 1;
            sign(e);
            if (e < text_.size() && isDigit(text_[e])) {
                i = e;
                while (i < text_.size() && isDigit(text_[i])) ++i;
            }
        }
        const QByteArray bytes = text_.sliced(start, i - start).toLatin1();
        const char* first = bytes.constData();
        const char* last = first + bytes.size();
        // std::from_chars does not accept a leading plus sign, so it is stepped over here.
        if (*first == '+') ++first;
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // Finite values beyond float range fail the comparison. For example, 1e39 parses as a
        // double but is rejected.
        if (error != std::errc() || end != last ||
            !(std::fabs(value) <= std::numeric_limits<float>::max())) {
            return {};
        }
        pos_ = i;
        return static_cast<float>(value);
    }

private:
    bool sign(qsizetype& i) const {
        if (i < text_.size() && (text_[i] == u'+' || text_[i] == u'-')) return text_[i++] == u'-';
        return false;
    }

    QStringView text_;
    qsizetype pos_ = 0;
};

}  // namespace

int ScanFormat(QStringView text, const char* format, std::initializer_list<ScanTarget> targets) {
    Reader reader(text);
    auto target = targets.begin();
    int assigned = 0;
    for (const char* f = format; *f; ++f) {
        if (*f == ' ') {
            reader.skipSpace();
            continue;
        }
        if (*f != '%') {
            // A literal is compared with no whitespace skipped first. A mismatch ends the scan.
            if (!reader.match(QLatin1Char(*f))) break;
            continue;
        }
        if (target == targets.end()) break;
        ++f;
        bool ok = false;
        if (*f == 'f') {
            // A float read into an int32 target, or the reverse, counts as a failure and ends the
            // scan.
            if (const auto v = reader.floating(); v && std::holds_alternative<float*>(*target)) {
                *std::get<float*>(*target) = *v;
                ok = true;
            }
        } else {
            // Any conversion letter other than f and X, such as d, reads a decimal number.
            const auto v = *f == 'X' ? reader.hexadecimal() : reader.decimal();
            if (v && std::holds_alternative<std::int32_t*>(*target)) {
                *std::get<std::int32_t*>(*target) = *v;
                ok = true;
            }
        }
        if (!ok) break;
        ++assigned;
        ++target;
    }
    return assigned;
}

/*
 * Converts between GBK bytes and QString by going through UTF-16LE with iconv, and trims GBK byte
 * strings to a length. Both conversions share Convert. Convert swaps each unit it cannot convert
 * for a fixed replacement and carries on, so bad input still yields output. CutGbk works on the
 * bytes alone and decodes nothing.
 */
#include "tank/game/rules/GbkText.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace tank {

namespace {

// Converts with iconv, replacing each unconvertible input unit by `replacement` (encoded in
// the target code) and going on after it.
std::string Convert(const char* to, const char* from, std::string_view in, std::size_t unit,
                    std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    // When iconv has no such conversion, the result is an empty string rather than partial text.
    if (cd == iconv_t(-1)) return {};
    std::string out;
    std::vector<char> buf(4 * in.size() + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    // E2BIG only means the buffer filled up: what was written is kept and the loop runs again with
    // an emptied buffer.
    while (srcLeft > 0) {
        char* dst = buf.data();
        std::size_t dstLeft = buf.size();
        const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), dst);
        // Any other failure, such as an invalid or truncated sequence, writes the replacement and
        // steps over one input unit, at most what is left.
        if (r == std::size_t(-1) && errno != E2BIG) {
            out.append(replacement);
            const std::size_t skip = std::min(unit, srcLeft);
            src += skip;
            srcLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

QString DecodeGbk(std::string_view bytes) {
    // The unit is one byte, so after a bad lead byte the byte that follows is tried again as the
    // start of a character.
    const std::string utf16 = Convert("UTF-16LE", "GBK", bytes, 1, std::string_view("\xFD\xFF", 2));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.data()),
                              qsizetype(utf16.size() / 2));
}

std::string EncodeGbk(const QString& text) {
    const std::string_view utf16(reinterpret_cast<const char*>(text.utf16()),
                                 std::size_t(text.size()) * 2);
    // The unit is two bytes, so one UTF-16 code unit is skipped and replaced by a single '?'.
    return Convert("GBK", "UTF-16LE", utf16, 2, "?");
}

std::string CutGbk(std::string_view bytes, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // A byte of 0x81 or more opens a two-byte character only when another byte follows. For
        // example, 'A', 0xB0, 0xA1 cut at maxBytes 2 keeps only "A", because the pair would end at
        // byte 3.
        const bool lead = static_cast<unsigned char>(bytes[i]) >= 0x81 && i + 1 < bytes.size();
        const std::size_t len = lead ? 2 : 1;
        if (i + len > maxBytes) break;
        i += len;
    }
    return std::string(bytes.substr(0, i));
}

}  // namespace tank

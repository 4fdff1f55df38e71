/*
 * Names keys, mouse actions and controller slots for display, reads colon-separated hex key codes,
 * and shortens decimal text. It also finds the executable behind a window through a replaceable
 * foreground query, and keeps a registry of file write failures. Key names come from the keyboard
 * map when a display is open, and otherwise from a built-in table filled once. The registry
 * reports each failing path once until it is written successfully. Its notifier is called outside
 * the registry's lock, so the notifier may call TakeWriteFailures.
 */
#include "Utils/Utils.h"

#include "Utils/LogFile.h"
#include "platform/desktop/DisplayQuery.h"
#include "platform/keys/Keys.h"
#include "platform/text/Text.h"

#include <QSet>
#include <QStringList>

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>

namespace {

// Null means GetForegroundQuery falls back to the shared display query. The pointer is atomic so
// the timer thread can read it while another thread installs one.
std::atomic<platform::desktop::ForegroundQuery*> InstalledForegroundQuery{nullptr};

// Pending holds failures not yet taken; Notifier is copied under Lock and called after Lock is
// released.
struct TWriteFailures {
    std::mutex Lock;
    std::vector<TWriteFailure> Pending;
    QSet<QString> Told;  // failed, and not written since
    std::function<void()> Notifier;
};

TWriteFailures& WriteFailures() {
    static TWriteFailures failures;
    return failures;
}

struct VirtualKeyName {
    std::uint8_t code;
    const char16_t* name;
};

// The keys with a name of their own; digits, letters, numeric pad digits and F1 to F24 are
// filled in by rule.
constexpr VirtualKeyName kVirtualKeyNames[] = {
    {0x00, u"Disabled"},  {0x01, u"Mouse Left"},  {0x02, u"Mouse Right"}, {0x04, u"Mouse Middle"},
    {0x08, u"BackSpace"}, {0x09, u"Tab"},         {0x0C, u"Clear"},       {0x0D, u"Enter"},
    {0x10, u"Shift"},     {0x11, u"Ctrl"},        {0x12, u"Alt"},         {0x13, u"Pause"},
    {0x14, u"Caps"},      {0x1B, u"Escape"},      {0x1C, u"前候補"},      {0x1D, u"無変換"},
    {0x20, u"Space"},     {0x21, u"PageUp"},      {0x22, u"PageDown"},    {0x23, u"End"},
    {0x24, u"Home"},      {0x25, u"←"},           {0x26, u"↑"},           {0x27, u"→"},
    {0x28, u"↓"},         {0x29, u"Select"},      {0x2B, u"Execute"},     {0x2C, u"Print Screen"},
    {0x2D, u"Insert"},    {0x2E, u"Delete"},      {0x2F, u"Help"},        {0x5B, u"L-Win"},
    {0x5C, u"R-Win"},     {0x5D, u"Application"}, {0x6A, u"Numpad *"},    {0x6B, u"Numpad +"},
    {0x6C, u"Separator"}, {0x6D, u"Numpad -"},    {0x6E, u"Numpad ."},    {0x6F, u"Numpad /"},
    {0x90, u"NumLock"},   {0x91, u"ScrollLock"},  {0xA0, u"L-Shift"},     {0xA1, u"R-Shift"},
    {0xA2, u"L-Ctrl"},    {0xA3, u"R-Ctrl"},      {0xA4, u"L-Alt"},       {0xA5, u"R-Alt"},
    {0xBA, u":"},         {0xBB, u";"},           {0xBC, u"<"},           {0xBD, u"-"},
    {0xBE, u">"},         {0xBF, u"/"},           {0xC0, u"@"},           {0xDB, u"["},
    {0xDC, u"\\"},        {0xDD, u"]"},           {0xDE, u"^"},           {0xE2, u"_"},
    {0xF0, u"Caps"},      {0xF2, u"Katakana"},    {0xF3, u"Hankaku"},     {0xF4, u"Zenkaku"},
};

// Built once, on first use. Every code starts as "0x" and two upper-case digits (10 gives "0x0A"),
// then the rule ranges are filled in, then named entries are written last.
const std::array<QString, 256>& virtualKeyNames() {
    static const std::array<QString, 256> names = [] {
        std::array<QString, 256> table;
        for (int code = 0; code < 256; ++code) {
            table[code] =
                QStringLiteral("0x") + QString::number(code, 16).rightJustified(2, u'0').toUpper();
        }
        for (int i = 0; i < 10; ++i) table[0x30 + i] = QString::number(i);
        for (int i = 0; i < 26; ++i) table[0x41 + i] = QChar(u'A' + i);
        for (int i = 0; i < 10; ++i) table[0x60 + i] = QStringLiteral("Numpad %1").arg(i);
        for (int i = 0; i < 24; ++i) table[0x70 + i] = QStringLiteral("F%1").arg(i + 1);
        for (const VirtualKeyName& entry : kVirtualKeyNames) {
            table[entry.code] = QString::fromUtf16(entry.name);
        }
        return table;
    }();
    return names;
}

// By the low byte of a click code, and by category for the cursor movements.
constexpr std::array<const char16_t*, 8> kMouseNames = {
    u"", u"L-Click", u"M-Click", u"R-Click", u"Mouse:↑(", u"Mouse:→(", u"Mouse:↓(", u"Mouse:←("};
// Category 1 names codes 0 and 1; higher low bytes fall back to the key table.
constexpr std::array<const char16_t*, 2> kSpecialNames = {u"IME ON/OFF", u"Numpad Enter"};

// These run clockwise from up; a hat slot picks its arrow by (slot - 16) % 8.
constexpr std::array<const char16_t*, 8> kHatArrows = {u"↑", u"↗", u"→", u"↘",
                                                       u"↓", u"↙", u"←", u"↖"};

// Slots 0 to 15 and 48 to 55; the hats and buttons follow a rule.
constexpr std::array<const char16_t*, 16> kAxisNames = {
    u"Stick1: ←",   u"Stick1: →",   u"Stick1: ↑",   u"Stick1: ↓",  u"Stick2: ←", u"Stick2: →",
    u"Stick2: ↑",   u"Stick2: ↓",   u"Axis5(<0)",   u"Axis5(>0)",  u"Axis6(<0)", u"Axis6(>0)",
    u"Slider1(<0)", u"Slider1(>0)", u"Slider2(<0)", u"Slider2(>0)"};
constexpr std::array<const char16_t*, 8> kDiagonalNames = {u"Stick1: ↗", u"Stick1: ↖", u"Stick1: ↙",
                                                           u"Stick1: ↘", u"Stick2: ↗", u"Stick2: ↖",
                                                           u"Stick2: ↙", u"Stick2: ↘"};

// The key's unshifted character as the keyboard map gives it, 0 when it gives none.
char32_t keyCharacter(std::uint8_t vk) {
    auto& display = platform::desktop::DisplayQuery::shared();
    if (!display.isOpen()) return platform::keys::virtualKeyToChar(vk);
    const platform::keys::KeyInfo* key = platform::keys::byVirtualKey(vk);
    // With a display open, a code that byVirtualKey does not know gives 0, so the caller uses the
    // table name.
    return key ? display.keyCharacter(key->keysym) : 0;
}

QString characterName(char32_t c) {
    // Letters read as capitals, as key caps show them.
    return QString::fromUcs4(&c, 1).toUpper();
}

// One "%X" conversion: blanks, a sign and "0x" may come first, and reading stops at the
// first character that is no hexadecimal digit. Too large a value reads as all ones.
std::optional<std::int32_t> scanHex(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    const auto digit = [&](qsizetype at) -> int {
        if (at >= text.size()) return -1;
        const char16_t c = text[at].unicode();
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    // "0x" is skipped only when a hex digit follows it, so "0x" alone or "0xZ" reads as 0, because
    // reading stops at the 'x'.
    if (digit(i) == 0 && i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        digit(i + 2) >= 0) {
        i += 2;
    }
    // A token with no digit gives nullopt, which leaves the caller's target unchanged.
    if (digit(i) < 0) return std::nullopt;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; digit(i) >= 0; ++i) {
        // Leading zeros keep value at 0, so only more than 16 significant digits count as
        // overflow.
        overflow = overflow || value > (UINT64_MAX >> 4);
        value = (value << 4) | digit(i);
    }
    // Overflow gives -1 whatever the sign.
    if (overflow) return -1;
    if (negative) value = 0 - value;
    // The value is kept modulo 2^32. Examples: "80000000" gives INT32_MIN, "1FFFFFFFF" gives -1,
    // and "-1" gives -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

// Slots 0 to 15 are axes, 16 to 47 are four hats of eight arrows each, 48 to 55 are diagonals, and
// 56 to 87 are buttons 1 to 32. Example: slot 27 is hat 1, arrow 3, giving "POV2: ↘". Other slots
// give an empty string.
QString GetButtonName(int slot) {
    if (slot < 0 || slot > 87) return {};
    if (slot < 16) return QString::fromUtf16(kAxisNames[slot]);
    if (slot < 48) {
        const int hat = (slot - 16) / 8;
        const QString prefix =
            hat == 0 ? QStringLiteral("POV: ") : QStringLiteral("POV%1: ").arg(hat + 1);
        return prefix + QString::fromUtf16(kHatArrows[(slot - 16) % 8]);
    }
    if (slot < 56) return QString::fromUtf16(kDiagonalNames[slot - 48]);
    return QStringLiteral("Button %1").arg(slot - 55);
}

QString GetKeyName(std::int32_t code) {
    // Bits 8 to 15 pick the category and the low byte the key or amount; bits above 15 are
    // ignored.
    const int category = (code >> 8) & 0xFF;
    const int low = code & 0xFF;
    switch (category) {
        case 0: {
            // Only these codes are asked of the keyboard map; the numeric pad, codes below 0x30
            // and 0xE2 always use the table, as does a key the map gives no character for.
            if ((low >= 0x30 && low <= 0x5F) || (low > 0x6F && low != 0xE2)) {
                if (const char32_t c = keyCharacter(static_cast<std::uint8_t>(low))) {
                    return characterName(c);
                }
            }
            return virtualKeyNames()[low];
        }
        case 1:
            return low < static_cast<int>(kSpecialNames.size())
                       ? QString::fromUtf16(kSpecialNames[low])
                       : virtualKeyNames()[low];
        case 2:
            // Low byte 0 gives an empty name.
            return low < static_cast<int>(kMouseNames.size()) ? QString::fromUtf16(kMouseNames[low])
                                                              : QStringLiteral("???");
        case 4:
        case 5:
        case 6:
        case 7:
            return QString::fromUtf16(kMouseNames[category]) + QString::number(low) + u')';
        default:
            return QStringLiteral("???");
    }
}

// Empty tokens are skipped without using a slot. A token that does not scan leaves its code
// unchanged but still uses its slot, and tokens past the end of codes are ignored. Example:
// "41:zz:1B" into three codes sets 0x41, leaves the second, and sets 0x1B.
void ParseHexKeys(QStringView text, std::span<std::int32_t> codes) {
    std::size_t index = 0;
    for (const QStringView token : text.tokenize(u':', Qt::SkipEmptyParts)) {
        if (index >= codes.size()) break;
        if (const auto value = scanHex(token)) codes[index] = *value;
        ++index;
    }
}

QString FloatToShortText(double value) {
    QString text = platform::text::formatFixed(value, 3);
    // Trailing zeros are dropped, then a trailing dot, and stripping stops at the dot. Example:
    // "1.500" gives "1.5", "2.000" gives "2", and "0.000" gives "0".
    while (!text.isEmpty()) {
        const QChar last = text.back();
        if (last != u'0' && last != u'.') break;
        text.chop(1);
        if (last == u'.') break;
    }
    return text;
}

void InitializeDLL() {
    utsname system{};
    int major = 0;
    int minor = 0;
    // Example: a release "6.8.0" gives 6 and 8. If uname fails or the text does not parse, the
    // values stay 0 and "0.0" is logged.
    if (uname(&system) == 0) std::sscanf(system.release, "%d.%d", &major, &minor);
    LogFile.InfoF("Linux Version = %d.%d", major, minor);
    LogFile.Info("Utils\\Utils", __LINE__, "InitializeDLL", "Using standard API");
}

bool GetWindowFileName(platform::desktop::WindowId window, QString& path, int maxChars) {
    // Cleared first, so every failure returns false with an empty path; success means a non-empty
    // path no longer than maxChars.
    path.clear();
    if (window == 0) return false;
    auto& display = GetForegroundQuery();
    if (display.isDesktop(window)) {
        // The desktop gets a marker instead of a path; maxChars 0 cuts it to nothing and returns
        // false.
        path = QStringLiteral("_DESKTOP_").left(maxChars);
        return !path.isEmpty();
    }
    const auto pid = display.windowProcessId(window);
    if (!pid) {
        // Common on X (windows of other machines, tool windows): no fault of anyone's.
        LogFile.Debug(
            "Utils\\Utils", __LINE__, "GetWindowFileName",
            QStringLiteral("The window 0x%1 names no process").arg(window, 0, 16).toStdString());
        return false;
    }
    const auto image = display.imagePath(*pid);
    if (!image) {
        LogFile.Error("Utils\\Utils", __LINE__, "GetWindowFileName",
                      GetLastErrorText() + ": /proc/" + std::to_string(*pid) + "/exe");
        return false;
    }
    path = image->left(maxChars);
    return !path.isEmpty();
}

void SetForegroundQuery(platform::desktop::ForegroundQuery* query) {
    InstalledForegroundQuery = query;
}

platform::desktop::ForegroundQuery& GetForegroundQuery() {
    // An installed query takes precedence over the shared display query.
    if (platform::desktop::ForegroundQuery* query = InstalledForegroundQuery.load()) return *query;
    return platform::desktop::DisplayQuery::shared();
}

void ReportWriteFailure(const QString& path, const QString& why) {
    std::function<void()> notify;
    {
        TWriteFailures& failures = WriteFailures();
        const std::lock_guard lock(failures.Lock);
        // A path already reported is not queued again until ReportWriteSuccess forgets it.
        if (failures.Told.contains(path)) return;
        failures.Told.insert(path);
        failures.Pending.push_back({path, why});
        notify = failures.Notifier;
    }
    // The notifier runs after the lock is released, so it can call TakeWriteFailures without
    // waiting on the same non-recursive mutex.
    if (notify) notify();
}

void ReportWriteSuccess(const QString& path) {
    TWriteFailures& failures = WriteFailures();
    const std::lock_guard lock(failures.Lock);
    failures.Told.remove(path);
    // Success also drops a queued failure for the path that no one has taken yet.
    std::erase_if(failures.Pending, [&](const TWriteFailure& f) { return f.Path == path; });
}

std::vector<TWriteFailure> TakeWriteFailures() {
    TWriteFailures& failures = WriteFailures();
    const std::lock_guard lock(failures.Lock);
    // Told is kept, so a taken path is still not reported again until it succeeds.
    return std::exchange(failures.Pending, {});
}

void SetWriteFailureNotifier(std::function<void()> notifier) {
    TWriteFailures& failures = WriteFailures();
    const std::lock_guard lock(failures.Lock);
    failures.Notifier = std::move(notifier);
}

// One line per failure, joined by line breaks; an empty list gives an empty string.
QString WriteFailureText(const std::vector<TWriteFailure>& failures) {
    QStringList lines;
    for (const TWriteFailure& failure : failures) {
        lines << QStringLiteral("Cannot create file \"%1\". %2").arg(failure.Path, failure.Why);
    }
    return lines.join(u'\n');
}

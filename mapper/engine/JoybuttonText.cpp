// The one-line entry text of a button in a profile file, and its texts in the button list.

#include "Joybutton.h"
#include "ScanFormat.h"
#include "Utils/Utils.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using platform::text::floatToStr;
using platform::text::formatFixed;

// "%<width>d"
QString dec(std::int64_t value, int width = 0) {
    // Pads with spaces on the left up to width and never cuts a longer number: dec(7, 4) gives "
    // 7", and width 0 adds nothing.
    return QString::number(value).rightJustified(width, u' ');
}

// "%02X" (width 2) and "%X" (width 0): the 32 bits of the value in upper-case hexadecimal.
QString hex(std::int32_t value, int width = 0) {
    // The unsigned cast shows a negative code in two's complement, so -1 gives "FFFFFFFF". With
    // width 2, 0x41 gives "41" and 5 gives "05".
    return QString::number(static_cast<std::uint32_t>(value), 16)
        .toUpper()
        .rightJustified(width, u'0');
}

// "%<width>.<decimals>f" in the C locale.
QString fixed(float value, int decimals, int width = 0) {
    return formatFixed(value, decimals).rightJustified(width, u' ');
}

// Always writes all four codes joined by colons, the form the "%X:%X:%X:%X" fields of ParseText
// read back. {0x41, 0x42, 0, 0} gives "41:42:00:00" at width 2 and "41:42:0:0" at width 0.
QString keyList(const std::int32_t* codes, int width) {
    QStringList parts;
    for (int k = 0; k < KeysPerInput; ++k) parts << hex(codes[k], width);
    return parts.join(u':');
}

// Trunc toward zero for display; a float beyond the 32-bit range shows the range's end.
std::int64_t truncated(float value) {
    // Clamping in double before the conversion keeps the value inside the 32-bit range, because
    // converting an out-of-range float to an integer is undefined. For example, 3.9 gives 3, -3.9
    // gives -3 and 1e20 gives 2147483647.
    constexpr double limit = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::trunc(std::clamp<double>(value, -limit - 1, limit)));
}

// Each nonzero click flag adds its name and a trailing space, in this fixed order, so left and
// right give "L-Click R-Click ".
QString clickTexts(const TJoyButton& b) {
    QString text;
    if (b.ClickLeft) text += u"L-Click "_qs;
    if (b.ClickMiddle) text += u"M-Click "_qs;
    if (b.ClickRight) text += u"R-Click "_qs;
    if (b.Click4) text += u"Click4 "_qs;
    if (b.Click5) text += u"Click5 "_qs;
    return text;
}

// "↓(n) " / "↑(n) " and "→(n) " / "←(n) " as the sign of each value says.
QString directionTexts(std::int32_t vertical, std::int32_t horizontal) {
    QString text;
    if (vertical > 0) text += u"↓("_qs + dec(vertical) + u") "_qs;
    // Negating in 64 bits keeps the lowest 32-bit value from overflowing: -2147483648 shows as
    // "↑(2147483648) ".
    if (vertical < 0) text += u"↑("_qs + dec(-std::int64_t{vertical}) + u") "_qs;
    if (horizontal > 0) text += u"→("_qs + dec(horizontal) + u") "_qs;
    if (horizontal < 0) text += u"←("_qs + dec(-std::int64_t{horizontal}) + u") "_qs;
    return text;
}

// Looks up SwitchMode in the table and joins the names of as many inputs as that mode uses, so
// SwitchRotate3 with inputs A, B and C gives "A / B / C". The two labelled two-input modes follow,
// and any other mode shows "Disabled".
QString multiInputDescription(const TJoyButton& b) {
    const auto names = [&b](int input) {
        return TJoyButton::GetKeysText(b.Keys[input], KeysPerInput);
    };
    struct Joined {
        std::int32_t mode;
        QStringView separator;
        int inputs;
    };
    static constexpr Joined kJoined[] = {
        {SwitchRotate2, u" / ", 2},   {SwitchRotate3, u" / ", 3},
        {SwitchRotate4, u" / ", 4},   {SwitchPressCount, u" | ", 4},
        {SwitchSequence, u" -> ", 4}, {SwitchAnalogLevel, u" >> ", 3}};
    for (const Joined& j : kJoined) {
        if (j.mode != b.SwitchMode) continue;
        QString text = names(0);
        for (int input = 1; input < j.inputs; ++input) {
            text += j.separator;
            text += names(input);
        }
        return text;
    }
    if (b.SwitchMode == SwitchShortLong) return u"SHORT="_qs + names(0) + u", LONG="_qs + names(1);
    if (b.SwitchMode == SwitchOnRelease)
        return u"RELEASE="_qs + names(0) + u", PRESS="_qs + names(1);
    return u"Disabled"_qs;
}

}  // namespace

// Joins the fields with ", " in the order ParseText reads them for the same type, behind the type
// number. A keyboard button with key 0x41 and nothing else set gives "1, 41:00:00:00, 0.000, 0,
// 0".
QString TJoyButton::SaveToString() const {
    const auto join = [](const QStringList& parts) { return parts.join(u", "_qs); };
    QString text;
    switch (Type) {
        case ButtonTypeKeyboard:
            text = join({u"1"_qs, keyList(Keys[0], 2), fixed(AutoRepeat, 3), dec(Toggle, 1),
                         dec(AutoRepeatDelay)});
            break;
        case ButtonTypeMouse:
            // MouseX, MouseY and WheelV form one field, joined by bare commas and padded to width
            // 4: 10, -5 and 0 give "  10,  -5,   0".
            text = join({u"2"_qs, dec(MouseX, 4) + u',' + dec(MouseY, 4) + u',' + dec(WheelV, 4),
                         dec(ClickLeft, 1), dec(ClickMiddle, 1), dec(ClickRight, 1),
                         fixed(AutoRepeat, 3), dec(Toggle, 1), dec(AnalogThreshold1, 2),
                         fixed(Acceleration, 1, 3), dec(SpeedAdjust), dec(AutoRepeatDelay),
                         dec(Click4, 1), dec(Click5, 1), dec(WheelH, 4)});
            break;
        case ButtonTypeShift:
            text = join({u"5"_qs, dec(JoystickIndex), dec(Delay)});
            break;
        case ButtonTypeProfileSwitch:
            text = join({u"6"_qs, u'"' + ProfileName + u'"', dec(Delay)});
            break;
        case ButtonTypeMultiInput:
            text = join({u"7"_qs, dec(SwitchMode), dec(Delay), keyList(Keys[0], 0),
                         keyList(Keys[1], 0), keyList(Keys[2], 0), keyList(Keys[3], 0),
                         dec(AnalogThreshold1), dec(AnalogThreshold2), fixed(AutoRepeat, 3),
                         dec(Toggle, 1), dec(AutoRepeatDelay), dec(HoldDuration)});
            break;
        case ButtonTypeAbsoluteMouse:
            text = join({u"8"_qs, fixed(AbsX, 6), fixed(AbsY, 6), dec(RangeX), dec(RangeY),
                         dec(ClickLeft, 1), dec(ClickMiddle, 1), dec(ClickRight, 1), dec(Click4, 1),
                         dec(Click5, 1)});
            break;
        default:
            // Any other type writes only the type field 0, followed by the comment if there is
            // one.
            text = u"0"_qs;
            break;
    }
    // ParseText finds the first "##" after the type and takes everything behind it as the comment.
    if (!Comment.isEmpty()) text += u"  ##"_qs + Comment;
    // The entry is one line of an INI file: a line break in a name or comment must not split it.
    return platform::ini::IniFile::withoutLineBreaks(text);
}

// Init restores the defaults but keeps this button's own joystick and slot numbers. Prepare must
// run after parsing, because it derives the scan codes and the repeat period from the loaded Keys
// and AutoRepeat.
void TJoyButton::LoadFromString(const QString& text, int fileVersion) {
    Init(JoystickNo, ButtonNo);
    if (fileVersion >= 50) {
        ParseText(text, fileVersion);
    } else {
        ParseOldText(text);
    }
    Prepare();
}

void TJoyButton::ParseText(const QString& text, int fileVersion) {
    // An empty entry leaves every default, which means Disabled.
    if (text.isEmpty()) return;
    ScanFormat(text, "%d", {&Type});
    // rest skips the one-digit type and the ", " after it, so "5, 2, 0" leaves "2, 0". Text of two
    // characters or fewer, such as "0", carries no fields.
    if (text.size() <= 2) return;
    QString rest = text.mid(3);
    // The comment is cut off before any field is read, so its text never reaches the field
    // patterns.
    if (const qsizetype mark = rest.indexOf(u"##"_qs); mark >= 0) {
        Comment = rest.mid(mark + 2);
        rest.truncate(mark);
    }
    switch (Type) {
        case ButtonTypeKeyboard: {
            ParseHexKeys(rest, Keys[0]);
            // The key list is colon-separated, so the first comma in rest ends it and the repeat,
            // toggle and delay fields follow.
            const qsizetype comma = rest.indexOf(u',');
            if (comma >= 0) {
                ScanFormat(QStringView(rest).sliced(comma + 1), "%f, %d, %d",
                           {&AutoRepeat, &Toggle, &AutoRepeatDelay});
            }
            break;
        }
        case ButtonTypeMouse:
            ScanFormat(rest, "%d, %d, %d, %d, %d, %d, %f, %d, %d, %f, %d, %d, %d, %d, %d",
                       {&MouseX, &MouseY, &WheelV, &ClickLeft, &ClickMiddle, &ClickRight,
                        &AutoRepeat, &Toggle, &AnalogThreshold1, &Acceleration, &SpeedAdjust,
                        &AutoRepeatDelay, &Click4, &Click5, &WheelH});
            break;
        case ButtonTypeShift:
            ScanFormat(rest, "%d, %d", {&JoystickIndex, &Delay});
            break;
        case ButtonTypeProfileSwitch: {
            const qsizetype open = rest.indexOf(u'"');
            if (open < 0) break;
            const qsizetype close = rest.indexOf(u'"', open + 1);
            // Without a closing quote, the name runs to the end of rest. "\"Game\", 300" gives the
            // name Game, and ", %d" then reads Delay 300 from what follows.
            ProfileName = rest.mid(open + 1, close < 0 ? -1 : close - open - 1);
            if (close >= 0 && close + 1 < rest.size()) {
                ScanFormat(QStringView(rest).sliced(close + 1), ", %d", {&Delay});
            }
            break;
        }
        case ButtonTypeMultiInput:
            // Entries before version 56 hold three inputs of three codes and no repeat, toggle or
            // hold fields. The fourth code of each input, the whole fourth input and those fields
            // keep the values Init gave them.
            if (fileVersion < 56) {
                ScanFormat(rest, "%d, %d, %X:%X:%X, %X:%X:%X, %X:%X:%X, %d, %d",
                           {&SwitchMode, &Delay, &Keys[0][0], &Keys[0][1], &Keys[0][2], &Keys[1][0],
                            &Keys[1][1], &Keys[1][2], &Keys[2][0], &Keys[2][1], &Keys[2][2],
                            &AnalogThreshold1, &AnalogThreshold2});
            } else {
                ScanFormat(rest,
                           "%d, %d, %X:%X:%X:%X, %X:%X:%X:%X, %X:%X:%X:%X, %X:%X:%X:%X, %d, %d, "
                           "%f, %d, %d, %d",
                           {&SwitchMode, &Delay,      &Keys[0][0],       &Keys[0][1],
                            &Keys[0][2], &Keys[0][3], &Keys[1][0],       &Keys[1][1],
                            &Keys[1][2], &Keys[1][3], &Keys[2][0],       &Keys[2][1],
                            &Keys[2][2], &Keys[2][3], &Keys[3][0],       &Keys[3][1],
                            &Keys[3][2], &Keys[3][3], &AnalogThreshold1, &AnalogThreshold2,
                            &AutoRepeat, &Toggle,     &AutoRepeatDelay,  &HoldDuration});
            }
            break;
        case ButtonTypeAbsoluteMouse:
            ScanFormat(rest, "%f, %f, %d, %d, %d, %d, %d, %d, %d",
                       {&AbsX, &AbsY, &RangeX, &RangeY, &ClickLeft, &ClickMiddle, &ClickRight,
                        &Click4, &Click5});
            break;
        default:
            break;
    }
}

void TJoyButton::ParseOldText(const QString& text) {
    // Type is read first only to pick the pattern, and each pattern reads the type again from the
    // start of the text.
    ScanFormat(text, "%d", {&Type});
    switch (Type) {
        case ButtonTypeKeyboard:
            ScanFormat(text, "%d, %X:%X:%X, %f, %d",
                       {&Type, &Keys[0][0], &Keys[0][1], &Keys[0][2], &AutoRepeat, &Toggle});
            break;
        case ButtonTypeMouse:
            AutoRepeat = 0;
            ScanFormat(text, "%d, %d, %d, %d, %d, %d, %d, %f, %d, %d, %f",
                       {&Type, &MouseX, &MouseY, &WheelV, &ClickLeft, &ClickMiddle, &ClickRight,
                        &AutoRepeat, &Toggle, &AnalogThreshold1, &Acceleration});
            break;
        case ButtonTypeOldMouse:
            // The old mouse entry carries only a speed adjustment and is stored from then on as an
            // ordinary mouse button.
            ScanFormat(text, "%d, %d", {&Type, &SpeedAdjust});
            Type = ButtonTypeMouse;
            break;
        case ButtonTypeShift:
            ScanFormat(text, "%d, %d", {&Type, &JoystickIndex});
            break;
        case ButtonTypeProfileSwitch:
            // The name runs from after the opening quote to the end, minus the last character,
            // taken as the closing quote: "6, \"Game\"" gives Game.
            if (text.startsWith(u"6, \""_qs)) {
                const QString quoted = text.mid(4);
                ProfileName = quoted.left(quoted.size() - 1);
            }
            break;
        default:
            break;
    }
}

// Follows the sign rule of AutoRepeat: 5 repeats per second show as "1/5", and -2 (one repeat
// every two seconds) shows as "2sec".
QString TJoyButton::GetAutoRepeatText() const {
    if (AutoRepeat == 0) return u"---"_qs;
    if (AutoRepeat > 0) return u"1/"_qs + FloatToShortText(AutoRepeat);
    return FloatToShortText(-AutoRepeat) + u"sec"_qs;
}

QString TJoyButton::GetKeysText(const std::int32_t* codes, int count) {
    QString text = GetKeyName(codes[0]);
    // Stops at the first zero after the first code, so {0x41, 0, 0x42, 0} names only the first
    // key.
    for (int k = 1; k < count && codes[k] != 0; ++k) text += u", "_qs + GetKeyName(codes[k]);
    return text;
}

QString TJoyButton::GetDescription() const {
    const auto names = [this](int input) { return GetKeysText(Keys[input], KeysPerInput); };
    switch (Type) {
        case ButtonTypeKeyboard:
            return names(0);
        case ButtonTypeMouse: {
            // MouseY is passed first, so the vertical arrow comes before the horizontal one, with
            // positive Y pointing down.
            QString text = u"Mouse: "_qs + directionTexts(MouseY, MouseX);
            // Only an acceleration above 1 shows, truncated: 2.7 gives "x2".
            if (Acceleration > 1.0f) text += u'x' + dec(truncated(Acceleration));
            text += clickTexts(*this);
            // The vertical wheel value is shown negated, so WheelV 3 gives "Wheel(-3) ", while the
            // horizontal value keeps its sign.
            if (WheelV != 0) text += u"Wheel("_qs + dec(-std::int64_t{WheelV}) + u") "_qs;
            if (WheelH != 0) text += u"HWheel("_qs + dec(WheelH) + u") "_qs;
            if (SpeedAdjust != 100) text += u"Adjust("_qs + dec(SpeedAdjust) + u"%)"_qs;
            return text;
        }
        case ButtonTypeShift:
            // The 0-based SHIFT target is shown 1-based and widened first so the largest index
            // cannot overflow: the default of 100 gives "Use Joystick #101 configuration".
            return u"Use Joystick #"_qs + dec(std::int64_t{JoystickIndex} + 1) +
                   u" configuration"_qs;
        case ButtonTypeProfileSwitch:
            return u"Switch Profile: \""_qs + ProfileName + u'"';
        case ButtonTypeMultiInput:
            return multiInputDescription(*this);
        case ButtonTypeAbsoluteMouse:
            // The absolute kind reads its ranges as direction arrows, followed by the position in
            // percent of the screen.
            return clickTexts(*this) + directionTexts(RangeY, RangeX) + u"@ ("_qs +
                   floatToStr(AbsX) + u',' + floatToStr(AbsY) + u')';
        default:
            return u"Disabled"_qs;
    }
}

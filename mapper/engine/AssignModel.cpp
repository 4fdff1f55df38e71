/*
 * Moves one button record to and from the assignment dialog's state. Load spreads a
 * TJoyButtonAssignment over the page, the auto-repeat strip, Keyboard 2, mouse, absolute-mouse,
 * SHIFT and profile-switch fields, turning numbers into text. Convert parses the texts the shown
 * page needs into TStoreValues and returns the first refusal before anything changes. Store then
 * writes the page and those parsed numbers into the record, so Convert must succeed first.
 * CheckOf, Check and TakesDigitsOnly give the check made when an edit is left, and LeaveAutoRepeat
 * keeps the two auto-repeat edits in step with AutoRepeatValue.
 */
#include "AssignModel.h"

#include "ConfigFileManager.h"
#include "Utils/Utils.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cmath>

namespace {

// Typed repeats per second are capped here by LeaveAutoRepeat.
constexpr double kMaxRepeatsPerSecond = 30.0;
// The shortest period LeaveAutoRepeat accepts, in seconds.
constexpr double kMinSecondsPerRepeat = 0.033;
// A centre is accepted from 0 to this value, both ends included.
constexpr double kCentreMax = 100.0;
// On the Mouse page, a speed other than this alone makes the record a mouse assignment.
constexpr int kDefaultSpeedAdjust = 100;
// The largest magnitude a delay typed as a real number may have and still be a 32-bit integer.
constexpr double kIntegerLimit = 2147483648.0;

const QString kError = QStringLiteral("Error");
const QString kNotANumber = QStringLiteral(" is not a valid number");
const QString kCentreRange = QStringLiteral("Please enter a number between 0.0 and 100.0");
const QString kDisabled = QStringLiteral("Disabled");

QString IntText(std::int32_t value) {
    return QString::number(value);
}

// Both ends count: "100.0" is accepted and "100.01" is refused.
std::optional<double> CentreOf(const QString& text) {
    const std::optional<double> value = platform::text::parseFloat(text);
    if (!value || *value < 0.0 || *value > kCentreMax) return std::nullopt;
    return value;
}

bool IsRotation(std::int32_t mode) {
    return mode == SwitchRotate2 || mode == SwitchRotate3 || mode == SwitchRotate4;
}

// The clicks in record order: left, middle, right, 4, 5.
template <typename Record>
auto ClickFields(Record& button) {
    // For a const record the pointers are const. LoadMouse reads through them and Store writes
    // through them, in the same order as Clicks and AbsClicks.
    return std::array{&button.ClickLeft, &button.ClickMiddle, &button.ClickRight, &button.Click4,
                      &button.Click5};
}

}  // namespace

// Any field not listed, HoldDuration and SwitchProfile among them, has no check.
TAssignModel::TCheck TAssignModel::CheckOf(TField field) {
    switch (field) {
        case TField::KeySwitchDelay:
        case TField::KeyRepeatSwitch:
        case TField::Threshold1:
        case TField::Threshold2:
        case TField::ShiftDelay:
        case TField::ProfileDelay:
        case TField::AutoRepeatDelay:
            return TCheck::Integer;
        case TField::AutoRepeatPerSec:
        case TField::AutoRepeatPeriod:
            return TCheck::AutoRepeat;
        case TField::CenterX:
        case TField::CenterY:
            return TCheck::Centre;
        default:
            return TCheck::None;
    }
}

// HoldDuration takes digits only, although Check lets any text through for it.
bool TAssignModel::TakesDigitsOnly(TField field) {
    return CheckOf(field) == TCheck::Integer || field == TField::HoldDuration;
}

// Integer and AutoRepeat failures fall through to the shared "is not a valid number" refusal. A
// failed Centre check gets its own range message.
std::optional<TAssignModel::TRefusal> TAssignModel::Check(TField field, const QString& text) {
    switch (CheckOf(field)) {
        case TCheck::Integer:
            if (platform::text::parseInt(text)) return std::nullopt;
            break;
        case TCheck::AutoRepeat:
            // An empty edit turns the repetition off.
            if (text.isEmpty() || platform::text::parseFloat(text)) return std::nullopt;
            break;
        case TCheck::Centre:
            if (CentreOf(text)) return std::nullopt;
            return TRefusal{field, kError, kCentreRange};
        case TCheck::None:
            return std::nullopt;
    }
    return TRefusal{field, kError, text + kNotANumber};
}

// ---- loading ---------------------------------------------------------------------------------

void TAssignModel::Load(const TJoyButtonAssignment& button, int editJoystick, int numberOfJoysticks,
                        const QStringList& profileNames) {
    // EditJoystick must be set before LoadShift, which numbers its rows from it.
    EditJoystick = editJoystick;
    LoadPage(button);
    LoadAutoRepeat(button);
    // The flat buffer holds the record's keys input by input. Index KeysPerInput + 1 is
    // Keys[1][1].
    for (std::size_t i = 0; i < KeyBuffer.size(); ++i) {
        KeyBuffer[i] = button.Keys[i / KeysPerInput][i % KeysPerInput];
    }
    MultiShown = button.Type == ButtonTypeMultiInput;
    LoadKeyboard2(button);
    LoadMouse(button);
    CenterX = platform::text::formatFixed(button.AbsX, 2);
    CenterY = platform::text::formatFixed(button.AbsY, 2);
    RangeX = button.RangeX;
    RangeY = button.RangeY;
    // Spring is on when either range is non-zero, matching Store, which writes zero ranges when it
    // is off.
    Spring = button.RangeX != 0 || button.RangeY != 0;
    LoadShift(button, numberOfJoysticks);
    LoadProfileSwitch(button, profileNames);
    Comment = button.Comment;
}

void TAssignModel::LoadPage(const TJoyButtonAssignment& button) {
    switch (button.Type) {
        case ButtonTypeMouse:
            PageType = PageMouse;
            break;
        case ButtonTypeShift:
        case ButtonTypeProfileSwitch:
            PageType = PageSpecial;
            break;
        case ButtonTypeMultiInput:
            PageType = PageKeyboard2;
            break;
        case ButtonTypeAbsoluteMouse:
            PageType = PageMouse2;
            break;
        case ButtonTypeNoOutput:
            PageType = NoPage;
            break;
        default:
            // An unassigned input opens on the Keyboard page, not on Disabled.
            PageType = PageKeyboard;
            break;
    }
}

void TAssignModel::LoadAutoRepeat(const TJoyButtonAssignment& button) {
    AutoRepeatPerSec.clear();
    AutoRepeatPeriod.clear();
    AutoRepeatValue = button.AutoRepeat;
    // A positive value is repeats per second and a negative one a period in seconds. -0.5 shows
    // 0.5 in the period edit and leaves the per-second edit empty; 0 leaves both empty.
    AutoRepeat = button.AutoRepeat > 0 || button.AutoRepeat < 0;
    if (button.AutoRepeat > 0) AutoRepeatPerSec = FloatToShortText(button.AutoRepeat);
    if (button.AutoRepeat < 0) AutoRepeatPeriod = FloatToShortText(-button.AutoRepeat);
    AutoDelayed = button.AutoRepeatDelay > 0;
    // When no delay is stored, the edit shows 700.
    AutoRepeatDelay = AutoDelayed ? IntText(button.AutoRepeatDelay) : QStringLiteral("700");
    Toggle = button.Toggle != 0;
}

void TAssignModel::LoadKeyboard2(const TJoyButtonAssignment& button) {
    // Any mode not listed, an unknown code included, opens as SwitchRotate2.
    switch (button.SwitchMode) {
        case SwitchRotate3:
        case SwitchShortLong:
        case SwitchAnalogLevel:
        case SwitchRotate4:
        case SwitchOnRelease:
        case SwitchPressCount:
        case SwitchSequence:
            SwitchMode = button.SwitchMode;
            break;
        default:
            SwitchMode = SwitchRotate2;
            break;
    }
    // The record's single Delay serves as KeySwitchDelay in ShortLong mode and as KeyRepeatSwitch
    // in PressCount mode. Texts a mode does not load keep their earlier values; only the default
    // branch resets KeySwitchDelay.
    switch (SwitchMode) {
        case SwitchShortLong:
            KeySwitchDelay = IntText(button.Delay);
            HoldDuration = IntText(button.HoldDuration);
            break;
        case SwitchPressCount:
            KeyRepeatSwitch = IntText(button.Delay);
            HoldDuration = IntText(button.HoldDuration);
            break;
        case SwitchOnRelease:
        case SwitchSequence:
            HoldDuration = IntText(button.HoldDuration);
            break;
        default:
            KeySwitchDelay = QStringLiteral("500");
            HoldDuration = QStringLiteral("20");
            break;
    }
    const bool analog = SwitchMode == SwitchAnalogLevel;
    // The record's thresholds are shown only in analog mode; otherwise the defaults 50 and 95
    // appear.
    Threshold1 = analog ? IntText(button.AnalogThreshold1) : QStringLiteral("50");
    Threshold2 = analog ? IntText(button.AnalogThreshold2) : QStringLiteral("95");
}

void TAssignModel::LoadMouse(const TJoyButtonAssignment& button) {
    MouseH = button.MouseX;
    MouseV = button.MouseY;
    WheelH = button.WheelH;
    WheelV = button.WheelV;
    const auto clicks = ClickFields(button);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        // The same click flags fill both pages' boxes, so each page shows the stored clicks.
        Clicks[i] = *clicks[i] != 0;
        AbsClicks[i] = *clicks[i] != 0;
    }
    AccelerationFactor = int(platform::text::delphiTrunc(button.Acceleration));
    AnalogFactor = button.SpeedAdjust;
}

void TAssignModel::LoadShift(const TJoyButtonAssignment& button, int numberOfJoysticks) {
    // Row r stands for joystick EditJoystick + r: only the joysticks after the edited one.
    ShiftRows = QStringList{kDisabled};
    // With EditJoystick 1 and 4 joysticks the rows are "Disabled", "Joystick 3" and "Joystick 4".
    // A record with JoystickIndex 3 then gives row 2, "Joystick 4", and Store turns row 2 back
    // into 2 + 1 = 3.
    for (int m = EditJoystick + 1; m < numberOfJoysticks; ++m) {
        ShiftRows << QStringLiteral("Joystick %1").arg(m + 1);
    }
    ShiftRow = 0;
    ShiftDelayed = false;
    // A SHIFT to the edited joystick or an earlier one cannot be shown, so the list stays on
    // Disabled.
    if (button.Type == ButtonTypeShift && button.JoystickIndex > EditJoystick) {
        const int row = button.JoystickIndex - EditJoystick;
        // A joystick the profile no longer has leaves the list without a choice.
        ShiftRow = row < ShiftRows.size() ? row : -1;
        ShiftDelayed = button.Delay > 0;
        // The delay text is loaded even when it is 0, though the box then stays unchecked.
        ShiftDelay = IntText(button.Delay);
    }
}

void TAssignModel::LoadProfileSwitch(const TJoyButtonAssignment& button,
                                     const QStringList& profileNames) {
    ProfileRows = QStringList{kDisabled} + profileNames;
    ProfileRow = 0;
    ProfileDelayed = false;
    if (button.Type == ButtonTypeProfileSwitch && !button.ProfileName.isEmpty()) {
        // Names match regardless of case. When none matches, the row stays on Disabled while the
        // delay is still loaded. The +1 skips the "Disabled" row.
        const auto found =
            std::find_if(profileNames.begin(), profileNames.end(), [&button](const QString& name) {
                return name.compare(button.ProfileName, Qt::CaseInsensitive) == 0;
            });
        if (found != profileNames.end()) ProfileRow = int(found - profileNames.begin()) + 1;
        ProfileDelayed = button.Delay > 0;
        ProfileDelay = IntText(button.Delay);
    }
}

// ---- clearing --------------------------------------------------------------------------------

void TAssignModel::Clear() {
    // Texts outside this list, such as the thresholds, KeyRepeatSwitch, the shift and profile
    // delays and the auto-repeat edits, keep their values. AutoRepeatValue also stays, but with
    // AutoRepeat off, Store writes 0.
    AutoRepeat = false;
    AutoDelayed = false;
    AutoRepeatDelay = QStringLiteral("700");
    Toggle = false;
    KeyBuffer.fill(0);
    SwitchMode = SwitchRotate2;
    KeySwitchDelay = QStringLiteral("500");
    HoldDuration = QStringLiteral("20");
    MouseH = MouseV = WheelH = WheelV = 0;
    Clicks.fill(false);
    AccelerationFactor = 1;
    AnalogFactor = kDefaultSpeedAdjust;
    CenterX = CenterY = QStringLiteral("50.0");
    Spring = true;
    RangeX = RangeY = 0;
    AbsClicks.fill(false);
    ShiftRow = 0;
    ProfileRow = 0;
    ShiftDelayed = false;
    ProfileDelayed = false;
    Comment.clear();
}

// ---- storing ---------------------------------------------------------------------------------

bool TAssignModel::StripApplies() const {
    // Keyboard 2 carries the strip only in its rotation modes.
    return PageType == PageKeyboard || PageType == PageMouse ||
           (PageType == PageKeyboard2 && IsRotation(SwitchMode));
}

std::optional<TAssignModel::TRefusal> TAssignModel::Convert(TStoreValues& values) const {
    // Each lambda sets refusal before it returns false, so each early return below hands back the
    // refusal of the first field that failed.
    std::optional<TRefusal> refusal;
    const auto integer = [&refusal](TField field, const QString& text, std::int32_t& out) {
        if (const std::optional<std::int32_t> value = platform::text::parseInt(text)) {
            out = *value;
            return true;
        }
        refusal = TRefusal{field, kError, text + kNotANumber};
        return false;
    };
    const auto centre = [&refusal](TField field, const QString& text, float& out) {
        if (const std::optional<double> value = CentreOf(text)) {
            out = float(*value);
            return true;
        }
        refusal = TRefusal{field, kError, kCentreRange};
        return false;
    };
    if (PageType == PageKeyboard2) {
        // The hold text is parsed on every Keyboard 2 mode. The || chain stops at the first
        // failure, so only that field is named. ShortLong, PressCount and analog then add their
        // own numbers.
        if (!integer(TField::HoldDuration, HoldDuration, values.hold) ||
            (SwitchMode == SwitchShortLong &&
             !integer(TField::KeySwitchDelay, KeySwitchDelay, values.switchDelay)) ||
            (SwitchMode == SwitchPressCount &&
             !integer(TField::KeyRepeatSwitch, KeyRepeatSwitch, values.repeatSwitch)) ||
            (SwitchMode == SwitchAnalogLevel &&
             (!integer(TField::Threshold1, Threshold1, values.threshold1) ||
              !integer(TField::Threshold2, Threshold2, values.threshold2)))) {
            return refusal;
        }
    }
    // Both centres must convert before the absolute-mouse page can be stored.
    if (PageType == PageMouse2 && (!centre(TField::CenterX, CenterX, values.absX) ||
                                   !centre(TField::CenterY, CenterY, values.absY))) {
        return refusal;
    }
    if (PageType == PageSpecial) {
        // As in Store, a SHIFT choice wins, so the profile fields are not checked then. A delay
        // text is parsed only when its box is checked.
        if (ShiftRow > 0) {
            if (ShiftDelayed && !integer(TField::ShiftDelay, ShiftDelay, values.shiftDelay)) {
                return refusal;
            }
        } else if (ProfileRow > 0 && ProfileRow < ProfileRows.size()) {
            if (ProfileDelayed &&
                !integer(TField::ProfileDelay, ProfileDelay, values.profileDelay)) {
                return refusal;
            }
            // A file can have a name that the profile's line could not give back as it is.
            const QString& name = ProfileRows[ProfileRow];
            if (!TConfigFileManager::CanNameProfile(name)) {
                return TRefusal{TField::SwitchProfile, QStringLiteral("Error!"),
                                name + QStringLiteral(" is an invalid name.")};
            }
        }
    }
    // The strip is checked last, after every page field has converted.
    return ConvertStrip(values);
}

std::optional<TAssignModel::TRefusal> TAssignModel::ConvertStrip(TStoreValues& values) const {
    // Nothing to convert when the strip does not apply or repetition is off.
    if (!StripApplies() || !AutoRepeat) return std::nullopt;
    // A refused repeat text would otherwise be dropped without a word.
    for (const TField field : {TField::AutoRepeatPerSec, TField::AutoRepeatPeriod}) {
        const QString& text =
            field == TField::AutoRepeatPerSec ? AutoRepeatPerSec : AutoRepeatPeriod;
        if (std::optional<TRefusal> refusal = Check(field, text)) return refusal;
    }
    if (AutoDelayed) {
        const std::optional<double> delay = platform::text::parseFloat(AutoRepeatDelay);
        // The delay may be typed as a real number. A magnitude of 2147483648 or more is refused
        // before delphiTrunc turns it into an int32.
        if (!delay || std::abs(*delay) >= kIntegerLimit) {
            return TRefusal{TField::AutoRepeatDelay, kError, AutoRepeatDelay + kNotANumber};
        }
        values.autoRepeatDelay = std::int32_t(platform::text::delphiTrunc(*delay));
    }
    return std::nullopt;
}

void TAssignModel::Store(TJoyButtonAssignment& button, const TStoreValues& values) const {
    // Type starts as Disabled and each page sets it only when it assigns something, so
    // PageDisabled and NoPage store a disabled record.
    button.Type = ButtonTypeDisabled;
    switch (PageType) {
        case PageKeyboard:
            // A key only in the second to fourth edit leaves the input unassigned.
            if (KeyBuffer[0] != 0) button.Type = ButtonTypeKeyboard;
            break;
        case PageMouse:
            // Acceleration and SpeedAdjust are written only when the page assigns something.
            if (MouseH != 0 || MouseV != 0 || WheelH != 0 || WheelV != 0 ||
                std::find(Clicks.begin(), Clicks.end(), true) != Clicks.end() ||
                AnalogFactor != kDefaultSpeedAdjust) {
                button.Type = ButtonTypeMouse;
                button.Acceleration = float(AccelerationFactor);
                button.SpeedAdjust = AnalogFactor;
            }
            break;
        case PageMouse2:
            button.Type = ButtonTypeAbsoluteMouse;
            button.AbsX = values.absX;
            button.AbsY = values.absY;
            // With Spring off, zero ranges are stored, and Load reads those back as Spring off.
            button.RangeX = Spring ? RangeX : 0;
            button.RangeY = Spring ? RangeY : 0;
            break;
        case PageSpecial:
            // A SHIFT choice wins over a profile choice.
            if (ShiftRow > 0) {
                button.Type = ButtonTypeShift;
                // This reverses LoadShift's numbering: row r is joystick EditJoystick + r.
                button.JoystickIndex = ShiftRow + EditJoystick;
                button.Delay = ShiftDelayed ? values.shiftDelay : 0;
            } else if (ProfileRow > 0 && ProfileRow < ProfileRows.size()) {
                button.Type = ButtonTypeProfileSwitch;
                // The name the user chose, as the list showed it.
                button.ProfileName = ProfileRows[ProfileRow];
                button.Delay = ProfileDelayed ? values.profileDelay : 0;
            }
            break;
        default:
            break;
    }
    if (StripApplies()) {
        // The sign of AutoRepeatValue carries the kind of repetition: positive is per second,
        // negative is a period.
        button.AutoRepeat = AutoRepeat ? AutoRepeatValue : 0.0f;
        button.AutoRepeatDelay = AutoRepeat && AutoDelayed ? values.autoRepeatDelay : 0;
        button.Toggle = Toggle ? 1 : 0;
    }
    // Overwrites the Disabled type set above.
    if (PageType == PageKeyboard2) StoreKeyboard2(button, values);
    // Keys, mouse movement and clicks are written whatever the page, so the record keeps them for
    // when another page is chosen.
    for (std::size_t i = 0; i < KeyBuffer.size(); ++i) {
        button.Keys[i / KeysPerInput][i % KeysPerInput] = KeyBuffer[i];
    }
    button.MouseX = MouseH;
    button.MouseY = MouseV;
    button.WheelH = WheelH;
    button.WheelV = WheelV;
    // The click source follows the type just stored: the absolute-mouse page uses its own boxes.
    const std::array<bool, NumClicks>& clicks =
        button.Type == ButtonTypeAbsoluteMouse ? AbsClicks : Clicks;
    const auto fields = ClickFields(button);
    for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = clicks[i] ? 1 : 0;
    // A pasted line break would split the profile's line and could forge entries after it; other
    // control characters (a pasted tab) stay, as the profile line keeps them.
    button.Comment = platform::ini::IniFile::withoutLineBreaks(Comment);
}

void TAssignModel::StoreKeyboard2(TJoyButtonAssignment& button, const TStoreValues& values) const {
    button.Type = ButtonTypeMultiInput;
    button.HoldDuration = values.hold;
    button.SwitchMode = SwitchMode;
    // Fields a mode does not name keep their values.
    switch (SwitchMode) {
        case SwitchShortLong:
            button.Delay = values.switchDelay;
            break;
        case SwitchPressCount:
            button.Delay = values.repeatSwitch;
            break;
        case SwitchAnalogLevel:
            button.AnalogThreshold1 = values.threshold1;
            button.AnalogThreshold2 = values.threshold2;
            break;
        default:
            break;
    }
}

TAssignModel::TModeControls TAssignModel::ControlsOf(std::int32_t mode) {
    TModeControls used;
    // Rotate3 uses column 3 only. PressCount uses columns 3 and 4, the hold edit and the
    // repeat-switch edit.
    used.column4 = mode == SwitchRotate4 || mode == SwitchSequence || mode == SwitchPressCount;
    used.column3 = used.column4 || mode == SwitchRotate3 || mode == SwitchAnalogLevel;
    used.hold = mode == SwitchShortLong || mode == SwitchOnRelease || mode == SwitchPressCount ||
                mode == SwitchSequence;
    used.repeatSwitch = mode == SwitchPressCount;
    used.switchDelay = mode == SwitchShortLong;
    used.thresholds = mode == SwitchAnalogLevel;
    return used;
}

// ---- the auto-repeat edits -------------------------------------------------------------------

std::optional<TAssignModel::TRefusal> TAssignModel::LeaveAutoRepeat(bool perSecond) {
    // text is the edit being left and other is its partner; only one of the two holds a value at a
    // time.
    QString& text = perSecond ? AutoRepeatPerSec : AutoRepeatPeriod;
    QString& other = perSecond ? AutoRepeatPeriod : AutoRepeatPerSec;
    // Emptying one edit turns repetition off only when the other is empty too.
    if (text.isEmpty()) {
        if (other.isEmpty()) {
            AutoRepeatValue = 0.0f;
            AutoRepeat = false;
        }
        return std::nullopt;
    }
    const std::optional<double> typed = platform::text::parseFloat(text);
    // The text is not empty here, so Check always returns its "not a valid number" refusal.
    if (!typed) return Check(perSecond ? TField::AutoRepeatPerSec : TField::AutoRepeatPeriod, text);
    if (perSecond) {
        // Typing 45 repeats per second stores 30. Typing a period of 0.01 stores -0.033.
        const float value = float(std::min(*typed, kMaxRepeatsPerSecond));
        AutoRepeatValue = value;
        text = FloatToShortText(value);
    } else {
        const float value = float(std::max(*typed, kMinSecondsPerRepeat));
        AutoRepeatValue = -value;
        text = FloatToShortText(value);
    }
    // Only one form is kept, so the partner edit is emptied.
    other.clear();
    return std::nullopt;
}

/*
 * Reads and writes a TConfigFile as an INI file. Load and Save wrap LoadFromIni and SaveToIni
 * around an IniFile, and those two hold the key spellings and version rules for the General,
 * ButtonAlias and per-joystick sections. Every input slot maps to one key through entryKey.
 * loadJoystick reads the keys each older file version held, including the old axis order, while
 * SaveToIni always writes the current layout under FileVersion. LoadFromIni starts from Clear, so
 * anything the file lacks keeps its default.
 */
#include "ConfigFile.h"

#include "AppInfo.h"
#include "ScanFormat.h"
#include "Utils/LogFile.h"
#include "Utils/Utils.h"
#include "platform/ini/IniFile.h"

#include <QFileInfo>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kSource = "ConfigFile";

// The log's text: what happened, then the path in double quotes.
std::string pathMessage(const char* what, const QString& path) {
    return (QString::fromLatin1(what) + u" \""_qs + path + u'"').toStdString();
}

const QString kGeneral = QStringLiteral("General");
const QString kButtonAlias = QStringLiteral("ButtonAlias");

// Keeps a count from a file within what the engine's tables can index.
std::int32_t inRange(std::int32_t value, std::int32_t low, std::int32_t high,
                     std::int32_t fallback) {
    // Out-of-range values take the fallback rather than being clamped: a NumberOfJoysticks of 0 in
    // the file becomes 2, not 1.
    return value >= low && value <= high ? value : fallback;
}

QString buttonKey(int button) {
    // Two digits, zero padded: button 7 is "Button07" and button 12 is "Button12".
    return QStringLiteral("Button%1").arg(button, 2, 10, QChar(u'0'));
}

QString joystickSection(int joystick) {
    return QStringLiteral("Joystick %1").arg(joystick);
}

constexpr int kFirstHatInput = SlotHat1Up;
constexpr int kFirstDiagonalInput = SlotStick1UpRight;

// Stick 1 diagonals, then stick 2's; "Dn" is down, and the blank before "Left" belongs to the key.
constexpr const char16_t* kDiagonalKeys[8] = {u"Up-Right",  u"Up- Left",  u"Dn- Left",
                                              u"Dn-Right",  u"Up-Right2", u"Up- Left2",
                                              u"Dn- Left2", u"Dn-Right2"};

// Files before version 51 numbered the axes differently: file axis k holds this internal axis.
constexpr int kOldAxisOrder[8] = {0, 1, 2, 4, 5, 3, 6, 7};

QString axisKey(int fileAxis, bool positive) {
    // File axes count from 1 and the suffix gives the side: fileAxis 2 with positive true gives
    // "Axis3p".
    return QStringLiteral("Axis%1").arg(fileAxis + 1) + (positive ? u'p' : u'n');
}

QString hatKey(int hat, int direction) {
    // Both numbers count from 1: hat 0 with direction 3 gives "POV1-4".
    return QStringLiteral("POV%1-%2").arg(hat + 1).arg(direction + 1);
}

// The key of an input as this version writes it.
QString entryKey(int input) {
    // Slots below the hats are axes, two per axis with the negative side first: slot 5 is axis 2
    // positive, key "Axis3p".
    if (input < kFirstHatInput) return axisKey(input / 2, input % 2 == 1);
    if (input < kFirstDiagonalInput) {
        // Each hat takes eight slots, so SlotHat1Up + 11 is the second hat's fourth direction,
        // "POV2-4".
        return hatKey((input - kFirstHatInput) / 8, (input - kFirstHatInput) % 8);
    }
    if (input < SlotButton1) {
        return QString::fromUtf16(kDiagonalKeys[input - kFirstDiagonalInput]);
    }
    // Button keys count from 1: SlotButton1 itself is "Button01".
    return buttonKey(input - SlotButton1 + 1);
}

// Reads the entries a file of that version holds, in the order they were written.
void loadJoystick(const platform::ini::IniFile& file, const QString& section, int version,
                  int buttons, TJoystick& joystick) {
    // A missing key is read as an empty string and is still passed to LoadFromString, together
    // with the file's version.
    const auto load = [&](const QString& key, int input) {
        joystick.Buttons[input].LoadFromString(file.readString(section, key, {}), version);
    };
    for (int axis = 0; axis < 8; ++axis) {
        // Before version 51, file axis 3 holds internal axis 4, so "Axis4n" and "Axis4p" land in
        // slots 8 and 9.
        const int internal = version >= 51 ? axis : kOldAxisOrder[axis];
        load(axisKey(axis, false), 2 * internal);
        load(axisKey(axis, true), 2 * internal + 1);
    }
    // From version 43 on, every hat slot has its own key in the current spelling.
    if (version >= 43) {
        for (int input = kFirstHatInput; input < kFirstDiagonalInput; ++input) {
            load(entryKey(input), input);
        }
    } else {
        // Two hats of four directions: up, right, down, left.
        for (int hat = 0; hat < 2; ++hat) {
            for (int direction = 0; direction < 4; ++direction) {
                // Old directions fill every second slot: hat 1, direction 2 (down) goes to
                // SlotHat1Up + 8 + 4, and is read from "POV2-3".
                load(hatKey(hat, direction), kFirstHatInput + 8 * hat + 2 * direction);
            }
        }
    }
    // Files before version 50 hold only stick 1's four diagonals, so stick 2's keep what Clear
    // gave them.
    const int diagonals = version >= 50 ? 8 : 4;
    for (int input = kFirstDiagonalInput; input < kFirstDiagonalInput + diagonals; ++input) {
        load(entryKey(input), input);
    }
    // Only the profile's first NumberOfButtons buttons are read; the others keep their defaults.
    for (int input = SlotButton1; input < SlotButton1 + buttons; ++input) {
        load(entryKey(input), input);
    }
}

}  // namespace

TConfigFile::TConfigFile() {
    Clear();
}

void TConfigFile::Clear() {
    // Every joystick up to MaxJoysticks is reset, not just the NumberOfJoysticks in use, so none
    // keeps data from earlier content.
    for (int j = 0; j < MaxJoysticks; ++j) {
        Joysticks[j].ForceReleaseAll();
        Joysticks[j].Init(j);
    }
    NumberOfJoysticks = 2;
    NumberOfButtons = 32;
    // Each alias starts as its own slot with no second input. SaveToIni leaves this identity out
    // of the file.
    for (int i = 0; i < NumButtons; ++i) ButtonAlias[i] = {i, -1};
    DisplayMode = 2;
    UseDiagonalInput = false;
    UsePOV8Way = false;
    Threshold = 20;
    Threshold2 = 20;
    KeySendMode = 0;
    SoundFile.clear();
    ImageFile.clear();
    // Defaults count as a change until a load or save clears the flag.
    Modified = true;
}

void TConfigFile::Load(const QString& path) {
    LogFile.Debug(kSource, __LINE__, "TConfigFile::Load", pathMessage("Parsing ConfigFile", path));
    const platform::ini::IniFile file(path);
    LogCutLines(file, kSource, __LINE__, "TConfigFile::Load");
    // A refused file is only logged here; LoadFromIni still runs on it.
    if (file.refusal() != platform::ini::IniFile::Refusal::NotRefused) {
        LogFile.Error(kSource, __LINE__, "TConfigFile::Load",
                      pathMessage("Failed to read ConfigFile", path) + ": " +
                          file.refusalReason().toStdString());
    }
    // A file that exists but is no profile is left alone until the user changes the profile, and
    // a refused one even then (Save fails); only a missing file is created by the next save.
    if (!LoadFromIni(file))
        Modified = file.refusal() == platform::ini::IniFile::Refusal::NotRefused &&
                   !QFileInfo::exists(path);
}

bool TConfigFile::LoadFromIni(const platform::ini::IniFile& file) {
    Clear();
    const std::int32_t version = file.readInteger(kGeneral, u"FileVersion"_qs, 0);
    // A missing FileVersion reads as 0. Any version below 30 is no profile: the defaults of Clear
    // stay, and so does its Modified of true.
    if (version < 30) return false;
    NumberOfJoysticks =
        inRange(file.readInteger(kGeneral, u"NumberOfJoysticks"_qs, 2), 1, MaxJoysticks, 2);
    NumberOfButtons =
        inRange(file.readInteger(kGeneral, u"NumberOfButtons"_qs, 32), 1, MaxNumberOfButtons, 32);
    if (version >= 44) {
        // Kept as stored: the button list shows any other value as 1, and the file keeps it.
        DisplayMode = file.readInteger(kGeneral, u"DisplayMode"_qs, 0);
    } else {
        const bool use8Axes = file.readBool(kGeneral, u"Use8Axes"_qs, false);
        const bool usePOV = file.readBool(kGeneral, u"UsePOV"_qs, false);
        // Older files used two flags, and Use8Axes wins over UsePOV: both true gives mode 3,
        // UsePOV alone gives 1.
        DisplayMode = use8Axes ? 3 : usePOV ? 1 : 0;
    }
    UseDiagonalInput = file.readBool(kGeneral, u"UseDiagonalInput"_qs, false);
    UsePOV8Way = file.readBool(kGeneral, u"UsePOV8Way"_qs, false);
    // Thresholds are taken as stored, without a range check.
    Threshold = file.readInteger(kGeneral, u"Threshold"_qs, 0);
    Threshold2 = file.readInteger(kGeneral, u"Threshold2"_qs, 0);
    KeySendMode = inRange(file.readInteger(kGeneral, u"KeySendMode"_qs, 0), 0, 3, 0);
    SoundFile = file.readString(kGeneral, u"SoundFile"_qs, {});
    ImageFile = file.readString(kGeneral, u"ImageFile"_qs, {});

    for (int n = 1; n <= NumberOfButtons; ++n) {
        const QString value = file.readString(kButtonAlias, buttonKey(n), {});
        if (value.isEmpty()) continue;
        // Button n's slot is SlotButton1 - 1 + n. The alias is seeded with its current value
        // before ScanFormat fills it from the text.
        TButtonAlias alias = ButtonAlias[SlotButton1 - 1 + n];
        ScanFormat(value, "%d, %d", {&alias.source, &alias.second});
        // An alias the engine cannot index keeps the identity.
        if (alias.source >= 0 && alias.source < NumButtons && alias.second < NumButtons) {
            // A second value below -1 is stored as -1, the no-second marker: "5, -7" becomes {5,
            // -1}.
            ButtonAlias[SlotButton1 - 1 + n] = {alias.source, std::max(alias.second, -1)};
        }
    }
    // Joystick sections are numbered from 1, and only the first NumberOfJoysticks of them are
    // read.
    for (int j = 1; j <= NumberOfJoysticks; ++j) {
        loadJoystick(file, joystickSection(j), version, NumberOfButtons, Joysticks[j - 1]);
    }
    Modified = false;
    return true;
}

bool TConfigFile::Save(const QString& path) {
    LogFile.Debug(kSource, __LINE__, "TConfigFile::Save", pathMessage("Saving ConfigFile", path));
    // The existing file is read as Load reads it, so what Save does not write keeps its text.
    platform::ini::IniFile file(path);
    SaveToIni(file);
    QString why;
    // On failure Modified is left as it was, so a later save-if-modified tries again.
    if (!file.updateFile(&why)) {
        LogFile.Error(kSource, __LINE__, "TConfigFile::Save",
                      pathMessage("Failed to write ConfigFile", path) + ": " + why.toStdString());
        ReportWriteFailure(path, why);
        return false;
    }
    ReportWriteSuccess(path);
    Modified = false;
    return true;
}

void TConfigFile::SaveToIni(platform::ini::IniFile& file) const {
    // This is always the current FileVersion, because every key below uses this version's layout,
    // whatever version was read.
    file.writeInteger(kGeneral, u"FileVersion"_qs, FileVersion);
    file.writeInteger(kGeneral, u"NumberOfJoysticks"_qs, NumberOfJoysticks);
    file.writeInteger(kGeneral, u"NumberOfButtons"_qs, NumberOfButtons);
    file.writeInteger(kGeneral, u"DisplayMode"_qs, DisplayMode);
    file.writeBool(kGeneral, u"UseDiagonalInput"_qs, UseDiagonalInput);
    file.writeBool(kGeneral, u"UsePOV8Way"_qs, UsePOV8Way);
    file.writeInteger(kGeneral, u"Threshold"_qs, Threshold);
    file.writeInteger(kGeneral, u"Threshold2"_qs, Threshold2);
    file.writeInteger(kGeneral, u"KeySendMode"_qs, KeySendMode);
    file.writeString(kGeneral, u"SoundFile"_qs, SoundFile);
    file.writeString(kGeneral, u"ImageFile"_qs, ImageFile);

    // The public fields can hold any value, so the count is clamped here again; a negative count
    // writes no buttons.
    const int buttons = std::clamp(NumberOfButtons, 0, MaxNumberOfButtons);
    for (int n = 1; n <= buttons; ++n) {
        const int slot = SlotButton1 - 1 + n;
        const TButtonAlias& alias = ButtonAlias[slot];
        // An identity alias is deleted rather than written, so the section holds only real
        // aliases. LoadFromIni gives the same identity for a missing key.
        if (alias.source == slot && alias.second < 0) {
            file.deleteKey(kButtonAlias, buttonKey(n));
        } else {
            file.writeString(kButtonAlias, buttonKey(n),
                             QStringLiteral("%1, %2").arg(alias.source).arg(alias.second));
        }
    }
    const int joysticks = std::clamp(NumberOfJoysticks, 0, MaxJoysticks);
    for (int j = 1; j <= joysticks; ++j) {
        const QString section = joystickSection(j);
        const TJoystick& joystick = Joysticks[j - 1];
        // All slots from the first axis to the last covered button are written under their current
        // keys.
        for (int input = 0; input < SlotButton1 + buttons; ++input) {
            WriteEntry(file, section, entryKey(input), joystick.Buttons[input]);
        }
    }
}

void TConfigFile::WriteEntry(platform::ini::IniFile& file, const QString& section,
                             const QString& key, const TJoyButton& button) {
    // An input with Type 0 and no comment is removed, so the section lists only inputs that have a
    // type or carry a comment.
    if (button.Type == 0 && button.Comment.isEmpty()) {
        file.deleteKey(section, key);
    } else {
        file.writeString(section, key, button.SaveToString());
    }
}

// Writes profiles with the program's own writer into the folder given: between them every kind
// of assignment and switch mode, slots of every part of a joystick, all joysticks, keys of every
// category, aliases, names and comments in other scripts, and a profile under an old file
// version. Each is small: the fuzzer's inputs grow only to the largest seed, and a small input
// runs many times a second.
#include "ConfigFile.h"
#include "platform/ini/IniFile.h"

#include "tests/fuzz/SeedFolder.h"

#include <cstdint>

namespace {

// Deterministic, so the seeds are the same at every build.
struct Sequence {
    std::uint32_t state;
    std::int32_t next(std::int32_t low, std::int32_t high) {
        state = state * 1664525u + 1013904223u;
        return low + std::int32_t((state >> 8) % std::uint32_t(high - low + 1));
    }
};

std::int32_t keyCode(Sequence& s) {
    constexpr std::int32_t categories[] = {
        KeyCategoryVirtualKey,  KeyCategorySpecial,    KeyCategoryMouseButton, KeyCategoryCursorUp,
        KeyCategoryCursorRight, KeyCategoryCursorDown, KeyCategoryCursorLeft};
    const std::int32_t category = categories[s.next(0, 6)];
    return category << 8 | s.next(category == KeyCategoryVirtualKey ? 1 : 0, 255);
}

void fill(TJoyButton& b, int kind, Sequence& s) {
    constexpr std::int32_t types[] = {
        ButtonTypeKeyboard,      ButtonTypeMouse,      ButtonTypeNoOutput,      ButtonTypeShift,
        ButtonTypeProfileSwitch, ButtonTypeMultiInput, ButtonTypeAbsoluteMouse, ButtonTypeDisabled};
    b.Type = types[kind % 8];
    b.Toggle = s.next(0, 1);
    const float repeats[] = {0.0f, 12.5f, -2.25f, 30.0f};
    b.AutoRepeat = repeats[s.next(0, 3)];
    b.AutoRepeatDelay = s.next(0, 2000);
    for (auto& input : b.Keys) {
        for (auto& key : input) key = s.next(0, 3) ? keyCode(s) : 0;
    }
    b.SwitchMode = (kind / 8) % 9;
    b.Delay = s.next(0, 5000);
    b.HoldDuration = s.next(0, 1000);
    b.AnalogThreshold1 = s.next(0, 100);
    b.AnalogThreshold2 = s.next(b.AnalogThreshold1, 100);
    b.MouseX = s.next(-999, 999);
    b.MouseY = s.next(-999, 999);
    b.WheelH = s.next(-99, 99);
    b.WheelV = s.next(-99, 99);
    for (std::int32_t* click : {&b.ClickLeft, &b.ClickMiddle, &b.ClickRight, &b.Click4, &b.Click5})
        *click = s.next(0, 2);
    b.Acceleration = float(s.next(0, 400)) / 100.0f;
    b.SpeedAdjust = s.next(1, 400);
    b.AbsX = float(s.next(0, 100000)) / 1000.0f;
    b.AbsY = float(s.next(0, 100000)) / 1000.0f;
    b.RangeX = s.next(0, 100);
    b.RangeY = s.next(0, 100);
    b.JoystickIndex = s.next(0, 31);
    const QString names[] = {QStringLiteral("Racing"), QStringLiteral("赛车 2"),
                             QStringLiteral("a,b=c;d"), QStringLiteral("[Section]")};
    b.ProfileName = names[s.next(0, 3)];
    const QString comments[] = {QString(), QStringLiteral("fire"), QStringLiteral("跳跃 ## twice"),
                                QStringLiteral("  spaced  "), QStringLiteral("tab\there")};
    b.Comment = comments[s.next(0, 4)];
}

// Every spread-th slot is assigned, kinds from firstKind on; the others keep the defaults and
// are not written.
TConfigFile profile(int joysticks, int buttons, int spread, std::uint32_t seed, int firstKind) {
    Sequence s{seed};
    TConfigFile p;
    p.NumberOfJoysticks = joysticks;
    p.NumberOfButtons = buttons;
    p.DisplayMode = s.next(0, 3);
    p.UseDiagonalInput = true;
    p.UsePOV8Way = true;
    p.Threshold = s.next(0, 1000);
    p.Threshold2 = s.next(0, 1000);
    p.KeySendMode = s.next(0, 3);
    p.SoundFile = QStringLiteral("sounds/切换.wav");
    p.ImageFile = QStringLiteral("C:\\pictures\\racing.png");
    for (int n = 1; n <= buttons; ++n) {
        const int slot = SlotButton1 - 1 + n;
        p.ButtonAlias[slot] = {s.next(0, NumButtons - 1), s.next(-1, NumButtons - 1)};
    }
    int kind = firstKind;
    for (int j = 0; j < joysticks; ++j) {
        for (int slot = j % spread; slot < SlotButton1 + buttons; slot += spread)
            fill(p.Joysticks[j].Buttons[slot], kind++, s);
    }
    return p;
}

QString written(const TConfigFile& p) {
    platform::ini::IniFile file;
    p.SaveToIni(file);
    return file.toText();
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    // Every fifth slot over the axes, the hat and eight buttons, thirteen a profile: six profiles
    // reach the 72 kinds.
    constexpr int Buttons = 8;
    constexpr int Spread = 5;
    constexpr int KindsEach = (SlotButton1 + Buttons + Spread - 1) / Spread;
    constexpr int Kinds = 8 * 9;
    bool ok = true;
    for (int first = 0; ok && first < Kinds; first += KindsEach) {
        const QString text = written(profile(1, Buttons, Spread, 1 + first, first));
        ok = WriteSeed(*folder, QStringLiteral("kinds-%1.cfg").arg(first), text.toUtf8());
        if (first > 0) continue;
        QString old = text;
        old.replace(QStringLiteral("FileVersion=%1").arg(TConfigFile::FileVersion),
                    QStringLiteral("FileVersion=43"));
        ok = ok && WriteSeed(*folder, QStringLiteral("old-version.cfg"), old.toUtf8());
    }
    // One slot on each joystick.
    const QString joysticks = written(profile(MaxJoysticks, Buttons, SlotButton1 + Buttons, 2, 0));
    return ok && WriteSeed(*folder, QStringLiteral("32-joysticks.cfg"), joysticks.toUtf8()) ? 0 : 1;
}

/*
 * Checks the one-line text form of a button entry and the texts shown for it. SaveToString must
 * give each type's exact form, and LoadFromString must read current text (file version 57), older
 * forms (49 and 55) and broken text, shown by what the button writes back. Loaded always calls
 * Init(0, 60) before reading, and the round trips check that loading keeps those numbers.
 * GetKeysText, GetDescription and GetAutoRepeatText are compared with exact strings, spacing
 * included.
 */
#include "Joybutton.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Init before loading sets JoystickNo 0 and ButtonNo 60, which the round trip expects to survive
// the read.
TJoyButton Loaded(const QString& text, int fileVersion) {
    TJoyButton button;
    button.Init(0, 60);
    button.LoadFromString(text, fileVersion);
    return button;
}

// Fills Keys[input] from slot 0 in the given order; slots after the last code keep whatever they
// held.
void SetKeys(TJoyButton& b, int input, std::initializer_list<std::int32_t> codes) {
    int k = 0;
    for (const std::int32_t code : codes) b.Keys[input][k++] = code;
}

// fill sets the fields on a button made by Init(0, 60); text is the exact string SaveToString must
// give.
struct RoundTrip {
    const char* name;
    std::function<void(TJoyButton&)> fill;
    QString text;
};

}  // namespace

// Each kind is written in its exact form and reads back to the same fields.
TEST(EntryText, EveryTypeIsWrittenExactlyAndReadsBack) {
    const RoundTrip cases[] = {
        {"keyboard with comment",
         [](TJoyButton& b) {
             b.Type = 1;
             // Key codes are written as hex joined by colons, with empty slots as 00: {0x41, 0x11}
             // gives 41:11:00:00.
             SetKeys(b, 0, {0x41, 0x11});
             b.Comment = u"jump"_qs;
         },
         u"1, 41:11:00:00, 0.000, 0, 0  ##jump"_qs},
        {"keyboard with repeat, toggle and special codes",
         [](TJoyButton& b) {
             b.Type = 1;
             // Codes above 0xFF keep all their digits, so 0x0101 is written 101 and 0x0502 is
             // written 502.
             SetKeys(b, 0, {0x0101, 0x25, 0x0502});
             b.AutoRepeat = 2.5f;
             b.Toggle = 1;
             b.AutoRepeatDelay = 300;
         },
         u"1, 101:25:502:00, 2.500, 1, 300"_qs},
        {"mouse",
         [](TJoyButton& b) {
             // The expected text shows the mouse form: some numbers right-aligned in fixed widths,
             // AutoRepeat with three decimals and Acceleration with one.
             b.Type = 2;
             b.MouseX = -5;
             b.MouseY = 10;
             b.WheelV = -3;
             b.ClickLeft = 1;
             b.ClickRight = 1;
             b.AutoRepeat = -0.5f;
             b.AnalogThreshold1 = 7;
             b.Acceleration = 3.0f;
             b.SpeedAdjust = 150;
             b.AutoRepeatDelay = 200;
             b.Click4 = 1;
             b.WheelH = 2;
         },
         u"2,   -5,  10,  -3, 1, 0, 1, -0.500, 0,  7, 3.0, 150, 200, 1, 0,    2"_qs},
        {"shift", [](TJoyButton& b) { b.Type = 5, b.JoystickIndex = 3, b.Delay = 250; },
         u"5, 3, 250"_qs},
        {"profile switch with a name that is not ASCII",
         [](TJoyButton& b) {
             b.Type = 6;
             // The profile name is written between quotes and keeps its non-ASCII characters
             // unchanged.
             b.ProfileName = u"Käse 日本"_qs;
             b.Delay = 1000;
         },
         u"6, \"Käse 日本\", 1000"_qs},
        {"multi-input",
         [](TJoyButton& b) {
             // The multi-input form always writes four inputs; here empty slots are written as 0
             // rather than 00, and the comment follows two spaces and ##.
             b.Type = 7;
             b.SwitchMode = 3;
             b.Delay = 500;
             SetKeys(b, 0, {0x41});
             SetKeys(b, 1, {0xA2, 0x42});
             SetKeys(b, 2, {0x0201});
             SetKeys(b, 3, {0x0100, 0x0101});
             b.AnalogThreshold1 = 30;
             b.AnalogThreshold2 = 70;
             b.AutoRepeat = 10;
             b.Toggle = 1;
             b.AutoRepeatDelay = 40;
             b.HoldDuration = 100;
             b.Comment = u"combo"_qs;
         },
         u"7, 3, 500, 41:0:0:0, A2:42:0:0, 201:0:0:0, 100:101:0:0, 30, 70, 10.000, 1, 40, 100  "
         u"##combo"_qs},
        {"absolute mouse",
         [](TJoyButton& b) {
             // AbsX and AbsY are written with six decimals.
             b.Type = 8;
             b.AbsX = 12.5f;
             b.AbsY = 100.0f;
             b.RangeX = -20;
             b.RangeY = 30;
             b.ClickLeft = 1;
             b.Click5 = 1;
         },
         u"8, 12.500000, 100.000000, -20, 30, 1, 0, 0, 0, 1"_qs},
        {"disabled with comment", [](TJoyButton& b) { b.Comment = u"spare"_qs; }, u"0  ##spare"_qs},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        TJoyButton written;
        written.Init(0, 60);
        c.fill(written);
        // The text read back must save to the same string, which checks each field the form
        // carries, not only the few compared below.
        EXPECT_EQ(written.SaveToString(), c.text);
        const TJoyButton read = Loaded(c.text, 57);
        EXPECT_EQ(read.SaveToString(), c.text);
        EXPECT_EQ(read.Type, written.Type);
        EXPECT_EQ(read.Comment, written.Comment);
        EXPECT_EQ(read.ProfileName, written.ProfileName);
        EXPECT_EQ(read.JoystickNo, 0);
        EXPECT_EQ(read.ButtonNo, 60);
    }
}

TEST(EntryText, KindsWithoutAFormOfTheirOwnAreStoredAsDisabled) {
    for (const int type : {0, 3, 4, 9, -2}) {
        TJoyButton b;
        b.Type = type;
        // Types 0, 3, 4, 9 and -2 have no form of their own, so the whole entry is the single
        // field "0".
        EXPECT_EQ(b.SaveToString(), u"0"_qs) << type;
    }
}

// \r, \n, U+2028 and U+2029 each become one space, so "x\r\n[Joystick 1]" turns into "x  [Joystick
// 1]", two spaces, and the bracketed text stays on the entry's line.
TEST(EntryText, LineBreaksNeverSplitTheEntry) {
    const struct {
        const char16_t* profileName;
        const char16_t* comment;
        const char16_t* written;
    } cases[] = {
        {u"a\nb", u"x\r\n[Joystick 1]", u"6, \"a b\", 0  ##x  [Joystick 1]"},
        {u"a\u2028b", u"x\u2029[Joystick 1]\u2028", u"6, \"a b\", 0  ##x [Joystick 1] "},
        // Other control characters are the user's text and stay.
        {u"a\tb", u"x\ty", u"6, \"a\tb\", 0  ##x\ty"},
    };
    for (const auto& c : cases) {
        TJoyButton b;
        b.Type = 6;
        b.ProfileName = QString::fromUtf16(c.profileName);
        b.Comment = QString::fromUtf16(c.comment);
        EXPECT_EQ(b.SaveToString(), QString::fromUtf16(c.written));
    }
}

// What a text reads as, shown by the text the button writes back.
TEST(EntryText, ReadsCurrentOldAndBrokenForms) {
    struct Case {
        const char* name;
        QString text;
        int version;
        QString written;
    };
    // Version 55 multi-input reads three inputs of three keys; the writer pads each to four keys,
    // adds an empty fourth input and appends defaults, including 20 for the last field.
    const Case cases[] = {
        {"padded mouse numbers",
         u"2,    5,  -5,   0, 0, 0, 0, 0.000, 0, 95, 1.0, 100, 0, 0, 0,    0"_qs, 57,
         u"2,    5,  -5,   0, 0, 0, 0, 0.000, 0, 95, 1.0, 100, 0, 0, 0,    0"_qs},
        {"multi-input before version 56 has three inputs of three keys",
         u"7, 4, 0, 41:42:43, 44:0:0, 45:0:0, 30, 70"_qs, 55,
         u"7, 4, 0, 41:42:43:0, 44:0:0:0, 45:0:0:0, 0:0:0:0, 30, 70, 0.000, 0, 0, 20"_qs},
        {"more than four keys keep the first four", u"1, 41:42:43:44:45, 0.000, 0, 0"_qs, 57,
         u"1, 41:42:43:44, 0.000, 0, 0"_qs},
        {"a name with ## loses the rest to the comment", u"6, \"a##b\", 0"_qs, 57,
         u"6, \"a\", 0  ##b\", 0"_qs},
        {"a name without closing quote", u"6, \"Race"_qs, 57, u"6, \"Race\", 0"_qs},
        {"a negative shift target disables", u"5, -1, 0"_qs, 57, u"0"_qs},
        {"empty", QString(), 57, u"0"_qs},
        {"no number", u"abc"_qs, 57, u"0"_qs},
        {"old keyboard", u"1, 41:42:43, 10.000, 1"_qs, 49, u"1, 41:42:43:00, 10.000, 1, 0"_qs},
        {"old mouse", u"2, 5, -5, 1, 1, 0, 0, 2.000, 1, 90, 2.0"_qs, 49,
         u"2,    5,  -5,   1, 1, 0, 0, 2.000, 1, 90, 2.0, 100, 0, 0, 0,    0"_qs},
        {"old speed adjust becomes mouse", u"4, 150"_qs, 49,
         u"2,    0,   0,   0, 0, 0, 0, 0.000, 0, 95, 1.0, 150, 0, 0, 0,    0"_qs},
        {"old shift", u"5, 2"_qs, 49, u"5, 2, 0"_qs},
        {"old profile switch", u"6, \"Race\""_qs, 49, u"6, \"Race\", 0"_qs},
        {"old profile switch without its quote", u"6,\"Race\""_qs, 49, u"6, \"\", 0"_qs},
        {"old form carries no comment", u"5, 2  ##x"_qs, 49, u"5, 2, 0"_qs},
        // Broken values stop the reading; what follows keeps its default.
        {"key that is no number", u"1, zz:41, abc"_qs, 57, u"1, 00:41:00:00, 0.000, 0, 0"_qs},
        {"integer out of range", u"5, 99999999999, 7"_qs, 57, u"5, 100, 0"_qs},
        {"float out of range", u"1, 41, 1e39, 1, 0"_qs, 57, u"1, 41:00:00:00, 0.000, 0, 0"_qs},
        {"float that is no number", u"8, nan, 5"_qs, 57,
         u"8, 50.000000, 50.000000, 0, 0, 0, 0, 0, 0, 0"_qs},
        {"fields missing", u"2, 7"_qs, 57,
         u"2,    7,   0,   0, 0, 0, 0, 0.000, 0, 95, 1.0, 100, 0, 0, 0,    0"_qs},
        {"type out of range", u"4294967296, 1"_qs, 57, u"0"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Loaded(c.text, c.version).SaveToString(), c.written);
    }
}

// Fields set before loading (MouseX 9, Active 1) come back as defaults, so loading starts from a
// reset button; JoystickNo and ButtonNo are the exception and keep Init's 2 and 70.
TEST(EntryText, LoadingStartsFromTheDefaultsAndPrepares) {
    TJoyButton b;
    b.Init(2, 70);
    b.Type = 2;
    b.MouseX = 9;
    b.Active = 1;
    b.LoadFromString(u"1, 25:00:00:00, 10.000, 0, 0"_qs, 57);
    EXPECT_EQ(b.MouseX, 0);
    EXPECT_EQ(b.Active, 0);
    // Loading also prepares the button: the scan code is derived from key 0x25, and AutoRepeat 10
    // gives RepeatPeriod 3.125, which equals 1000 / 10 / 16 / 2.
    EXPECT_EQ(b.ScanCodes[0][0], 0xCB);
    EXPECT_FLOAT_EQ(b.RepeatPeriod, 3.125f);
    EXPECT_EQ(b.JoystickNo, 2);
    EXPECT_EQ(b.ButtonNo, 70);
}

TEST(EntryText, KeysTextStopsAtTheFirstEmptyCodeAfterTheFirst) {
    const std::int32_t codes[] = {0x41, 0, 0x42, 0};
    // A zero after the first slot ends the text; a zero in the first slot reads "Disabled" and the
    // following slots are still shown, and the count argument caps how many slots are read.
    EXPECT_EQ(TJoyButton::GetKeysText(codes, 4), u"A"_qs);
    const std::int32_t empty[] = {0, 0x41, 0, 0};
    EXPECT_EQ(TJoyButton::GetKeysText(empty, 4), u"Disabled, A"_qs);
    const std::int32_t full[] = {0x41, 0x42, 0x43, 0x44};
    EXPECT_EQ(TJoyButton::GetKeysText(full, 2), u"A, B"_qs);
}

TEST(EntryText, Descriptions) {
    struct Case {
        const char* name;
        std::function<void(TJoyButton&)> fill;
        QString description;
    };
    // Builds a multi-input button in the given switch mode with keys A+Ctrl, B, C and D; the mode
    // picks both the separator and how many inputs are shown.
    const auto multi = [](int mode) {
        return [mode](TJoyButton& b) {
            b.Type = 7;
            b.SwitchMode = mode;
            SetKeys(b, 0, {0x41, 0x11});
            SetKeys(b, 1, {0x42});
            SetKeys(b, 2, {0x43});
            SetKeys(b, 3, {0x44});
        };
    };
    const Case cases[] = {
        {"keyboard",
         [](TJoyButton& b) {
             b.Type = 1, SetKeys(b, 0, {0x41, 0x11});
         },
         u"A, Ctrl"_qs},
        {"mouse left with acceleration",
         [](TJoyButton& b) { b.Type = 2, b.MouseX = -5, b.Acceleration = 3.0f, b.ClickLeft = 1; },
         u"Mouse: ←(5) x3L-Click "_qs},
        {"mouse with everything",
         [](TJoyButton& b) {
             b.Type = 2;
             b.MouseY = 4;
             b.MouseX = 7;
             // Acceleration 2.9 shows as x2, so the factor is cut rather than rounded; WheelV 2
             // shows as Wheel(-2).
             b.Acceleration = 2.9f;
             b.ClickLeft = b.ClickMiddle = b.ClickRight = b.Click4 = b.Click5 = 1;
             b.WheelV = 2;
             b.WheelH = -1;
             b.SpeedAdjust = 50;
         },
         u"Mouse: ↓(4) →(7) x2L-Click M-Click R-Click Click4 Click5 Wheel(-2) HWheel(-1) "
         u"Adjust(50%)"_qs},
        {"mouse up", [](TJoyButton& b) { b.Type = 2, b.MouseY = -3; }, u"Mouse: ↑(3) "_qs},
        {"shift", [](TJoyButton& b) { b.Type = 5, b.JoystickIndex = 2; },
         u"Use Joystick #3 configuration"_qs},
        {"profile switch", [](TJoyButton& b) { b.Type = 6, b.ProfileName = u"Race"_qs; },
         u"Switch Profile: \"Race\""_qs},
        {"rotation of 2", multi(1), u"A, Ctrl / B"_qs},
        {"rotation of 3", multi(2), u"A, Ctrl / B / C"_qs},
        {"rotation of 4", multi(5), u"A, Ctrl / B / C / D"_qs},
        {"press count", multi(7), u"A, Ctrl | B | C | D"_qs},
        {"short and long", multi(3), u"SHORT=A, Ctrl, LONG=B"_qs},
        {"release switch", multi(6), u"RELEASE=A, Ctrl, PRESS=B"_qs},
        {"sequence", multi(8), u"A, Ctrl -> B -> C -> D"_qs},
        {"analog level", multi(4), u"A, Ctrl >> B >> C"_qs},
        {"no switch mode", multi(0), u"Disabled"_qs},
        {"absolute mouse",
         [](TJoyButton& b) {
             // The unset AbsY shows its default 50, and 12.5 drops its trailing zeros.
             b.Type = 8, b.ClickLeft = 1, b.RangeY = -10, b.RangeX = 20, b.AbsX = 12.5f;
         },
         u"L-Click ↑(10) →(20) @ (12.5,50)"_qs},
        {"absolute mouse down and left",
         [](TJoyButton& b) { b.Type = 8, b.RangeY = 5, b.RangeX = -6, b.AbsY = 0.1f; },
         u"↓(5) ←(6) @ (50,0.100000001490116)"_qs},
        {"disabled", [](TJoyButton&) {}, u"Disabled"_qs},
        {"no output", [](TJoyButton& b) { b.Type = 3; }, u"Disabled"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TJoyButton b;
        c.fill(b);
        EXPECT_EQ(b.GetDescription(), c.description);
    }
}

TEST(EntryText, AutoRepeatTexts) {
    // Positive values show repeats per second as 1/N; negative values show the period in seconds,
    // so -0.5 is 0.5sec; 0 shows ---.
    const std::pair<float, QString> cases[] = {
        {0.0f, u"---"_qs},     {10.0f, u"1/10"_qs}, {2.5f, u"1/2.5"_qs},
        {-0.5f, u"0.5sec"_qs}, {-2.0f, u"2sec"_qs}, {0.125f, u"1/0.125"_qs},
    };
    for (const auto& [repeat, text] : cases) {
        TJoyButton b;
        b.AutoRepeat = repeat;
        EXPECT_EQ(b.GetAutoRepeatText(), text) << repeat;
    }
}

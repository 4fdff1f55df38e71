/*
 * Checks TAssignModel, the values behind the assignment dialog. Load fills the model from a
 * TJoyButtonAssignment record for one joystick of a profile and the profile names. Convert either
 * refuses with a field and a message or fills TStoreValues, which Store writes into a record.
 * Loaded and Stored perform these steps the way the dialog's OK does. Differences compares the
 * stored record with an expected copy, so each case names only the fields that should change.
 * Separate tests cover LeaveAutoRepeat, which bounds an auto-repeat edit, and ControlsOf, which
 * gives the columns and numbers each switch mode uses.
 */
#include "AssignModel.h"
#include "tests/support/AssignmentDifferences.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using TField = TAssignModel::TField;
using TRecordChange = std::function<void(TJoyButtonAssignment&)>;
using TModelChange = std::function<void(TAssignModel&)>;

// The profile list Load is given; the model's profile rows follow this order after a leading
// "Disabled".
const QStringList kProfiles = {QStringLiteral("Alpha"), QStringLiteral("Beta")};

// A model loaded with a record of joystick 0 in a profile of four joysticks.
TAssignModel Loaded(const TJoyButtonAssignment& record) {
    TAssignModel model;
    // Joystick 0 of 4, so joysticks 1 to 3 can be shift targets.
    model.Load(record, 0, 4, kProfiles);
    return model;
}

// Converts and stores as OK does, into a copy of the record the model was loaded from.
TJoyButtonAssignment Stored(const TAssignModel& model, const TJoyButtonAssignment& record) {
    TAssignModel::TStoreValues values;
    // Every case here expects the conversion to succeed; on a refusal its text is printed and the
    // store still runs.
    const auto refusal = model.Convert(values);
    EXPECT_FALSE(refusal) << (refusal ? refusal->text.toStdString() : std::string());
    // Stores into a copy of the loaded record, so fields Store leaves alone keep their loaded
    // values and show no difference.
    TJoyButtonAssignment stored = record;
    model.Store(stored, values);
    return stored;
}

// Input n gets key 0x41 + n as its first key, so a store that mixes up inputs shows as a
// difference.
TRecordChange Multi(std::int32_t mode) {
    return [mode](TJoyButtonAssignment& b) {
        b.Type = ButtonTypeMultiInput;
        b.SwitchMode = mode;
        b.Delay = 640;
        b.HoldDuration = 35;
        b.AnalogThreshold1 = 30;
        b.AnalogThreshold2 = 70;
        for (int input = 0; input < NumInputs; ++input) b.Keys[input][0] = 0x41 + input;
    };
}

struct TRoundTrip {
    const char* name;
    TRecordChange record;
    int page;
    // What a load and an unchanged store make of the record.
    TRecordChange expected;
};

// Each case loads a record, stores it without edits and expects the record back, apart from what
// its expected function normalises.
TEST(AssignModelTest, LoadThenStoreGivesTheRecordBack) {
    const TRecordChange same = [](TJoyButtonAssignment&) {};
    // Modes without a hold time show and store the hold edit's default.
    const TRecordChange defaultHold = [](TJoyButtonAssignment& b) { b.HoldDuration = 20; };
    const TRoundTrip cases[] = {
        {"keyboard with hidden keys and the strip",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeKeyboard;
             b.Keys[0][0] = 0x41;
             b.Keys[0][1] = 0x0101;
             b.Keys[3][3] = 0x7B;
             b.AutoRepeat = 12.5f;
             b.AutoRepeatDelay = 300;
             b.Toggle = 1;
             b.MouseX = 7;
             b.ClickRight = 1;
             b.Comment = QStringLiteral("jump");
         },
         TAssignModel::PageKeyboard, same},
        {"seconds per repeat",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeKeyboard;
             b.Keys[0][0] = 0x20;
             b.AutoRepeat = -2.0f;
         },
         TAssignModel::PageKeyboard, same},
        {"unassigned", same, TAssignModel::PageKeyboard, same},
        {"a kind above 8 opens on the Keyboard page", [](TJoyButtonAssignment& b) { b.Type = 12; },
         TAssignModel::PageKeyboard, [](TJoyButtonAssignment& b) { b.Type = ButtonTypeDisabled; }},
        {"rotation of two", Multi(SwitchRotate2), TAssignModel::PageKeyboard2, defaultHold},
        {"rotation of three", Multi(SwitchRotate3), TAssignModel::PageKeyboard2, defaultHold},
        {"rotation of four", Multi(SwitchRotate4), TAssignModel::PageKeyboard2, defaultHold},
        {"short and long", Multi(SwitchShortLong), TAssignModel::PageKeyboard2, same},
        {"press count", Multi(SwitchPressCount), TAssignModel::PageKeyboard2, same},
        {"on release", Multi(SwitchOnRelease), TAssignModel::PageKeyboard2, same},
        {"sequence", Multi(SwitchSequence), TAssignModel::PageKeyboard2, same},
        {"analog level", Multi(SwitchAnalogLevel), TAssignModel::PageKeyboard2, defaultHold},
        {"mode 0 is read as a rotation of two", Multi(0), TAssignModel::PageKeyboard2,
         [](TJoyButtonAssignment& b) {
             b.SwitchMode = SwitchRotate2;
             b.HoldDuration = 20;
         }},
        {"mouse",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeMouse;
             b.MouseX = -40;
             b.MouseY = 25;
             b.WheelH = 3;
             b.WheelV = -9;
             b.ClickLeft = b.Click5 = 1;
             b.Acceleration = 3.0f;
             b.SpeedAdjust = 150;
         },
         TAssignModel::PageMouse, same},
        {"acceleration is a whole factor",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeMouse;
             b.ClickMiddle = 1;
             b.Acceleration = 2.7f;
         },
         TAssignModel::PageMouse, [](TJoyButtonAssignment& b) { b.Acceleration = 2.0f; }},
        {"absolute, sprung",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeAbsoluteMouse;
             b.AbsX = 25.5f;
             b.AbsY = 75.25f;
             b.RangeY = -30;
             b.ClickRight = b.Click4 = 1;
         },
         TAssignModel::PageMouse2, same},
        {"absolute position keeps two decimals",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeAbsoluteMouse;
             b.AbsX = 12.3456f;
         },
         TAssignModel::PageMouse2, [](TJoyButtonAssignment& b) { b.AbsX = 12.35f; }},
        {"shift, delayed",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeShift;
             b.JoystickIndex = 3;
             b.Delay = 700;
         },
         TAssignModel::PageSpecial, same},
        {"profile switch takes the name as the list has it",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeProfileSwitch;
             b.ProfileName = QStringLiteral("beta");
         },
         TAssignModel::PageSpecial,
         [](TJoyButtonAssignment& b) { b.ProfileName = QStringLiteral("Beta"); }},
        {"a shift beyond the profile's joysticks stores none",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeShift;
             b.JoystickIndex = 9;
         },
         TAssignModel::PageSpecial, [](TJoyButtonAssignment& b) { b.Type = ButtonTypeDisabled; }},
        {"a profile the list lacks stores no switch",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeProfileSwitch;
             b.ProfileName = QStringLiteral("Gone");
             b.Delay = 2000;
         },
         TAssignModel::PageSpecial, [](TJoyButtonAssignment& b) { b.Type = ButtonTypeDisabled; }},
    };
    for (const TRoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        TJoyButtonAssignment record;
        c.record(record);
        const TAssignModel model = Loaded(record);
        // The page the dialog opens on is derived from the record's Type.
        EXPECT_EQ(model.PageType, c.page);
        TJoyButtonAssignment expected = record;
        c.expected(expected);
        // An empty list of differences means the stored record matches field for field.
        EXPECT_EQ(Differences(Stored(model, record), expected), QStringList());
    }
}

// The key buffer holds four keys per input, so Keys[2][1] sits at index 2 × 4 + 1 = 9.
TEST(AssignModelTest, LoadShowsWhatTheRecordHolds) {
    TJoyButtonAssignment record;
    record.Type = ButtonTypeMultiInput;
    record.Keys[0][0] = 0x41;
    record.Keys[2][1] = 0x42;
    TAssignModel model = Loaded(record);
    EXPECT_TRUE(model.MultiKeysShown());
    EXPECT_EQ(model.KeyBuffer[0], 0x41);
    EXPECT_EQ(model.KeyBuffer[9], 0x42);

    record.Type = ButtonTypeNoOutput;
    // A no-output record opens on no page.
    EXPECT_EQ(Loaded(record).PageType, TAssignModel::NoPage);

    // Only the joysticks after the edited one are offered.
    model.Load(TJoyButtonAssignment{}, 2, 4, kProfiles);
    EXPECT_EQ(model.ShiftRows, QStringList({"Disabled", "Joystick 4"}));
    EXPECT_EQ(model.ProfileRows, QStringList({"Disabled", "Alpha", "Beta"}));
    model.Load(TJoyButtonAssignment{}, 3, 4, kProfiles);
    EXPECT_EQ(model.ShiftRows, QStringList({"Disabled"}));

    // Texts a load does not set keep what they showed before.
    record = {};
    record.Type = ButtonTypeMultiInput;
    record.SwitchMode = SwitchPressCount;
    record.Delay = 333;
    model = Loaded(record);
    // In press-count mode the record's Delay shows in the repeat-switch text.
    EXPECT_EQ(model.KeyRepeatSwitch, "333");
    record.SwitchMode = SwitchOnRelease;
    model.KeySwitchDelay = QStringLiteral("999");
    // On this reload in on-release mode, KeyRepeatSwitch and KeySwitchDelay keep their earlier
    // texts, while the thresholds show 50 and 95.
    model.Load(record, 0, 4, kProfiles);
    EXPECT_EQ(model.KeyRepeatSwitch, "333");
    EXPECT_EQ(model.KeySwitchDelay, "999");
    EXPECT_EQ(model.Threshold1, "50");
    EXPECT_EQ(model.Threshold2, "95");
}

// An empty record or expected function means the record starts as default or is expected to come
// back unchanged.
struct TStoreCase {
    const char* name;
    TRecordChange record;
    TModelChange change;
    TRecordChange expected;
};

// Each case edits a loaded model as the dialog would, stores it and checks that only the listed
// fields change.
TEST(AssignModelTest, PagesStoreTheirKindAsTheirChoicesSay) {
    const auto page = [](int p) { return [p](TAssignModel& m) { m.PageType = p; }; };
    const TStoreCase cases[] = {
        {"a key only in the second edit leaves the input unassigned",
         {},
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageKeyboard;
             m.KeyBuffer[1] = 0x41;
         },
         [](TJoyButtonAssignment& b) { b.Keys[0][1] = 0x41; }},
        {"Keyboard 2 always stores kind 7",
         {},
         page(TAssignModel::PageKeyboard2),
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeMultiInput;
             b.SwitchMode = SwitchRotate2;
         }},
        {"Mouse 2 always stores kind 8",
         {},
         page(TAssignModel::PageMouse2),
         [](TJoyButtonAssignment& b) { b.Type = ButtonTypeAbsoluteMouse; }},
        {"a neutral Mouse page stores nothing, acceleration or not",
         {},
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageMouse;
             m.AccelerationFactor = 20;
         },
         {}},
        {"a speed other than 100% is a mouse assignment",
         {},
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageMouse;
             m.AnalogFactor = 150;
         },
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeMouse;
             b.SpeedAdjust = 150;
         }},
        {"a shift wins over a profile",
         {},
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageSpecial;
             // With a shift row and a profile row both set, the shift is stored and the profile is
             // ignored.
             m.ShiftRow = 2;
             m.ProfileRow = 1;
         },
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeShift;
             b.JoystickIndex = 2;
         }},
        {"a profile switch delayed",
         {},
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageSpecial;
             // Rows are "Disabled", "Alpha", "Beta", so row 2 stores the name "Beta".
             m.ProfileRow = 2;
             m.ProfileDelayed = true;
             m.ProfileDelay = QStringLiteral("1500");
         },
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeProfileSwitch;
             b.ProfileName = QStringLiteral("Beta");
             b.Delay = 1500;
         }},
        {"the Special page keeps the strip's fields",
         [](TJoyButtonAssignment& b) {
             b.AutoRepeat = 5.0f;
             b.Toggle = 1;
         },
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageSpecial;
             m.AutoRepeat = false;
             m.Toggle = false;
         },
         {}},
        {"a rotation takes the strip, its delay truncated",
         {},
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageKeyboard2;
             m.SwitchMode = SwitchRotate3;
             m.AutoRepeat = m.AutoDelayed = m.Toggle = true;
             m.AutoRepeatValue = 4.0f;
             // The text "250.9" is stored as the integer 250: the fraction is cut off, not
             // rounded.
             m.AutoRepeatDelay = QStringLiteral("250.9");
         },
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeMultiInput;
             b.SwitchMode = SwitchRotate3;
             b.AutoRepeat = 4.0f;
             b.AutoRepeatDelay = 250;
             b.Toggle = 1;
         }},
        {"other modes leave the strip and the fields they do not name",
         [](TJoyButtonAssignment& b) {
             b.Toggle = 1;
             b.Delay = 77;
         },
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageKeyboard2;
             m.SwitchMode = SwitchSequence;
             m.Toggle = false;
             m.HoldDuration = QStringLiteral("45");
         },
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeMultiInput;
             b.SwitchMode = SwitchSequence;
             b.HoldDuration = 45;
         }},
        {"kind 8 takes the Mouse 2 clicks, other kinds the Mouse page's",
         {},
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageMouse2;
             m.Clicks[0] = true;
             m.AbsClicks[2] = true;
         },
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeAbsoluteMouse;
             b.ClickRight = 1;
         }},
        {"the target mode stores no range",
         {},
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageMouse2;
             m.RangeX = 40;
         },
         [](TJoyButtonAssignment& b) { b.Type = ButtonTypeAbsoluteMouse; }},
        {"line breaks in the comment become blanks",
         {},
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageDisabled;
             m.Comment = QStringLiteral("a\r\nb\u2028c");
         },
         [](TJoyButtonAssignment& b) { b.Comment = QStringLiteral("a  b c"); }},
        {"Clear empties every key and the comment",
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeKeyboard;
             b.Keys[0][0] = 0x41;
             b.Keys[3][3] = 0x42;
             b.Comment = QStringLiteral("x");
         },
         [](TAssignModel& m) { m.Clear(); },
         [](TJoyButtonAssignment& b) {
             b.Type = ButtonTypeDisabled;
             b.Keys[0][0] = b.Keys[3][3] = 0;
             b.Comment.clear();
         }},
    };
    // Guarded calls: a default-constructed std::function would throw if called.
    for (const TStoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        TJoyButtonAssignment record;
        if (c.record) c.record(record);
        TAssignModel model = Loaded(record);
        c.change(model);
        TJoyButtonAssignment expected = record;
        if (c.expected) c.expected(expected);
        EXPECT_EQ(Differences(Stored(model, record), expected), QStringList());
    }
}

// An empty field means Convert must succeed; otherwise the refusal must name that field and carry
// that message.
struct TRefusalCase {
    const char* name;
    TModelChange change;
    std::optional<TField> field;
    QString message;
};

// The messages start with the text as typed: an empty hold text gives " is not a valid number".
TEST(AssignModelTest, OkRefusesTextsThatDoNotConvertAndChangesNothing) {
    const QString centre = QStringLiteral("Please enter a number between 0.0 and 100.0");
    const auto keyboard2 = [](std::int32_t mode, TModelChange then) {
        return [mode, then](TAssignModel& m) {
            m.PageType = TAssignModel::PageKeyboard2;
            m.SwitchMode = mode;
            then(m);
        };
    };
    const TRefusalCase cases[] = {
        {"an empty hold edit",
         keyboard2(SwitchRotate2, [](TAssignModel& m) { m.HoldDuration.clear(); }),
         TField::HoldDuration, " is not a valid number"},
        {"the short-long delay",
         keyboard2(SwitchShortLong, [](TAssignModel& m) { m.KeySwitchDelay = "5x"; }),
         TField::KeySwitchDelay, "5x is not a valid number"},
        {"a delay the mode does not use",
         keyboard2(SwitchRotate2, [](TAssignModel& m) { m.KeySwitchDelay = "5x"; }),
         {},
         {}},
        {"an analog threshold",
         keyboard2(SwitchAnalogLevel, [](TAssignModel& m) { m.Threshold2 = "9999999999"; }),
         TField::Threshold2, "9999999999 is not a valid number"},
        {"a centre above 100",
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageMouse2;
             m.CenterY = "100.5";
         },
         TField::CenterY, centre},
        {"a shift delay only when delayed",
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageSpecial;
             m.ShiftRow = 1;
             m.ShiftDelay = "soon";
         },
         {},
         {}},
        {"a delayed shift",
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageSpecial;
             m.ShiftRow = 1;
             m.ShiftDelayed = true;
             m.ShiftDelay = "soon";
         },
         TField::ShiftDelay, "soon is not a valid number"},
        {"a profile name the profile's line cannot hold",
         [](TAssignModel& m) {
             // The appended row is index 3, after "Disabled", "Alpha" and "Beta"; a name
             // containing "##" is refused.
             m.PageType = TAssignModel::PageSpecial;
             m.ProfileRows << QStringLiteral("odd##name");
             m.ProfileRow = 3;
         },
         TField::SwitchProfile, "odd##name is an invalid name."},
        {"a repeat text that does not convert",
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageMouse;
             m.AutoRepeat = true;
             m.AutoRepeatPeriod = "1,5,";
         },
         TField::AutoRepeatPeriod, "1,5, is not a valid number"},
        {"a repeat delay beyond 32 bits",
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageKeyboard;
             m.AutoRepeat = m.AutoDelayed = true;
             m.AutoRepeatDelay = "3e9";
         },
         TField::AutoRepeatDelay, "3e9 is not a valid number"},
        {"repeat texts off the strip's pages",
         [](TAssignModel& m) {
             m.PageType = TAssignModel::PageSpecial;
             m.AutoRepeat = m.AutoDelayed = true;
             m.AutoRepeatDelay = "x";
         },
         {},
         {}},
    };
    for (const TRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAssignModel model = Loaded({});
        c.change(model);
        TAssignModel::TStoreValues values;
        const auto refusal = model.Convert(values);
        // ASSERT, so a mismatch ends the case before *c.field is read on an empty optional.
        ASSERT_EQ(refusal.has_value(), c.field.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->field, *c.field);
        EXPECT_EQ(refusal->text, c.message);
    }
}

// The fields give the edit left, the two texts before leaving, whether a refusal is expected, and
// the value, texts and checkbox after.
struct TLeaveCase {
    const char* name;
    bool perSecond;
    QString perSec;
    QString period;
    bool refused;
    float value;
    QString perSecAfter;
    QString periodAfter;
    bool checked;
};

// A positive AutoRepeatValue is repeats per second and a negative one is seconds per repeat:
// leaving the period edit with 0.01 raises it to 0.033 and stores -0.033.
TEST(AssignModelTest, LeavingAnAutoRepeatEditBoundsTheValue) {
    const TLeaveCase cases[] = {
        {"above 30 per second", true, "45", "5", false, 30.0f, "30", "", true},
        {"a fraction per second", true, "2.50", "", false, 2.5f, "2.5", "", true},
        {"below 0.033 seconds", false, "", "0.01", false, -0.033f, "", "0.033", true},
        {"both empty turns it off", false, "", "", false, 0.0f, "", "", false},
        {"one empty beside a value changes nothing", true, "", "5", false, 7.0f, "", "5", true},
        {"no number", true, "ten", "", true, 7.0f, "ten", "", true},
    };
    for (const TLeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAssignModel model;
        model.AutoRepeat = true;
        model.AutoRepeatValue = 7.0f;
        model.AutoRepeatPerSec = c.perSec;
        model.AutoRepeatPeriod = c.period;
        // Leaving the per-second edit with 45 clamps it to 30 and clears the period text.
        EXPECT_EQ(model.LeaveAutoRepeat(c.perSecond).has_value(), c.refused);
        EXPECT_FLOAT_EQ(model.AutoRepeatValue, c.value);
        EXPECT_EQ(model.AutoRepeatPerSec, c.perSecAfter);
        EXPECT_EQ(model.AutoRepeatPeriod, c.periodAfter);
        // With both texts empty, auto-repeat is switched off and the value becomes 0.
        EXPECT_EQ(model.AutoRepeat, c.checked);
    }
}

}  // namespace

namespace {

TEST(AssignModelTest, EachModeEnablesTheColumnsAndNumbersItUses) {
    struct TCase {
        std::int32_t mode;
        TAssignModel::TModeControls used;  // column3, column4, hold, repeat, delay, thresholds
    };
    const TCase cases[] = {
        {SwitchRotate2, {false, false, false, false, false, false}},
        {SwitchRotate3, {true, false, false, false, false, false}},
        {SwitchRotate4, {true, true, false, false, false, false}},
        {SwitchPressCount, {true, true, true, true, false, false}},
        {SwitchShortLong, {false, false, true, false, true, false}},
        {SwitchSequence, {true, true, true, false, false, false}},
        {SwitchOnRelease, {false, false, true, false, false, false}},
        {SwitchAnalogLevel, {true, false, false, false, false, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // ControlsOf is static and depends only on the mode, so it can be checked without a loaded
        // model.
        const TAssignModel::TModeControls used = TAssignModel::ControlsOf(c.mode);
        EXPECT_EQ(used.column3, c.used.column3);
        EXPECT_EQ(used.column4, c.used.column4);
        EXPECT_EQ(used.hold, c.used.hold);
        EXPECT_EQ(used.repeatSwitch, c.used.repeatSwitch);
        EXPECT_EQ(used.switchDelay, c.used.switchDelay);
        EXPECT_EQ(used.thresholds, c.used.thresholds);
    }
}

}  // namespace

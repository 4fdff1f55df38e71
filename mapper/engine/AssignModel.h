#pragma once
// What the assignment dialog shows of one button record, without its widgets: every page's
// choices and texts, loaded from a record and turned back into one. The dialog is a view over
// it; it keeps its state between uses, as the dialog's controls do, so texts that a load does
// not set keep what they showed the last time.

#include "Joybutton.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class TAssignModel {
public:
    // The page codes, in tab order; a record of kind 3 opens with NoPage.
    enum TPage { PageDisabled, PageKeyboard, PageKeyboard2, PageMouse, PageMouse2, PageSpecial };
    static constexpr int NoPage = 99;
    static constexpr int NumKeys = NumInputs * KeysPerInput;
    static constexpr int NumClicks = 5;

    // The edits whose text OK converts; a refusal names the one to put right.
    enum class TField {
        HoldDuration,
        KeySwitchDelay,
        KeyRepeatSwitch,
        Threshold1,
        Threshold2,
        CenterX,
        CenterY,
        ShiftDelay,
        ProfileDelay,
        SwitchProfile,
        AutoRepeatPerSec,
        AutoRepeatPeriod,
        AutoRepeatDelay,
    };
    struct TRefusal {
        TField field;
        QString caption;
        QString text;
    };
    // Every number OK stores, converted before anything changes.
    struct TStoreValues {
        std::int32_t hold = 0;
        std::int32_t switchDelay = 0;
        std::int32_t repeatSwitch = 0;
        std::int32_t threshold1 = 0;
        std::int32_t threshold2 = 0;
        float absX = 0.0f;
        float absY = 0.0f;
        std::int32_t shiftDelay = 0;
        std::int32_t profileDelay = 0;
        std::int32_t autoRepeatDelay = 0;
    };

    // Loads the record of a button of joystick editJoystick (0-based) in a profile of
    // numberOfJoysticks joysticks; profileNames are the names the profile list offers.
    void Load(const TJoyButtonAssignment& button, int editJoystick, int numberOfJoysticks,
              const QStringList& profileNames);
    // Resets the choices the Clear button resets; the shown page stays.
    void Clear();
    // The auto-repeat and toggle strip applies to the shown page and mode.
    bool StripApplies() const;
    // Converts every text OK will store, or names the first that does not convert.
    std::optional<TRefusal> Convert(TStoreValues& values) const;
    // Writes the shown page and its choices into the record.
    void Store(TJoyButtonAssignment& button, const TStoreValues& values) const;
    // Leaving an auto-repeat edit: bounds and tidies what was typed, or refuses it.
    std::optional<TRefusal> LeaveAutoRepeat(bool perSecond);

    // The Keyboard 2 controls a mode uses: its third and fourth key columns and its numbers.
    struct TModeControls {
        bool column3 = false;
        bool column4 = false;
        bool hold = false;
        bool repeatSwitch = false;
        bool switchDelay = false;
        bool thresholds = false;
    };
    static TModeControls ControlsOf(std::int32_t mode);

    // The check made when the edit of a field is left: the hold edit has none, the
    // auto-repeat edits are also tidied by LeaveAutoRepeat.
    enum class TCheck { None, Integer, AutoRepeat, Centre };
    static TCheck CheckOf(TField field);
    // Whether typed characters other than digits are refused: every number edit but the
    // auto-repeat and centre ones, the hold edit included.
    static bool TakesDigitsOnly(TField field);
    // Why the text of that field's edit is refused, if it is.
    static std::optional<TRefusal> Check(TField field, const QString& text);
    // The key edits of the Keyboard 2 page show their keys, those of the Keyboard page do not.
    bool MultiKeysShown() const { return MultiShown; }

    std::int32_t EditJoystick = 0;
    std::int32_t PageType = PageKeyboard;
    std::array<std::int32_t, NumKeys> KeyBuffer{};

    // The shared strip.
    bool AutoRepeat = false;
    float AutoRepeatValue = 0.0f;
    QString AutoRepeatPerSec = QStringLiteral("10");
    QString AutoRepeatPeriod = QStringLiteral("5");
    bool AutoDelayed = false;
    QString AutoRepeatDelay = QStringLiteral("500");
    bool Toggle = false;

    // Keyboard 2: the chosen mode radio, as the mode it stands for, and its numbers.
    std::int32_t SwitchMode = SwitchRotate2;
    QString KeySwitchDelay = QStringLiteral("500");
    QString KeyRepeatSwitch = QStringLiteral("500");
    QString Threshold1 = QStringLiteral("50");
    QString Threshold2 = QStringLiteral("90");
    QString HoldDuration = QStringLiteral("20");

    // Mouse: bar positions, the click boxes left, middle, right, 4, 5.
    int MouseH = 0;
    int MouseV = 0;
    int WheelH = 0;
    int WheelV = 0;
    int AccelerationFactor = 10;
    int AnalogFactor = 100;
    std::array<bool, NumClicks> Clicks{};

    // Mouse 2.
    QString CenterX = QStringLiteral("50.0");
    QString CenterY = QStringLiteral("50.0");
    bool Spring = false;
    int RangeX = 0;
    int RangeY = 0;
    std::array<bool, NumClicks> AbsClicks{};

    // Special: the lists' rows ("Disabled" first) and the chosen row, -1 for none.
    QStringList ShiftRows;
    int ShiftRow = 0;
    bool ShiftDelayed = false;
    QString ShiftDelay = QStringLiteral("700");
    QStringList ProfileRows;
    int ProfileRow = 0;
    bool ProfileDelayed = false;
    QString ProfileDelay = QStringLiteral("2000");

    QString Comment;

private:
    void LoadPage(const TJoyButtonAssignment& button);
    void LoadAutoRepeat(const TJoyButtonAssignment& button);
    void LoadKeyboard2(const TJoyButtonAssignment& button);
    void LoadMouse(const TJoyButtonAssignment& button);
    void LoadShift(const TJoyButtonAssignment& button, int numberOfJoysticks);
    void LoadProfileSwitch(const TJoyButtonAssignment& button, const QStringList& profileNames);
    std::optional<TRefusal> ConvertStrip(TStoreValues& values) const;
    void StoreKeyboard2(TJoyButtonAssignment& button, const TStoreValues& values) const;

    bool MultiShown = false;
};

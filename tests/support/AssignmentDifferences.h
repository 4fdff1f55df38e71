/*
 * Compares two button records field by field and collects the name of each field that is not
 * equal, for a test to print. The check helper appends a name only on a mismatch. The result
 * therefore lists the differing fields in the order they are checked, and is empty when every
 * checked field matches. PrintTo lets gtest show such a list as one braced, comma-separated line
 * rather than as raw bytes.
 */
#pragma once
// The names of the persisted fields in which two button records differ, so that a failure
// says which field a store changed.

#include "Joybutton.h"

#include <QStringList>

#include <cstring>
#include <ostream>

// A field that is not checked below is never compared, so a difference in it leaves the list
// empty. For example, records that differ only in MouseX and Comment give {MouseX, Comment}.
inline QStringList Differences(const TJoyButtonAssignment& a, const TJoyButtonAssignment& b) {
    QStringList names;
    const auto check = [&](const char* name, bool same) {
        if (!same) names << QString::fromLatin1(name);
    };
    check("Type", a.Type == b.Type);
    check("Toggle", a.Toggle == b.Toggle);
    check("AutoRepeat", a.AutoRepeat == b.AutoRepeat);
    check("AutoRepeatDelay", a.AutoRepeatDelay == b.AutoRepeatDelay);
    // Keys is compared byte for byte over its full size with memcmp, not with ==.
    check("Keys", std::memcmp(a.Keys, b.Keys, sizeof a.Keys) == 0);
    check("SwitchMode", a.SwitchMode == b.SwitchMode);
    check("Delay", a.Delay == b.Delay);
    check("HoldDuration", a.HoldDuration == b.HoldDuration);
    check("AnalogThreshold1", a.AnalogThreshold1 == b.AnalogThreshold1);
    check("AnalogThreshold2", a.AnalogThreshold2 == b.AnalogThreshold2);
    check("MouseX", a.MouseX == b.MouseX);
    check("MouseY", a.MouseY == b.MouseY);
    check("WheelH", a.WheelH == b.WheelH);
    check("WheelV", a.WheelV == b.WheelV);
    check("ClickLeft", a.ClickLeft == b.ClickLeft);
    check("ClickMiddle", a.ClickMiddle == b.ClickMiddle);
    check("ClickRight", a.ClickRight == b.ClickRight);
    check("Click4", a.Click4 == b.Click4);
    check("Click5", a.Click5 == b.Click5);
    check("Acceleration", a.Acceleration == b.Acceleration);
    check("SpeedAdjust", a.SpeedAdjust == b.SpeedAdjust);
    check("AbsX", a.AbsX == b.AbsX);
    check("AbsY", a.AbsY == b.AbsY);
    check("RangeX", a.RangeX == b.RangeX);
    check("RangeY", a.RangeY == b.RangeY);
    check("JoystickIndex", a.JoystickIndex == b.JoystickIndex);
    check("ProfileName", a.ProfileName == b.ProfileName);
    check("Comment", a.Comment == b.Comment);
    return names;
}

// Field names read as text in failures.
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

/*
 * Turns a profile's display options into the rows of the button list. ButtonListRows builds runs
 * of evenly spaced slots in top-to-bottom order, and ButtonListSlots expands those runs into one
 * slot number per row.
 */
#include "ButtonRows.h"

#include <algorithm>

#include "ConfigFile.h"
#include "Joybutton.h"

std::vector<TButtonRows> ButtonListRows(int displayMode, bool useDiagonalInput, bool usePOV8Way,
                                        int numberOfButtons) {
    const bool twoSticks = displayMode == 2 || displayMode == 3;
    const bool allAxes = displayMode == 3;
    const int hatCount = usePOV8Way ? 8 : 4;
    // A four-way hat shows up, right, down and left: every second of its eight slots.
    const int hatStep = usePOV8Way ? 1 : 2;
    constexpr int kHatSlots = 8;

    std::vector<TButtonRows> rows{{4, SlotStick1Left, 1}};
    if (useDiagonalInput) rows.push_back({4, SlotStick1UpRight, 1});
    if (twoSticks) rows.push_back({4, SlotStick2Left, 1});
    if (twoSticks && useDiagonalInput) rows.push_back({4, SlotStick2UpRight, 1});
    if (allAxes) rows.push_back({8, SlotAxis5Negative, 1});
    if (displayMode != 0) rows.push_back({hatCount, SlotHat1Up, hatStep});
    if (allAxes) {
        for (int hat = 1; hat < 4; ++hat) {
            // Each hat owns eight consecutive slots, so hat k starts at SlotHat1Up + 8k. With
            // four-way hats (step 2), the second hat shows SlotHat1Up + 8, +10, +12 and +14.
            rows.push_back({hatCount, SlotHat1Up + hat * kHatSlots, hatStep});
        }
    }
    // A count of zero or less still gives one button row, and a larger count is cut to
    // MaxNumberOfButtons.
    rows.push_back({std::clamp(numberOfButtons, 1, MaxNumberOfButtons), SlotButton1, 1});
    return rows;
}

std::vector<int> ButtonListSlots(int displayMode, bool useDiagonalInput, bool usePOV8Way,
                                 int numberOfButtons) {
    std::vector<int> slotList;
    for (const TButtonRows& run :
         ButtonListRows(displayMode, useDiagonalInput, usePOV8Way, numberOfButtons)) {
        // A run {4, s, 2} gives the slots s, s+2, s+4 and s+6.
        for (int i = 0; i < run.Count; ++i) slotList.push_back(run.FirstSlot + i * run.Step);
    }
    return slotList;
}

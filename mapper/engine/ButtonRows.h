#pragma once
// Which inputs of a joystick the button list shows, and in which order, for a profile's display
// options. Display modes: 0 one stick, 1 a stick and a hat, 2 two sticks and a hat, 3 every axis
// and four hats; any other mode shows what 1 shows.

#include <vector>

// Count rows for the slots FirstSlot, FirstSlot + Step, FirstSlot + 2 x Step, ...
struct TButtonRows {
    int Count = 0;
    int FirstSlot = 0;
    int Step = 1;

    bool operator==(const TButtonRows&) const = default;
};

// The runs of rows top to bottom; numberOfButtons is brought into 1..32 first.
std::vector<TButtonRows> ButtonListRows(int displayMode, bool useDiagonalInput, bool usePOV8Way,
                                        int numberOfButtons);
// The same rows as one slot per row.
std::vector<int> ButtonListSlots(int displayMode, bool useDiagonalInput, bool usePOV8Way,
                                 int numberOfButtons);

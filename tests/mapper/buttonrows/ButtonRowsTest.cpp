/*
 * Checks ButtonListSlots, which turns a display mode, the diagonal and eight-way hat flags and a
 * button count into the ordered list of input slots that the button list shows as rows. Each case
 * carries its expected list built with Join and Range, and whole vectors are compared, so both
 * membership and order must match.
 */
#include "ButtonRows.h"
#include "tests/mapper/SlotLists.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows top to bottom, exactly as listed: the order is what the user sees, so it is compared
// as it comes.
TEST(ButtonListRows, EachDisplayModeShowsItsInputsInOrder) {
    // Fields are name, mode, diagonal, eightWay, buttons and the expected slots. Slots 0 to 3
    // always come first, each stick's four diagonals (48 to 55) follow that stick, hats use 16 to
    // 47, and buttons start at 56. A 4-way hat takes every second of its eight slots, as Range(16,
    // 4, 2) gives 16, 18, 20, 22. The button count is held to 1..32, so 40 gives Range(56, 32) and
    // 0 or -5 give only {56}. A mode outside 0..3 lays out as mode 1, and mode 0 shows no hat even
    // with eightWay set.
    const TButtonRowsCase cases[] = {
        {"one stick", 0, false, false, 2, Join({Range(0, 4), Range(56, 2)})},
        {"one stick ignores the hat setting", 0, false, true, 1, Join({Range(0, 4), {56}})},
        {"one stick, diagonals", 0, true, false, 1, Join({Range(0, 4), Range(48, 4), {56}})},
        {"stick and 4-way hat", 1, false, false, 1, Join({Range(0, 4), {16, 18, 20, 22}, {56}})},
        {"stick and 8-way hat", 1, false, true, 3, Join({Range(0, 4), Range(16, 8), Range(56, 3)})},
        {"stick with diagonals and hat", 1, true, false, 1,
         Join({Range(0, 4), Range(48, 4), {16, 18, 20, 22}, {56}})},
        {"two sticks", 2, false, false, 1, Join({Range(0, 4), Range(4, 4), Range(16, 4, 2), {56}})},
        {"two sticks, diagonals after each stick", 2, true, false, 1,
         Join({Range(0, 4), Range(48, 4), Range(4, 4), Range(52, 4), Range(16, 4, 2), {56}})},
        {"all axes, 4-way hats", 3, false, false, 1,
         Join({Range(0, 4),
               Range(4, 4),
               Range(8, 8),
               Range(16, 4, 2),
               Range(24, 4, 2),
               Range(32, 4, 2),
               Range(40, 4, 2),
               {56}})},
        {"everything: 88 rows, diagonals before the axes and hats", 3, true, true, 32,
         Join({Range(0, 4), Range(48, 4), Range(4, 4), Range(52, 4), Range(8, 8), Range(16, 32),
               Range(56, 32)})},
        {"unknown mode shows as 1", 7, false, true, 1, Join({Range(0, 4), Range(16, 8), {56}})},
        {"negative mode shows as 1", -1, false, false, 1,
         Join({Range(0, 4), Range(16, 4, 2), {56}})},
        {"too many buttons", 0, false, false, 40, Join({Range(0, 4), Range(56, 32)})},
        {"no buttons shows one", 0, false, false, 0, Join({Range(0, 4), {56}})},
        {"negative buttons shows one", 0, false, false, -5, Join({Range(0, 4), {56}})},
    };
    for (const auto& c : cases) {
        // One test covers every case, so the trace names the case that fails.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ButtonListSlots(c.mode, c.diagonal, c.eightWay, c.buttons), c.slotList);
    }
}

}  // namespace

#include "Utils/Utils.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct NameCase {
    int slot;
    const char* name;
};

TEST(Utils, ButtonNamesFollowTheSlotOrder) {
    const NameCase cases[] = {
        {0, "Stick1: ←"},  {7, "Stick2: ↓"}, {8, "Axis5(<0)"},  {15, "Slider2(>0)"},
        {16, "POV: ↑"},    {17, "POV: ↗"},   {23, "POV: ↖"},    {24, "POV2: ↑"},
        {34, "POV3: →"},   {47, "POV4: ↖"},  {48, "Stick1: ↗"}, {51, "Stick1: ↘"},
        {55, "Stick2: ↘"}, {56, "Button 1"}, {87, "Button 32"}, {-1, ""},
        {88, ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(GetButtonName(c.slot), QString::fromUtf8(c.name)) << "slot " << c.slot;
    }
}

struct KeyCase {
    std::int32_t code;
    const char* name;
};

// On a US layout the system's characters and the built-in table agree, so these hold with and
// without a display.
TEST(Utils, KeyNamesByCategory) {
    const KeyCase cases[] = {
        {0x00, "Disabled"},
        {0x41, "A"},
        {0x5A, "Z"},
        {0x31, "1"},
        {0x70, "F1"},
        {0x87, "F24"},
        {0x0D, "Enter"},
        {0x20, "Space"},
        {0x25, "←"},
        {0x1C, "前候補"},
        {0x5B, "L-Win"},
        {0x61, "Numpad 1"},
        {0x6A, "Numpad *"},
        {0xA0, "L-Shift"},
        {0xBA, ";"},
        {0xE2, "_"},
        {0x07, "0x07"},
        {0xFF, "0xFF"},
        {0x0100, "IME ON/OFF"},
        {0x0101, "Numpad Enter"},
        {0x0201, "L-Click"},
        {0x0203, "R-Click"},
        {0x0200, ""},
        {0x0300, "???"},
        {0x0400, "Mouse:↑(0)"},
        {0x0503, "Mouse:→(3)"},
        {0x07FF, "Mouse:←(255)"},
        {0x0800, "???"},
        {0xFF00, "???"},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(GetKeyName(c.code), QString::fromUtf8(c.name)) << std::hex << "code 0x" << c.code;
    }
}

struct HexCase {
    const char* text;
    std::array<std::int32_t, 4> codes;
};

TEST(Utils, ParseHexKeysReadsTokensAndKeepsTheRest) {
    constexpr std::int32_t k = 7;  // what the codes held before
    const HexCase cases[] = {
        {"41:42", {0x41, 0x42, k, k}},
        {"04,5:10", {4, 0x10, k, k}},      // reading stops at the comma
        {"::41::A2", {0x41, 0xA2, k, k}},  // empty tokens are skipped
        {"zz:41", {k, 0x41, k, k}},        // no number: the code keeps its value
        {"1:2:3:4:5", {1, 2, 3, 4}},       // at most as many as asked for
        {"0x1F: 2a", {0x1F, 0x2A, k, k}},
        {"-1", {-1, k, k, k}},
        {"123456789", {0x23456789, k, k, k}},   // the low 32 bits of a longer number
        {"FFFFFFFFFFFFFFFFFF", {-1, k, k, k}},  // too large reads as all ones
        {"", {k, k, k, k}},
    };
    for (const HexCase& c : cases) {
        std::array<std::int32_t, 4> codes = {k, k, k, k};
        ParseHexKeys(QString::fromLatin1(c.text), codes);
        EXPECT_EQ(codes, c.codes) << c.text;
    }
}

TEST(Utils, FloatToShortTextDropsTrailingZeros) {
    const std::vector<std::pair<double, const char*>> cases = {
        {2.5, "2.5"}, {10, "10"}, {100, "100"},     {0.125, "0.125"}, {0.0004, "0"},
        {0, "0"},     {30, "30"}, {0.033, "0.033"}, {-2.5, "-2.5"},   {1000.05, "1000.05"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FloatToShortText(value), QString::fromLatin1(text)) << value;
    }
}

}  // namespace

/*
 * Tests the key tables that map between virtual-key codes, scan codes, evdev codes and Qt keys.
 * Lookups by each of these codes are checked both ways, with nullptr as the result for an unknown
 * code. A scan code on its own is ambiguous, so byScanCode takes an extended flag and byQtKey
 * takes a keypad flag to choose between keys that share it. virtualKeyToChar returns 0 for a key
 * that produces no character.
 */
#include "platform/keys/Keys.h"

#include <Qt>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <set>

using namespace platform::keys;

TEST(Keys, EveryVirtualKeyAppearsOnce) {
    std::set<int> seen;
    // insert returns false for its second element when a code repeats, which flags any virtual key
    // that appears twice in the table.
    for (const KeyInfo& k : allKeys()) EXPECT_TRUE(seen.insert(k.vk).second) << int(k.vk);
}

TEST(Keys, LooksUpEachDirection) {
    ASSERT_NE(byVirtualKey(0x25), nullptr);
    EXPECT_EQ(byVirtualKey(0x25)->evdev, KEY_LEFT);
    // With the extended prefix dropped, this scan code equals numpad 4's, so byScanCode below
    // needs the extended flag to tell the two keys apart.
    EXPECT_EQ(virtualKeyToScanCode(0x25), 0x4B);  // extended prefix dropped
    EXPECT_EQ(virtualKeyToScanCode(0x41), 0x1E);
    EXPECT_EQ(virtualKeyToScanCode(0xFF), 0);
    EXPECT_EQ(byScanCode(0x1C, false)->evdev, KEY_ENTER);
    EXPECT_EQ(byScanCode(0x4B, true)->vk, 0x25);
    EXPECT_EQ(byScanCode(0x4B, false)->vk, 0x64);  // numpad 4
    EXPECT_EQ(byScanCode(0x36, true)->vk, 0xA1);   // right Shift has no extended code
    EXPECT_EQ(byScanCode(0x00, false), nullptr);
    // Left and right modifiers stay apart from physical keys.
    EXPECT_EQ(byEvdev(KEY_LEFTSHIFT)->vk, 0xA0);
    EXPECT_EQ(byEvdev(KEY_RIGHTCTRL)->vk, 0xA3);
    EXPECT_EQ(byEvdev(KEY_KP5)->vk, 0x65);
    EXPECT_EQ(byEvdev(0), nullptr);
}

TEST(Keys, MapsQtKeysWithTheKeypadModifier) {
    // The keypad flag picks the numpad virtual key for digits, navigation keys and the minus key.
    // Enter maps to the same virtual key either way.
    EXPECT_EQ(byQtKey(Qt::Key_1, false)->vk, 0x31);
    EXPECT_EQ(byQtKey(Qt::Key_1, true)->vk, 0x61);
    EXPECT_EQ(byQtKey(Qt::Key_Enter, true)->vk, 0x0D);
    EXPECT_EQ(byQtKey(Qt::Key_Home, true)->vk, 0x67);  // NumLock off
    EXPECT_EQ(byQtKey(Qt::Key_Home, false)->vk, 0x24);
    EXPECT_EQ(byQtKey(Qt::Key_Minus, true)->vk, 0x6D);
    EXPECT_EQ(byQtKey(Qt::Key_F24, false)->vk, 0x87);
    EXPECT_EQ(byQtKey(Qt::Key_unknown, false), nullptr);
}

TEST(Keys, GivesUsLayoutCharacters) {
    EXPECT_EQ(virtualKeyToChar(0x41), u'A');
    EXPECT_EQ(virtualKeyToChar(0xBA), u';');
    EXPECT_EQ(virtualKeyToChar(0x70), 0);
}

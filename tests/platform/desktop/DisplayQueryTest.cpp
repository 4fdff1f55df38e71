#include "platform/desktop/DisplayQuery.h"

#include "tests/platform/desktop/TestWindows.h"
#include "tests/support/WaitUntil.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using platform::desktop::DisplayQuery;

TEST(DisplayQuery, FollowsTheActiveWindowAndReadsItsTitleAndProcess) {
    TestWindows windows;
    ASSERT_TRUE(windows.ok());
    DisplayQuery query;
    ASSERT_TRUE(query.isOpen());

    const xcb_window_t first = windows.create();
    windows.setText(first, "_NET_WM_NAME", "UTF8_STRING", "Förster ✓ – Editor");
    windows.setCardinal(first, "_NET_WM_PID", static_cast<std::uint32_t>(getpid()));
    windows.map(first);
    ASSERT_TRUE(WaitUntil([&] { return query.foregroundWindow() == first; }));
    EXPECT_EQ(query.windowTitle(first), QStringLiteral("Förster ✓ – Editor"));
    EXPECT_EQ(query.windowTitle(first, 7), QStringLiteral("Förster"));
    EXPECT_EQ(query.windowProcessId(first), getpid());
    EXPECT_FALSE(query.isDesktop(first));

    // A second window taking the focus is noticed from the property change alone.
    const xcb_window_t second = windows.create();
    windows.setText(second, "WM_NAME", "STRING", "Caf\xE9");
    windows.map(second);
    ASSERT_TRUE(WaitUntil([&] { return query.foregroundWindow() == second; }));
    EXPECT_EQ(query.windowTitle(second), QStringLiteral("Café"));
    // No _NET_WM_PID: the X server tells which process made the window; the property, where a
    // window has one, comes first.
    EXPECT_EQ(query.windowProcessId(second), getpid());
    windows.setCardinal(second, "_NET_WM_PID", 1);
    windows.sync();
    EXPECT_EQ(query.windowProcessId(second), 1);
}

// The window manager may name a window active for a moment after it is gone. The X server then
// gives that window's id range to the next client that connects: that client (here this very
// process) is not the window's owner.
TEST(DisplayQuery, AWindowThatIsGoneHasNoProcess) {
    TestWindows probe;
    ASSERT_TRUE(probe.ok());
    DisplayQuery query;
    ASSERT_TRUE(query.isOpen());
    xcb_window_t gone = 0;
    {
        TestWindows earlier;
        ASSERT_TRUE(earlier.ok());
        gone = earlier.create();
        earlier.sync();
    }
    ASSERT_TRUE(WaitUntil([&] { return !probe.exists(gone); }));
    TestWindows later;
    ASSERT_TRUE(later.ok());
    later.sync();
    EXPECT_EQ(query.windowProcessId(gone), std::nullopt);
}

TEST(DisplayQuery, DesktopIsTheRootNoWindowOrADesktopTypedWindow) {
    TestWindows windows;
    ASSERT_TRUE(windows.ok());
    DisplayQuery query;
    const xcb_window_t desktop = windows.create();
    windows.setAtom(desktop, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_window_t normal = windows.create();
    windows.setAtom(normal, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL");
    windows.sync();
    EXPECT_TRUE(query.isDesktop(0));
    EXPECT_TRUE(query.isDesktop(query.rootWindow()));
    EXPECT_TRUE(query.isDesktop(desktop));
    EXPECT_FALSE(query.isDesktop(normal));
    // A window that no longer exists is no error, only no answer.
    EXPECT_FALSE(query.isDesktop(0x7FFFFFF));
    EXPECT_TRUE(query.windowTitle(0x7FFFFFF).isEmpty());
}

TEST(DisplayQuery, KeyCharactersFollowTheCurrentKeyboardMap) {
    TestWindows windows;
    ASSERT_TRUE(windows.ok());
    DisplayQuery query;
    EXPECT_EQ(query.keyCharacter(0x61), U'a');       // XK_a
    EXPECT_EQ(query.keyCharacter(0x41), U'a');       // XK_A: the same key, unshifted
    EXPECT_EQ(query.keyCharacter(0x3B), U';');       // XK_semicolon
    EXPECT_EQ(query.keyCharacter(0xFFBE), 0U);       // XK_F1 is no character
    constexpr std::uint32_t kOdiaeresis = 0xD6;      // XK_Odiaeresis
    EXPECT_EQ(query.keyCharacter(kOdiaeresis), 0U);  // on no key of a US map

    // Give a free key the German umlaut, as a layout switch would.
    const xcb_setup_t* setup = xcb_get_setup(windows.conn());
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        windows.conn(), xcb_get_keyboard_mapping(windows.conn(), setup->min_keycode, count),
        nullptr);
    ASSERT_NE(map, nullptr);
    const int per = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    int freeKey = -1;
    for (int k = count - 1; k >= 0 && freeKey < 0; --k) {
        bool empty = true;
        for (int c = 0; c < per; ++c) empty = empty && syms[k * per + c] == 0;
        if (empty) freeKey = k;
    }
    free(map);
    ASSERT_GE(freeKey, 0);
    const auto keycode = static_cast<xcb_keycode_t>(setup->min_keycode + freeKey);
    std::vector<xcb_keysym_t> umlaut(per, 0);
    umlaut[0] = 0xF6;  // XK_odiaeresis
    umlaut[1] = kOdiaeresis;
    xcb_change_keyboard_mapping(windows.conn(), 1, keycode, per, umlaut.data());
    windows.sync();
    const bool seen = WaitUntil([&] { return query.keyCharacter(kOdiaeresis) == U'ö'; });
    std::vector<xcb_keysym_t> none(per, 0);
    xcb_change_keyboard_mapping(windows.conn(), 1, keycode, per, none.data());
    windows.sync();
    EXPECT_TRUE(seen);
}

TEST(DisplayQuery, WithoutADisplayEveryAnswerIsNone) {
    DisplayQuery query(":4711");
    EXPECT_FALSE(query.isOpen());
    EXPECT_EQ(query.foregroundWindow(), 0U);
    EXPECT_EQ(query.keyCharacter(0x61), 0U);
    EXPECT_EQ(query.windowProcessId(1), std::nullopt);
    EXPECT_TRUE(query.isDesktop(1));
}

TEST(DisplayQuery, ProcessImagePath) {
    EXPECT_EQ(platform::desktop::processImagePath(getpid()),
              QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    EXPECT_EQ(platform::desktop::processImagePath(0x7FFFFFF0), std::nullopt);
}

}  // namespace

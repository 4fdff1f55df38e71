// Runs on a display of its own: it changes the keyboard map, which every other client of the
// display would see.
#include "KeyEdit.h"

#include "platform/desktop/DisplayQuery.h"
#include "tests/support/EventLimit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>

#include <linux/input-event-codes.h>

#include <vector>

#include <gtest/gtest.h>

namespace {

bool SetMap(const char* layout) {
    return QProcess::execute(QStringLiteral("setxkbmap"), {QString::fromLatin1(layout)}) == 0;
}

// Under a German map the key right of T reads Z: the capture and the name follow the map.
TEST(KeyMap, LetterFollowsTheKeyboardMap) {
    int argc = 1;
    char name[] = "keymap_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_TRUE(SetMap("de")) << "setxkbmap cannot change the display's map";
    constexpr quint32 keycodeOfY = KEY_Y + 8;
    // The map change reaches this program's connection as an event of its own.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return platform::desktop::DisplayQuery::shared().baseKeysym(keycodeOfY) == 'z'; },
        EventLimitMs));
    TKeyEdit edit;
    std::vector<std::int32_t> captures;
    QObject::connect(&edit, &TKeyEdit::captured,
                     [&](std::int32_t code) { captures.push_back(code); });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, keycodeOfY, 'z', 0);
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(captures, std::vector<std::int32_t>{0x5A});
    EXPECT_EQ(edit.text(), QStringLiteral("Z"));
}

}  // namespace

/*
 * Tests the button alias dialog over the fixture's profile: opening fills a tree with one row per
 * button plus two choice lists, a choice in either list writes the selected row's alias entry into
 * the profile and marks it modified, and a saved alias, once reloaded, redirects a polled joystick
 * button to another button's key. Each test opens the dialog through Open(), and TearDown destroys
 * it before the engine fixture tears down the profile it refers to.
 */
#include "ButtonAliasDlg.h"
#include "EngineFixture.h"
#include "Utils/Utils.h"
#include "tests/support/QtApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Slot indices relative to SlotButton1: button 2 is the next slot, button 21 is 20 slots on.
constexpr int SlotButton2 = SlotButton1 + 1;
constexpr int SlotButton21 = SlotButton1 + 20;

class AliasDialogTest : public EngineFixture {
protected:
    void SetUp() override {
        App();
        EngineFixture::SetUp();
        // Cleared after setup so that each test's Modified checks see only what the dialog itself
        // wrote.
        profile->Modified = false;
    }
    void TearDown() override {
        // The dialog holds a reference to *profile, so it must go before the fixture releases the
        // profile.
        dialog.reset();
        EngineFixture::TearDown();
    }
    TButtonAliasDialog& Open() {
        // Opens with no parent; a second call replaces and destroys any dialog opened before.
        dialog = std::make_unique<TButtonAliasDialog>(nullptr, *profile);
        return *dialog;
    }
    // Buttons count from 1 and rows from 0, so button 21 is top-level item 20.
    QTreeWidgetItem* RowOf(int button) { return dialog->lvButtonAlias->topLevelItem(button - 1); }
    // A row counts as red only when both of its columns are red.
    bool IsRed(const QTreeWidgetItem* row) {
        return row->foreground(0).color() == QColor(Qt::red) &&
               row->foreground(1).color() == QColor(Qt::red);
    }

    std::unique_ptr<TButtonAliasDialog> dialog;
};

TEST_F(AliasDialogTest, DefaultTableShowsEachButtonTriggeredByItself) {
    profile->NumberOfButtons = 10;
    TButtonAliasDialog& form = Open();
    ASSERT_EQ(form.lvButtonAlias->topLevelItemCount(), 10);
    for (int n = 1; n <= 10; ++n) {
        const QTreeWidgetItem* row = RowOf(n);
        EXPECT_EQ(row->text(0), QStringLiteral("Button %1").arg(n));
        EXPECT_EQ(row->text(1), QStringLiteral("Button %1").arg(n));
        EXPECT_FALSE(IsRed(row)) << n;
    }
    EXPECT_EQ(form.cbAssignment1->count(), 88);
    // The second list has one more entry than the first: an empty first entry for "no second
    // button", so its index is the slot plus one (SlotButton2 + 1 selects SlotButton2) and index 0
    // stores -1.
    EXPECT_EQ(form.cbAssignment2->count(), 89);
    EXPECT_EQ(form.cbAssignment2->itemText(0), QString());
    // The first row is selected and shown.
    EXPECT_EQ(form.lvButtonAlias->currentItem(), RowOf(1));
    EXPECT_EQ(form.lblSelected->title(), "Button 1");
    EXPECT_EQ(form.cbAssignment1->currentIndex(), SlotButton1);
    EXPECT_EQ(form.cbAssignment2->currentIndex(), 0);
    EXPECT_FALSE(profile->Modified);
}

TEST_F(AliasDialogTest, ChoicesWriteTheSelectedRowsEntry) {
    TButtonAliasDialog& form = Open();
    form.lvButtonAlias->setCurrentItem(RowOf(21));
    EXPECT_EQ(form.lblSelected->title(), "Button 21");
    // The steps apply in order on top of one another; a row turns red whenever its entry is
    // anything other than its own button alone.
    const struct {
        const char* name;
        int source;  // row of the first list, -1 unchanged
        int second;  // row of the second list, -1 unchanged
        TButtonAlias entry;
        QString text;
        bool red;
    } steps[] = {
        {"by button 1", SlotButton1, -1, {SlotButton1, -1}, "Button 1", true},
        {"and button 2",
         -1,
         SlotButton2 + 1,
         {SlotButton1, SlotButton2},
         "Button 1 + Button 2",
         true},
        {"own button with a second",
         SlotButton21,
         -1,
         {SlotButton21, SlotButton2},
         "Button 21 + Button 2",
         true},
        {"identity again", -1, 0, {SlotButton21, -1}, "Button 21", false},
        {"a stick direction", 0, -1, {0, -1}, GetButtonName(0), true},
        {"with a hat direction",
         -1,
         17,
         {0, SlotHat1Up},
         GetButtonName(0) + " + " + GetButtonName(SlotHat1Up),
         true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Reset on every step, so each step must set Modified by itself.
        profile->Modified = false;
        if (step.source >= 0) form.cbAssignment1->setCurrentIndex(step.source);
        if (step.second >= 0) form.cbAssignment2->setCurrentIndex(step.second);
        // The entry is looked up by button 21's slot, the row selected above.
        const TButtonAlias& entry = profile->ButtonAlias[SlotButton21];
        EXPECT_EQ(entry.source, step.entry.source);
        EXPECT_EQ(entry.second, step.entry.second);
        EXPECT_EQ(RowOf(21)->text(1), step.text);
        EXPECT_EQ(IsRed(RowOf(21)), step.red);
        EXPECT_TRUE(profile->Modified);
    }
    // Showing another row writes nothing.
    profile->Modified = false;
    // Selecting a row only loads its entry into the lists: the list changes it causes write
    // nothing and leave Modified false.
    form.lvButtonAlias->setCurrentItem(RowOf(2));
    EXPECT_EQ(form.cbAssignment1->currentIndex(), SlotButton2);
    EXPECT_FALSE(profile->Modified);
    EXPECT_EQ(profile->ButtonAlias[SlotButton2].source, SlotButton2);
}

TEST_F(AliasDialogTest, SavedAliasIsReadBackAndAppliedToThePolledButton) {
    platform::input::VirtualJoystick joystick;
    ASSERT_EQ(DetectJoysticks(), 1);
    // Gives button 21's slot the key 'K', so a press that the alias sends to button 21 can be seen
    // as that key.
    AssignKey(0, SlotButton21, 'K');
    TButtonAliasDialog& form = Open();
    form.lvButtonAlias->setCurrentItem(RowOf(21));
    form.cbAssignment1->setCurrentIndex(SlotButton1);
    QTest::keyClick(&form, Qt::Key_Escape);  // the close box keeps every change
    const QString path = dir.filePath("Alias.cfg");
    ASSERT_TRUE(profile->Save(path));

    TConfigFile reloaded;
    reloaded.Load(path);
    EXPECT_EQ(reloaded.ButtonAlias[SlotButton21].source, SlotButton1);
    EXPECT_EQ(reloaded.ButtonAlias[SlotButton21].second, -1);
    // The poll now reads the reloaded file's aliases.
    host.current = &reloaded;
    ResetActiveJoysticks();

    // Physical button 0 is aliased to button 21, so pressing it shows as button 21 and emits 'K';
    // the release comes back as the negated key.
    joystick.setButton(0, true);
    Tick();
    EXPECT_TRUE(ButtonPressed[0][SlotButton21]);
    EXPECT_EQ(TakeKeys(), (std::vector<int>{'K'}));
    joystick.setButton(0, false);
    Tick();
    EXPECT_FALSE(ButtonPressed[0][SlotButton21]);
    EXPECT_EQ(TakeKeys(), (std::vector<int>{-'K'}));
}

}  // namespace

/*
 * Tests the application link dialog, its item editor and the capture dialog. The global
 * AppLinkManager points at the fixture's manager_. Open() replaces the dialog's item editor run,
 * questions and error box with the fixture's own: fill_ fills each item editor, answers_ answers
 * questions in turn, and questions_ collects both questions and errors in the order they come.
 * Results are checked in manager_ and in a manager loaded again from the folder, so what OK saves
 * is what the next start reads.
 */
#include "AppCaptureDlg.h"
#include "AppLink/AppLinkManager.h"
#include "AppLinkDlg.h"
#include "AppLinkItemDlg.h"
#include "DialogFixture.h"
#include "platform/desktop/DisplayQuery.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// One link's three stored strings, compared member by member so whole lists can be checked with
// EXPECT_EQ.
struct TLink {
    QString appName, config, path;
    bool operator==(const TLink&) const = default;
};

std::vector<TLink> Links(const TAppLinkManager& manager) {
    std::vector<TLink> links;
    for (const TAppLinkItem& item : manager.Items)
        links.push_back({item.AppName, item.Config, item.Path});
    return links;
}

class AppLinkDlgTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Three profiles on disk give the dialogs real names to match against.
        for (const char* name : {"Alpha", "Beta", "Racing"}) {
            WriteProfile(QString::fromLatin1(name), TConfigFile());
        }
        OpenProfiles();
        // The global is set after the profiles are open and cleared in TearDown before the base
        // fixture tears down.
        AppLinkManager = &manager_;
    }
    void TearDown() override {
        AppLinkManager = nullptr;
        DialogFixture::TearDown();
    }
    // A new manager loaded from the folder sees only what has actually been saved.
    TAppLinkManager Reloaded() const {
        TAppLinkManager manager;
        manager.Load(Dir());
        return manager;
    }
    // The dialog with its boxes answered by the test: items filled in by fill, questions
    // answered by answers (in order), errors collected.
    std::unique_ptr<TAppLinkDialog> Open() {
        auto dialog = std::make_unique<TAppLinkDialog>(nullptr);
        dialog->RunItemDialog = [this](TAppLinkItemDialog& item) {
            // The item editor's own question is always answered yes, so only fill_ decides what it
            // accepts.
            item.Ask = [](const QString&) { return true; };
            fill_(item);
            item.btnOK->click();
            return item.result();
        };
        dialog->Ask = [this](const QString& text) {
            questions_.push_back(text);
            // at() throws once more questions come than answers_ holds, which fails the test.
            return answers_.at(questions_.size() - 1);
        };
        // Errors go into the same list as questions, so one vector shows what was said and in what
        // order.
        dialog->ShowError = [this](const QString& text) { questions_.push_back(text); };
        return dialog;
    }
    static void Select(TAppLinkDialog& dialog, int row) {
        dialog.LVAppLink->setCurrentItem(dialog.LVAppLink->topLevelItem(row));
    }

    TAppLinkManager manager_;
    std::function<void(TAppLinkItemDialog&)> fill_;
    std::vector<QString> questions_;
    std::vector<bool> answers_;
};

void Fill(TAppLinkItemDialog& item, const QString& name, const QString& path,
          const QString& config) {
    item.EditAppName->setText(name);
    item.EditPath->setText(path);
    item.CBConfigFile->setEditText(config);
}

TEST_F(AppLinkDlgTest, LinksAddedEditedReorderedAndRemovedReadBackByTheManager) {
    manager_.Items = {{"Editor", "Alpha", "/usr/bin/editor"}, {"Game", "Beta", "/games/race"}};
    manager_.DefaultBehavior = TAppLinkManager::BehaviorDefaultConfig;
    manager_.DefaultConfig = QStringLiteral("racing");
    auto dialog = Open();
    ASSERT_EQ(dialog->LVAppLink->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->LVAppLink->topLevelItem(1)->text(2), QStringLiteral("/games/race"));
    EXPECT_TRUE(dialog->rbUseDefaultConfig->isChecked());
    // The stored "racing" is matched against the profiles without regard to case and shown as the
    // profile's own name.
    EXPECT_EQ(dialog->cbDefaultConfig->currentText(), QStringLiteral("Racing"));
    // Row 0 is empty and stands for no default profile.
    EXPECT_EQ(dialog->cbDefaultConfig->itemText(0), QString());

    fill_ = [](TAppLinkItemDialog& item) {
        Fill(item, "Desktop", TAppLinkManager::DesktopPath, "Racing");
    };
    dialog->btnAddClick();
    Select(*dialog, 0);
    fill_ = [](TAppLinkItemDialog& item) {
        EXPECT_EQ(item.EditAppName->text(), QStringLiteral("Editor"));
        EXPECT_EQ(item.EditPath->text(), QStringLiteral("/usr/bin/editor"));
        EXPECT_EQ(item.CBConfigFile->currentText(), QStringLiteral("Alpha"));
        item.EditPath->setText(QStringLiteral("editor2"));
        item.CBConfigFile->setCurrentIndex(2);
    };
    dialog->btnEditClick();
    // The first row moves to the end: deleted, then added again.
    answers_ = {false, true};
    dialog->btnDeleteClick();
    EXPECT_EQ(dialog->LVAppLink->topLevelItemCount(), 3);
    dialog->btnDeleteClick();
    EXPECT_EQ(questions_,
              (std::vector<QString>{"Would you like to delete the association for \"Editor\" ?",
                                    "Would you like to delete the association for \"Editor\" ?"}));
    fill_ = [](TAppLinkItemDialog& item) { Fill(item, "Editor", "editor2", "Beta"); };
    dialog->btnAddClick();
    dialog->rbUseLastSelected->click();
    dialog->btnOKClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    const std::vector<TLink> expected = {{"Game", "Beta", "/games/race"},
                                         {"Desktop", "Racing", "_DESKTOP_"},
                                         {"Editor", "Beta", "editor2"}};
    // The new link for the same app is appended, so "Editor" ends up last.
    EXPECT_EQ(Links(manager_), expected);
    const TAppLinkManager reloaded = Reloaded();
    EXPECT_EQ(Links(reloaded), expected);
    EXPECT_EQ(reloaded.DefaultBehavior, TAppLinkManager::BehaviorLastSelected);
    EXPECT_EQ(reloaded.DefaultConfig, QStringLiteral("Racing"));
    // DesktopPath is stored as "_DESKTOP_", and FindMatch returns that link's index, 1.
    EXPECT_EQ(reloaded.FindMatch(QStringLiteral("_DESKTOP_")), 1);
}

TEST_F(AppLinkDlgTest, CancelLeavesTheManagerAndTheFileAsTheyWere) {
    manager_.Items = {{"Editor", "Alpha", "/usr/bin/editor"}};
    ASSERT_TRUE(manager_.Save(Dir()));
    // The file's bytes as saved before the dialog opens, which the test compares once Cancel is
    // pressed.
    const QByteArray file = [&] {
        QFile f(Dir() + QStringLiteral("AppLink.dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto dialog = Open();
    fill_ = [](TAppLinkItemDialog& item) { Fill(item, "New", "/new", "Beta"); };
    dialog->btnAddClick();
    Select(*dialog, 0);
    answers_ = {true};
    dialog->btnDeleteClick();
    // The add, the delete and the behaviour change must all be dropped on Cancel.
    dialog->rbNoAction->click();
    dialog->btnCancel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Links(manager_), (std::vector<TLink>{{"Editor", "Alpha", "/usr/bin/editor"}}));
    EXPECT_EQ(manager_.DefaultBehavior, TAppLinkManager::BehaviorLastSelected);
    QFile after(Dir() + QStringLiteral("AppLink.dat"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), file);
}

TEST_F(AppLinkDlgTest, DefaultBehaviourShownAsTheEngineActsOnIt) {
    const struct {
        const char* name;
        std::int32_t behavior;
        QString defaultConfig;
        // A pointer to a member picks which radio button each case expects to be checked.
        QRadioButton* TAppLinkDialog::*shown;
        QString shownConfig;
        std::int32_t stored;
        QString storedConfig;
    } cases[] = {
        {"nothing", 0, "", &TAppLinkDialog::rbNoAction, "", 0, ""},
        {"last selected", 1, "", &TAppLinkDialog::rbUseLastSelected, "", 1, ""},
        {"default profile", 2, "BETA", &TAppLinkDialog::rbUseDefaultConfig, "Beta", 2, "Beta"},
        {"unknown acts as nothing", 5, "", &TAppLinkDialog::rbNoAction, "", 0, ""},
        {"negative acts as nothing", -1, "", &TAppLinkDialog::rbNoAction, "", 0, ""},
        {"a profile no longer there", 2, "Gone", &TAppLinkDialog::rbUseDefaultConfig, "", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.DefaultBehavior = c.behavior;
        manager_.DefaultConfig = c.defaultConfig;
        auto dialog = Open();
        EXPECT_TRUE(((*dialog).*c.shown)->isChecked());
        EXPECT_EQ(dialog->cbDefaultConfig->currentText(), c.shownConfig);
        dialog->btnOKClick();
        EXPECT_EQ(manager_.DefaultBehavior, c.stored);
        EXPECT_EQ(manager_.DefaultConfig, c.storedConfig);
    }
    // A typed name that is no profile is stored empty; a typed profile name in its own case.
    for (const auto& [typed, stored] :
         std::vector<std::pair<QString, QString>>{{"Nobody", ""}, {"alpha", "Alpha"}}) {
        auto dialog = Open();
        dialog->cbDefaultConfig->setEditText(typed);
        dialog->btnOKClick();
        EXPECT_EQ(manager_.DefaultConfig, stored);
    }
}

TEST_F(AppLinkDlgTest, TheLinkEditorChecksInOrder) {
    const struct {
        const char* name;
        QString appName, path, config;
        bool answer;
        std::vector<QString> said;
        bool accepted;
    } cases[] = {
        {"empty name first",
         "",
         "",
         "",
         true,
         {"error: Please specify an application name"},
         false},
        {"then empty path",
         "Ed",
         "",
         "",
         true,
         {"error: Please specify an application path"},
         false},
        {"a known profile, any case", "Ed", "/x", "alpha", true, {}, true},
        {"empty profile kept",
         "Ed",
         "/x",
         "",
         true,
         {"ask: Associated config file is empty or invalid. Would you like to disable this "
          "association?"},
         true},
        {"unknown profile refused",
         "Ed",
         "/x",
         "Nobody",
         false,
         {"ask: Associated config file is empty or invalid. Would you like to disable this "
          "association?"},
         false},
        {"separator in the name",
         "E|d",
         "/x",
         "Alpha",
         true,
         {"error: An application name cannot contain \"|\""},
         false},
        {"separator in the profile",
         "Ed",
         "/x",
         "A|b",
         true,
         {"error: A profile whose name contains \"|\" cannot be associated"},
         false},
        {"separator in the path is fine", "Ed", "/opt/a|b", "Alpha", true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAppLinkItemDialog item(nullptr);
        std::vector<QString> said;
        item.ShowError = [&](const QString& text) { said.push_back("error: " + text); };
        item.Ask = [&](const QString& text) {
            said.push_back("ask: " + text);
            return c.answer;
        };
        Fill(item, c.appName, c.path, c.config);
        item.btnOK->click();
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(item.result() == QDialog::Accepted, c.accepted);
    }
}

TEST_F(AppLinkDlgTest, LineBreaksInAFieldCannotBreakTheLinkFile) {
    auto dialog = Open();
    fill_ = [](TAppLinkItemDialog& item) {
        Fill(item, "Two\nlines", "/usr/bin/a\nEvil|Alpha|/x", "Beta");
    };
    dialog->btnAddClick();
    dialog->btnOKClick();
    const TAppLinkManager reloaded = Reloaded();
    // Each line break character becomes one space, and a "|" in the path stays, so the field still
    // loads as a single link.
    EXPECT_EQ(Links(reloaded),
              (std::vector<TLink>{{"Two lines", "Beta", "/usr/bin/a Evil|Alpha|/x"}}));

    // The same holds for links put into the manager by other means.
    manager_.Items = {{"A\r\nB", "Alpha", "x\ny"}};
    manager_.DefaultConfig = QStringLiteral("Beta\nEvil|Alpha|/z");
    ASSERT_TRUE(manager_.Save(Dir()));
    EXPECT_EQ(Links(Reloaded()), (std::vector<TLink>{{"A  B", "Alpha", "x y"}}));
}

// A save that fails is shown and logged, as a failed save of a profile or the settings is.
TEST_F(AppLinkDlgTest, AFailedSaveIsShownAndLogged) {
    const QString path = Dir() + QStringLiteral("AppLink.dat");
    // A folder where the file should be makes the write fail with EISDIR.
    ASSERT_TRUE(QDir().mkpath(path));
    auto dialog = Open();
    fill_ = [](TAppLinkItemDialog& item) { Fill(item, "Editor", "/usr/bin/editor", "Alpha"); };
    dialog->btnAddClick();
    dialog->btnOKClick();
    // The failure arrives through ShowError, which the fixture collects in questions_.
    ASSERT_EQ(questions_.size(), 1U);
    EXPECT_TRUE(questions_[0].contains(path)) << questions_[0].toStdString();
    const QByteArray line =
        "Error  Failed to write \"" + QFile::encodeName(path) + "\": " + std::strerror(EISDIR);
    EXPECT_TRUE(Log().contains(line)) << Log().toStdString();
}

TEST_F(AppLinkDlgTest, CaptureDelayIsAtLeastOneSecond) {
    const struct {
        const char* text;
        int interval;  // 0: nothing started
        std::vector<QString> errors;
    } cases[] = {
        {"3", 3000, {}},
        {"0", 1000, {}},
        {"-5", 1000, {}},
        {"abc", 0, {"'abc' is not a valid integer value"}},
        {"", 0, {"'' is not a valid integer value"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TAppCaptureDialog capture(nullptr);
        std::vector<QString> errors;
        capture.ShowError = [&](const QString& text) { errors.push_back(text); };
        capture.editSeconds->setText(QString::fromLatin1(c.text));
        capture.btnCaptureClick();
        EXPECT_EQ(capture.Timer1.isActive(), c.interval > 0);
        if (c.interval > 0) {
            EXPECT_EQ(capture.Timer1.interval(), c.interval);
        }
        EXPECT_EQ(errors, c.errors);
        // Stopped by hand, so no capture fires after the dialog goes out of scope.
        capture.Timer1.stop();
    }
}

TEST_F(AppLinkDlgTest, CaptureTakesTheWindowInFront) {
    QWidget target;
    // The title includes quotes and printf-style markers to show that the log line repeats it
    // literally.
    target.setWindowTitle(QStringLiteral("Capture 'target' %s %n"));
    target.resize(200, 100);
    target.show();
    target.activateWindow();
    platform::desktop::DisplayQuery& display = platform::desktop::DisplayQuery::shared();
    // Capture reads whichever window is in front, so this waits until the display reports the
    // target there.
    ASSERT_TRUE(WaitUntil([&] {
        return display.foregroundWindow() ==
               static_cast<platform::desktop::WindowId>(target.winId());
    }));

    TAppCaptureDialog capture(nullptr);
    // Calling the timer handler directly captures at once instead of waiting for the delay.
    capture.Timer1Timer();
    EXPECT_TRUE(capture.Captured);
    EXPECT_EQ(capture.CapturedTitle, target.windowTitle());
    // The target belongs to this test process, so the captured path is the test executable.
    EXPECT_EQ(capture.CapturedPath, QCoreApplication::applicationFilePath());
    EXPECT_EQ(capture.result(), QDialog::Accepted);
    EXPECT_TRUE(Log().contains("Application info captured [HWND=") &&
                Log().contains("Text='Capture 'target' %s %n', Path='" +
                               QCoreApplication::applicationFilePath().toUtf8() + "']"))
        << Log().constData();
}

}  // namespace

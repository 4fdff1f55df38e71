/*
 * Tests the profile manager, which lists the .cfg files of the config folder as profiles and keeps
 * one current profile and a cache of loaded ones. It also creates, copies, renames and deletes
 * profiles through a prompt interface. The fixture points the globals AppInfo, AppLinkManager and
 * the engine host at objects it owns in a temporary folder, and TearDown deletes the global
 * ConfigFileManager before clearing them; some tests depend on that deletion to see what the
 * manager writes on destruction. TScriptedPrompts answers from queues and records every text
 * shown, so tests compare exact dialog sequences. AppLinkSwitchTest adds application links to test
 * switching when the window in front changes.
 */
#include "AppInfo.h"
#include "AppLink/AppLinkManager.h"
#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "Engine.h"
#include "Utils/LogFile.h"
#include "WindowMessages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Answers the manager's questions from a script and remembers what it was shown.
class TScriptedPrompts : public TProfilePrompts {
public:
    // Answers for InputName, taken from the front; once the queue is empty InputName returns an
    // empty string, which the manager takes as a cancel.
    std::deque<QString> Names;
    // Answers for Ask, taken from the front; once the queue is empty Ask answers Cancel.
    std::deque<TAnswer> Answers;
    QStringList Shown;  // every caption and text shown, in order
    // Runs once while the next prompt or question is open: what may happen meanwhile.
    std::function<void()> Meanwhile;

    // Records the caption and, in brackets, the text the prompt opens with, e.g. "prompt Create
    // New Profile [racing]" when the prompt reopens after a No, so tests see what text is carried
    // over.
    QString InputName(const QString& caption, const QString& text) override {
        Shown << QStringLiteral("prompt %1 [%2]").arg(caption, text);
        RunMeanwhile();
        if (Names.empty()) return QString();
        QString name = Names.front();
        Names.pop_front();
        return name;
    }
    // "+cancel" marks a question offered with a cancel button, e.g. "Warning+cancel: racing
    // already exists. ..."; the answer comes from the queue or defaults to Cancel.
    TAnswer Ask(const QString& caption, const QString& text, bool withCancel) override {
        Shown << QStringLiteral("%1%2: %3").arg(caption, withCancel ? "+cancel" : "", text);
        RunMeanwhile();
        TAnswer answer = Answers.empty() ? Cancel : Answers.front();
        if (!Answers.empty()) Answers.pop_front();
        return answer;
    }
    // Errors are recorded as "caption: text"; tests match these against "Error!: ..." lines.
    void ShowError(const QString& caption, const QString& text) override {
        Shown << QStringLiteral("%1: %2").arg(caption, text);
    }

private:
    // The callback is moved out and cleared before it runs, so it fires at exactly one prompt even
    // if it opens another prompt itself.
    void RunMeanwhile() {
        if (!Meanwhile) return;
        const std::function<void()> run = std::move(Meanwhile);
        Meanwhile = nullptr;
        run();
    }
};

// An unreadable file gives "(missing)" rather than an empty array, so a missing file never
// compares equal to an empty one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Routes the engine's profile calls back to the global ConfigFileManager and counts only the
// profile-changed posts, so tests can check how many switches notified the main window.
class TRecordingHost : public TEngineHost {
public:
    // Null before Start creates a manager and after TearDown deletes it.
    TConfigFile* CurrentProfile() override {
        return ConfigFileManager ? ConfigFileManager->CurrentConfig : nullptr;
    }
    void LoadConfigFile(const QString& name) override { ConfigFileManager->LoadConfigFile(name); }
    void OnTargetWindowChanged(const QString& path, const QString& title) override {
        ConfigFileManager->OnTargetWindowChanged(path, title);
    }
    void PostToMainWindow(std::uint32_t message) override {
        if (message == WM_QXD_PROFILE_CHANGED) ++ProfileChanged;
    }
    void PostToDeviceDialog(std::uint32_t) override {}

    int ProfileChanged = 0;
};

class ConfigFileManagerTest : public ::testing::Test {
protected:
    // The temporary folder must exist before the application info is built from its path.
    // ConfigDir gets the trailing slash, so PathOf's plain concatenation lands inside the folder.
    void SetUp() override {
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        info_ =
            std::make_unique<TApplicationInfo>(Dir() + QStringLiteral("Marvokin"), QStringList());
        info_->ConfigDir = Dir();
        // The code under test reads these globals; TearDown clears them in reverse order once the
        // manager is gone.
        AppInfo = info_.get();
        AppLinkManager = &links_;
        SetEngineHost(&host_);
    }
    void TearDown() override {
        // Tests that delete the manager themselves null the pointer, so this delete is then a
        // no-op instead of a second delete.
        delete ConfigFileManager;
        ConfigFileManager = nullptr;
        SetEngineHost(nullptr);
        AppLinkManager = nullptr;
        AppInfo = nullptr;
    }

    QString Dir() const { return dir_->path() + QLatin1Char('/'); }
    QString PathOf(const QString& name) const { return Dir() + name + QStringLiteral(".cfg"); }
    bool Exists(const QString& name) const { return QFile::exists(PathOf(name)); }
    // A profile file that tells itself apart by its number of joysticks.
    void WriteProfile(const QString& name, int joysticks) {
        TConfigFile profile;
        profile.NumberOfJoysticks = joysticks;
        ASSERT_TRUE(profile.Save(PathOf(name)));
    }
    // Writes the profiles in the given order with 1, 2, 3… joysticks, e.g. Start({"Racing",
    // "R-Type"}) gives Racing.cfg 1 and R-Type.cfg 2. FileName is the remembered current profile.
    // The notice count is reset after Init so that only later switches count.
    TConfigFileManager& Start(const QStringList& profiles, const QString& fileName = QString()) {
        int joysticks = 1;
        for (const QString& name : profiles) WriteProfile(name, joysticks++);
        info_->FileName = fileName;
        ConfigFileManager = new TConfigFileManager(&prompts_);
        ConfigFileManager->Init();
        host_.ProfileChanged = 0;
        return *ConfigFileManager;
    }
    // Reads the list at CurrentIndex, so it gives the list's spelling, not the spelling that was
    // typed.
    QString CurrentName() const {
        return ConfigFileManager->ConfigNames[ConfigFileManager->CurrentIndex];
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TApplicationInfo> info_;
    TAppLinkManager links_;
    TRecordingHost host_;
    TScriptedPrompts prompts_;
};

// An empty folder gets "Profile 1" as its only, current profile, but its file appears only once
// the manager is destroyed.
TEST_F(ConfigFileManagerTest, EmptyFolderListsProfile1AndWritesItAtTheEnd) {
    TConfigFileManager& manager = Start({});
    EXPECT_EQ(manager.ConfigNames, QStringList{QStringLiteral("Profile 1")});
    EXPECT_EQ(manager.CurrentIndex, 0);
    EXPECT_EQ(info_->FileName, QStringLiteral("Profile 1"));
    EXPECT_FALSE(Exists(QStringLiteral("Profile 1")));
    // Nulled so that TearDown does not delete the manager a second time.
    delete ConfigFileManager;
    ConfigFileManager = nullptr;
    EXPECT_TRUE(Exists(QStringLiteral("Profile 1")));
}

// "RACING" finds "racing" ignoring case and is replaced by the list's spelling. In the case-blind
// order Alpha, beta, racing it sits at index 2, and it has 1 joystick because it was written
// first.
TEST_F(ConfigFileManagerTest, InitSortsIgnoringCaseAndTakesTheListsSpelling) {
    // Hidden files and names that could not be typed are no profiles.
    QFile(Dir() + QStringLiteral(".hidden.cfg")).open(QIODevice::WriteOnly);
    QFile(Dir() + QStringLiteral("a\\b.cfg")).open(QIODevice::WriteOnly);
    TConfigFileManager& manager =
        Start({QStringLiteral("racing"), QStringLiteral("Alpha"), QStringLiteral("beta")},
              QStringLiteral("RACING"));
    EXPECT_EQ(manager.ConfigNames, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"),
                                                QStringLiteral("racing")}));
    EXPECT_EQ(manager.CurrentIndex, 2);
    EXPECT_EQ(manager.LastSelected, 2);
    EXPECT_EQ(info_->FileName, QStringLiteral("racing"));
    EXPECT_EQ(manager.CurrentConfig->NumberOfJoysticks, 1);  // read from racing.cfg itself
}

// "Gone" is not listed; the sorted list is Beta, Zeta, so index 0 is Beta and FileName is
// rewritten to it.
TEST_F(ConfigFileManagerTest, MissingCurrentNameFallsBackToTheFirstProfile) {
    TConfigFileManager& manager =
        Start({QStringLiteral("Zeta"), QStringLiteral("Beta")}, QStringLiteral("Gone"));
    EXPECT_EQ(manager.CurrentIndex, 0);
    EXPECT_EQ(info_->FileName, QStringLiteral("Beta"));
}

// LoadConfigFile returns 0 on a switch and -1 for an index outside the list, leaving the current
// profile alone.
TEST_F(ConfigFileManagerTest, SwitchByIndexAndByName) {
    TConfigFileManager& manager =
        Start({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Racing")});
    // Index 0 is already current: success, but no profile-changed notice.
    EXPECT_EQ(manager.LoadConfigFile(0, false), 0);
    EXPECT_EQ(host_.ProfileChanged, 0);
    EXPECT_EQ(manager.LoadConfigFile(5, false), -1);
    EXPECT_EQ(manager.LoadConfigFile(-1, false), -1);
    EXPECT_EQ(manager.CurrentIndex, 0);

    // A switch made by an application link moves CurrentIndex and posts one notice, but
    // LastSelected keeps the user's last choice, 0.
    EXPECT_EQ(manager.LoadConfigFile(1, true), 0);  // by application link
    EXPECT_EQ(manager.CurrentIndex, 1);
    EXPECT_EQ(manager.LastSelected, 0);
    EXPECT_EQ(host_.ProfileChanged, 1);

    // By name the match ignores case; this is a user's switch, so LastSelected and FileName follow
    // it with the list's spelling "Racing".
    EXPECT_EQ(manager.LoadConfigFile(QStringLiteral("racing")), 0);
    EXPECT_EQ(manager.CurrentIndex, 2);
    EXPECT_EQ(manager.LastSelected, 2);
    EXPECT_EQ(info_->FileName, QStringLiteral("Racing"));
    EXPECT_EQ(manager.LoadConfigFile(QStringLiteral("Rally")), -1);
    EXPECT_EQ(manager.CurrentIndex, 2);
}

// Leaving the modified Alpha writes its 9 joysticks to disk and clears Modified. Coming back
// yields the same cached object, not a fresh read.
TEST_F(ConfigFileManagerTest, LeavingAModifiedProfileSavesItAndComingBackReusesIt) {
    TConfigFileManager& manager = Start({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    TConfigFile* alpha = manager.CurrentConfig;
    alpha->NumberOfJoysticks = 9;
    alpha->Modified = true;
    ASSERT_EQ(manager.LoadConfigFile(1, false), 0);
    EXPECT_FALSE(alpha->Modified);
    TConfigFile reread;
    reread.Load(PathOf(QStringLiteral("Alpha")));
    EXPECT_EQ(reread.NumberOfJoysticks, 9);
    ASSERT_EQ(manager.LoadConfigFile(0, false), 0);
    EXPECT_EQ(manager.CurrentConfig, alpha);
}

// Only the first character counts, ignoring case, so "-r" is no match for 'r'. The expected pick
// is the first matching profile of the sorted list: R-Type sorts before Racing because '-' sorts
// before 'a'. With no match the result is -1 and index 0 stays current.
TEST_F(ConfigFileManagerTest, SwitchByFirstLetter) {
    const struct {
        QStringList profiles;
        char letter;
        const char* chosen;  // nullptr: no profile fits
    } cases[] = {
        {{"Racing", "R-Type"}, 'r', "R-Type"},
        {{"Racing", "Rally"}, 'R', "Racing"},
        {{"Alpha", "R"}, 'r', "R"},
        {{"Alpha", "2 Players"}, '2', "2 Players"},
        {{"Alpha", "-r"}, 'r', nullptr},
        {{"Alpha", "Beta"}, 'x', nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profiles.join(u',').toStdString() + " " + c.letter);
        // Each case gets a fresh temporary folder and manager; Start writes into the folder, so a
        // shared one would mix the cases' profiles.
        TearDown();
        SetUp();
        TConfigFileManager& manager = Start(c.profiles);
        const int result = manager.LoadConfigFileByChar(QLatin1Char(c.letter));
        if (c.chosen == nullptr) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(manager.CurrentIndex, 0);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(CurrentName(), QString::fromUtf8(c.chosen));
        }
    }
}

TEST_F(ConfigFileManagerTest, NewWithAnExistingNameAsksToOverwrite) {
    TConfigFileManager& manager = Start({QStringLiteral("Alpha"), QStringLiteral("Racing")});
    // No: the prompt shows again with the text, and a fresh name is a new profile.
    prompts_.Names = {QStringLiteral("racing"), QStringLiteral("Rally")};
    prompts_.Answers = {TProfilePrompts::No};
    ASSERT_TRUE(manager.NewConfigFile());
    EXPECT_EQ(prompts_.Shown,
              (QStringList{"prompt Create New Profile []",
                           "Warning+cancel: racing already exists. Would you like to overwrite it?",
                           "prompt Create New Profile [racing]"}));
    EXPECT_EQ(manager.ConfigNames, (QStringList{"Alpha", "Racing", "Rally"}));
    EXPECT_EQ(CurrentName(), QStringLiteral("Rally"));
    EXPECT_EQ(manager.LastSelected, 2);
    EXPECT_TRUE(manager.CurrentConfig->Modified);
    EXPECT_TRUE(Exists(QStringLiteral("Rally")));

    // Yes: a fresh profile takes that profile's place; its file keeps the old content until the
    // new profile is saved.
    ASSERT_EQ(manager.LoadConfigFile(1, false), 0);
    // LastConfig is pointed at the cached Racing so the test can see it cleared when an overwrite
    // destroys that object.
    TConfigFile* const oldRacing = manager.CurrentConfig;
    LastConfig = oldRacing;
    ASSERT_EQ(manager.LoadConfigFile(0, false), 0);
    // Yes replaces Racing with a fresh profile of default content under the list's spelling.
    // Racing.cfg keeps its old bytes, no RACING.cfg appears, and the cache holds a single Racing
    // entry.
    prompts_.Names = {QStringLiteral("RACING")};
    prompts_.Answers = {TProfilePrompts::Yes};
    const QByteArray racingFile = ReadAll(PathOf(QStringLiteral("Racing")));
    ASSERT_TRUE(manager.NewConfigFile());
    EXPECT_EQ(manager.ConfigNames, (QStringList{"Alpha", "Racing", "Rally"}));
    EXPECT_EQ(CurrentName(), QStringLiteral("Racing"));
    EXPECT_EQ(info_->FileName, QStringLiteral("Racing"));
    EXPECT_EQ(ReadAll(PathOf(QStringLiteral("Racing"))), racingFile);
    EXPECT_FALSE(Exists(QStringLiteral("RACING")));
    EXPECT_EQ(manager.CurrentConfig->NumberOfJoysticks, TConfigFile().NumberOfJoysticks);
    EXPECT_EQ(manager.ConfigCache.count(QStringLiteral("Racing")), 1u);
    EXPECT_EQ(LastConfig, nullptr);  // nothing points at the destroyed profile

    // Cancel at the overwrite question fails the New; then the emptied Names queue makes the
    // prompt return an empty string, which fails too, and Racing stays current.
    prompts_.Names = {QStringLiteral("Alpha")};
    prompts_.Answers = {TProfilePrompts::Cancel};
    EXPECT_FALSE(manager.NewConfigFile());
    prompts_.Names.clear();
    EXPECT_FALSE(manager.NewConfigFile());  // an empty answer is a cancel
    EXPECT_EQ(CurrentName(), QStringLiteral("Racing"));
}

// Each of these names is refused with an error naming it. Nothing lands in the subfolder or beside
// Alpha.cfg, and the list stays at Alpha alone.
TEST_F(ConfigFileManagerTest, NamesThatWouldLeaveTheFolderOrHideAFileAreRefused) {
    TConfigFileManager& manager = Start({QStringLiteral("Alpha")});
    QDir(Dir()).mkdir(QStringLiteral("sub"));
    const QString bad[] = {"sub/evil", "../evil",
                           "..",       ".hidden",
                           "a\\b",     QStringLiteral("nul") + QChar(0) + QStringLiteral("x")};
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        prompts_.Shown.clear();
        prompts_.Names = {name};
        EXPECT_FALSE(manager.NewConfigFile());
        EXPECT_TRUE(prompts_.Shown.contains(QStringLiteral("Error!: ") + name +
                                            QStringLiteral(" is an invalid name.")));
    }
    EXPECT_EQ(QDir(Dir() + QStringLiteral("sub")).entryList(QDir::Files), QStringList());
    // QDir::Hidden is included so that a hidden .cfg file written by mistake would be listed too.
    EXPECT_EQ(QDir(Dir()).entryList({QStringLiteral("*.cfg")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Alpha.cfg")});
    EXPECT_EQ(manager.ConfigNames, QStringList{QStringLiteral("Alpha")});
}

// Names a profile-switch entry cannot hold, or the settings file would not give back, are
// refused where profiles are named; blanks around a typed name are dropped.
TEST_F(ConfigFileManagerTest, NamesTheFilesCannotKeepAreRefusedOrTrimmed) {
    // Quotes and "##" are refused by New, Copy and Rename alike; Rename reports with its own
    // wording, matched as it stands.
    TConfigFileManager& manager = Start({QStringLiteral("Alpha")});
    const QString bad[] = {QStringLiteral("Say \"Hi\""), QStringLiteral("Mine##not a comment")};
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        prompts_.Shown.clear();
        prompts_.Names = {name};
        EXPECT_FALSE(manager.NewConfigFile());
        EXPECT_TRUE(prompts_.Shown.contains(u"Error!: "_qs + name + u" is an invalid name."_qs));
        prompts_.Names = {name};
        EXPECT_FALSE(manager.CopyConfigFile(0));
        prompts_.Shown.clear();
        prompts_.Names = {name};
        // After the error Rename reopens its prompt, which gets an empty answer from the emptied
        // queue and ends as a cancel.
        manager.RenameConfigFile(0);
        EXPECT_TRUE(prompts_.Shown.contains(u"Error!: "_qs + name + u" is a invalid name."_qs));
    }
    EXPECT_EQ(QDir(Dir()).entryList({QStringLiteral("*.cfg")}, QDir::Files),
              QStringList{QStringLiteral("Alpha.cfg")});

    // Blanks are trimmed: "  Racing  " becomes Racing, and renaming it to " Rally" leaves the list
    // Alpha, Rally with Rally.cfg on disk.
    prompts_.Names = {QStringLiteral("  Racing  ")};
    ASSERT_TRUE(manager.NewConfigFile());
    EXPECT_EQ(CurrentName(), QStringLiteral("Racing"));
    prompts_.Names = {QStringLiteral(" Rally")};
    manager.RenameConfigFile(manager.CurrentIndex);
    EXPECT_EQ(manager.ConfigNames, (QStringList{"Alpha", "Rally"}));
    EXPECT_TRUE(Exists(QStringLiteral("Rally")));
}

// New, Copy and Rename write nothing, and empty nothing, until they are sure to complete; a
// profile whose file did not load is never rewritten unless the user changes it.
TEST_F(ConfigFileManagerTest, ProfileOperationsThatGiveUpOrMoveLeaveFilesAsTheyWere) {
    TConfigFileManager& manager =
        Start({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    const QByteArray beta = ReadAll(PathOf(QStringLiteral("Beta")));

    // Another profile becomes current while the overwrite question is open: the copy gives up.
    prompts_.Names = {QStringLiteral("Beta")};
    prompts_.Answers = {TProfilePrompts::Yes};
    prompts_.Meanwhile = [&] { manager.LoadConfigFile(2, false); };
    EXPECT_FALSE(manager.CopyConfigFile(0));
    EXPECT_EQ(ReadAll(PathOf(QStringLiteral("Beta"))), beta);

    // The same while a new name is typed: no file of that name is left behind.
    prompts_.Names = {QStringLiteral("Delta")};
    // Here the switch to Alpha happens during the copy of Gamma to "Delta": the copy fails, no
    // Delta.cfg is left and the list is unchanged.
    prompts_.Meanwhile = [&] { manager.LoadConfigFile(0, false); };
    EXPECT_FALSE(manager.CopyConfigFile(2));
    EXPECT_FALSE(Exists(QStringLiteral("Delta")));
    EXPECT_EQ(manager.ConfigNames, (QStringList{"Alpha", "Beta", "Gamma"}));

    // A file that is no profile moves as it is.
    const QByteArray foreign = "\xFF\xFEnot a profile at all\r\n[General]\r\nFileVersion=12\r\n";
    QFile file(PathOf(QStringLiteral("Old")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(foreign);
    file.close();
    delete ConfigFileManager;
    ConfigFileManager = nullptr;
    // No profiles are written, so Old.cfg is the only file and FileName makes it current.
    TConfigFileManager& again = Start({}, QStringLiteral("Old"));
    ASSERT_EQ(CurrentName(), QStringLiteral("Old"));
    prompts_.Names = {QStringLiteral("Kept")};
    again.RenameConfigFile(again.CurrentIndex);
    EXPECT_EQ(CurrentName(), QStringLiteral("Kept"));
    EXPECT_EQ(ReadAll(PathOf(QStringLiteral("Kept"))), foreign);
    delete ConfigFileManager;
    ConfigFileManager = nullptr;
    EXPECT_EQ(ReadAll(PathOf(QStringLiteral("Kept"))), foreign);
}

TEST_F(ConfigFileManagerTest, CopyOntoItsOwnNameKeepsOneProfileWithTheContent) {
    TConfigFileManager& manager = Start({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    manager.CurrentConfig->NumberOfJoysticks = 7;
    manager.CurrentConfig->Modified = true;
    // "alpha" matches Alpha ignoring case; Yes leaves a single Alpha in list and cache that keeps
    // its unsaved 7 joysticks and Modified flag. The prompt's caption quotes the source and opens
    // empty.
    prompts_.Names = {QStringLiteral("alpha")};
    prompts_.Answers = {TProfilePrompts::Yes};
    ASSERT_TRUE(manager.CopyConfigFile(0));
    EXPECT_EQ(prompts_.Shown.front(), QStringLiteral("prompt Copy \"Alpha\" to ... []"));
    EXPECT_EQ(manager.ConfigNames, (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(manager.ConfigCache.size(), 1u);
    EXPECT_EQ(manager.CurrentConfig->NumberOfJoysticks, 7);
    EXPECT_TRUE(manager.CurrentConfig->Modified);

    // A copy to a new name becomes current with the source's unsaved content, and the cache grows
    // to two entries.
    prompts_.Names = {QStringLiteral("Gamma")};
    ASSERT_TRUE(manager.CopyConfigFile(0));
    EXPECT_EQ(CurrentName(), QStringLiteral("Gamma"));
    EXPECT_EQ(manager.CurrentConfig->NumberOfJoysticks, 7);
    EXPECT_EQ(manager.ConfigCache.size(), 2u);
}

TEST_F(ConfigFileManagerTest, RenameRefusesListedAndInvalidNamesThenMovesTheFile) {
    TConfigFileManager& manager =
        Start({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta")});
    ASSERT_EQ(manager.LoadConfigFile(1, false), 0);
    TConfigFile* const beta = manager.CurrentConfig;
    // The prompt opens with the current name, "Beta". "BETA" clashes with a listed name ignoring
    // case, "a/b" is invalid, and after each error the prompt reopens with the last typed text
    // until "Zulu" is taken.
    prompts_.Names = {QStringLiteral("BETA"), QStringLiteral("a/b"), QStringLiteral("Zulu")};
    EXPECT_TRUE(manager.RenameConfigFile(1));
    EXPECT_EQ(prompts_.Shown,
              (QStringList{"prompt Rename \"Beta\" to ... [Beta]", "Error!: BETA already exists.",
                           "prompt Rename \"Beta\" to ... [BETA]", "Error!: a/b is a invalid name.",
                           "prompt Rename \"Beta\" to ... [a/b]"}));
    // The list is re-sorted, putting Zulu at index 2. The same object stays current under the new
    // cache key, LastSelected and FileName follow it, and the file is moved.
    EXPECT_EQ(manager.ConfigNames, (QStringList{"Alpha", "Delta", "Zulu"}));
    EXPECT_EQ(manager.CurrentIndex, 2);
    EXPECT_EQ(manager.LastSelected, 2);
    EXPECT_EQ(manager.CurrentConfig, beta);
    EXPECT_EQ(manager.ConfigCache.count(QStringLiteral("Beta")), 0u);
    EXPECT_EQ(manager.ConfigCache.at(QStringLiteral("Zulu")).get(), beta);
    EXPECT_EQ(info_->FileName, QStringLiteral("Zulu"));
    EXPECT_FALSE(Exists(QStringLiteral("Beta")));
    EXPECT_TRUE(Exists(QStringLiteral("Zulu")));

    // An empty answer cancels the rename, yet it still returns true and nothing moves.
    prompts_.Names.clear();  // cancelled: still true, nothing moves
    EXPECT_TRUE(manager.RenameConfigFile(2));
    EXPECT_EQ(CurrentName(), QStringLiteral("Zulu"));
}

TEST_F(ConfigFileManagerTest, DeleteMovesTheIndexAndKeepsTheLastProfile) {
    TConfigFileManager& manager =
        Start({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    ASSERT_EQ(manager.LoadConfigFile(2, false), 0);
    LastConfig = manager.CurrentConfig;

    // No at the confirmation returns false and keeps Gamma.cfg.
    prompts_.Answers = {TProfilePrompts::No};
    EXPECT_FALSE(manager.DeleteConfigFile(2));
    EXPECT_EQ(prompts_.Shown.back(),
              QStringLiteral("Warning: Are you sure to delete a profile \"Gamma\" ?"));
    EXPECT_TRUE(Exists(QStringLiteral("Gamma")));

    // The last of the list: the one before it becomes current.
    prompts_.Answers = {TProfilePrompts::Yes};
    ASSERT_TRUE(manager.DeleteConfigFile(2));
    EXPECT_FALSE(Exists(QStringLiteral("Gamma")));
    EXPECT_EQ(manager.ConfigNames, (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(CurrentName(), QStringLiteral("Beta"));
    EXPECT_EQ(manager.CurrentConfig->NumberOfJoysticks, 2);
    EXPECT_EQ(manager.ConfigCache.count(QStringLiteral("Gamma")), 0u);
    EXPECT_EQ(LastConfig, nullptr);

    // Another one: its successor moves into its place.
    ASSERT_EQ(manager.LoadConfigFile(0, false), 0);
    prompts_.Answers = {TProfilePrompts::Yes};
    ASSERT_TRUE(manager.DeleteConfigFile(0));
    EXPECT_EQ(manager.ConfigNames, QStringList{QStringLiteral("Beta")});
    EXPECT_EQ(manager.CurrentIndex, 0);
    EXPECT_EQ(manager.LastSelected, 0);
    EXPECT_EQ(info_->FileName, QStringLiteral("Beta"));

    // With one profile left, deletion fails with an error and no confirmation question.
    prompts_.Shown.clear();
    EXPECT_FALSE(manager.DeleteConfigFile(0));
    EXPECT_EQ(prompts_.Shown, QStringList{"Error!: At least one profile must be kept!"});
}

// A window that edits a profile over a switch asks whether the manager still holds it.
TEST_F(ConfigFileManagerTest, HeldProfileKeepsItsNameUntilDeletedAndSavesWhenNotCurrent) {
    TConfigFileManager& manager = Start({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    TConfigFile* alpha = manager.CurrentConfig;
    EXPECT_EQ(manager.NameOf(alpha), QStringLiteral("Alpha"));
    EXPECT_EQ(manager.NameOf(nullptr), QString());

    ASSERT_EQ(manager.LoadConfigFile(1, false), 0);
    EXPECT_EQ(manager.NameOf(alpha), QStringLiteral("Alpha"));
    // Alpha is no longer current but still held, so SaveProfile writes it and clears Modified;
    // rereading the file shows the change.
    alpha->Joysticks[0].Buttons[SlotButton1].Type = ButtonTypeShift;
    alpha->Modified = true;
    ASSERT_TRUE(manager.SaveProfile(alpha));
    EXPECT_FALSE(alpha->Modified);
    TConfigFile reread;
    reread.Load(PathOf(QStringLiteral("Alpha")));
    EXPECT_EQ(reread.Joysticks[0].Buttons[SlotButton1].Type, ButtonTypeShift);

    // A rename keeps the same object, and NameOf follows it to "Gamma".
    prompts_.Names = {QStringLiteral("Gamma")};
    ASSERT_TRUE(manager.RenameConfigFile(1));
    TConfigFile* gamma = manager.CurrentConfig;
    EXPECT_EQ(manager.NameOf(gamma), QStringLiteral("Gamma"));

    ASSERT_EQ(manager.LoadConfigFile(0, false), 0);
    prompts_.Answers = {TProfilePrompts::Yes};
    // Once Alpha is deleted, NameOf no longer knows it, and SaveProfile refuses rather than
    // recreating Alpha.cfg.
    ASSERT_TRUE(manager.DeleteConfigFile(0));
    EXPECT_EQ(manager.NameOf(alpha), QString());
    EXPECT_FALSE(manager.SaveProfile(alpha));
    EXPECT_FALSE(Exists(QStringLiteral("Alpha")));
}

// The application links choose the profile when the window in front changes.
class AppLinkSwitchTest : public ConfigFileManagerTest {
protected:
    // The second argument of each link names the profile, matched ignoring case: "typing" selects
    // Typing. The "Old" link points at a profile that is not listed, and Home, index 0, starts as
    // current and last chosen.
    TConfigFileManager& StartLinked(std::int32_t behavior, const QString& defaultConfig) {
        links_.DefaultBehavior = behavior;
        links_.DefaultConfig = defaultConfig;
        links_.Items.emplace_back(QStringLiteral("Editor"), QStringLiteral("typing"),
                                  QStringLiteral("/usr/bin/gedit"));
        links_.Items.emplace_back(QStringLiteral("Desktop"), QStringLiteral("Idle"),
                                  QStringLiteral("_DESKTOP_"));
        links_.Items.emplace_back(QStringLiteral("Old"), QStringLiteral("Removed"),
                                  QStringLiteral("/usr/bin/old"));
        return Start({QStringLiteral("Home"), QStringLiteral("Idle"), QStringLiteral("Typing")});
    }
};

// The path is matched ignoring case, and a link switch leaves LastSelected at 0. The same target
// again posts nothing, and a link to a missing profile changes nothing. An unmatched window goes
// back to the last chosen Home, and an empty path selects the desktop link's Idle.
TEST_F(AppLinkSwitchTest, LinkSwitchesAutomaticallyAndBackToTheLastChosen) {
    TConfigFileManager& manager = StartLinked(TAppLinkManager::BehaviorLastSelected, QString());
    manager.OnTargetWindowChanged(QStringLiteral("/USR/BIN/GEDIT"), QStringLiteral("doc"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Typing"));
    EXPECT_EQ(manager.LastSelected, 0);
    EXPECT_EQ(host_.ProfileChanged, 1);

    manager.OnTargetWindowChanged(QStringLiteral("/usr/bin/gedit"), QStringLiteral("other"));
    EXPECT_EQ(host_.ProfileChanged, 1);  // already current: no switch, no notice

    manager.OnTargetWindowChanged(QStringLiteral("/usr/bin/old"), QString());
    EXPECT_EQ(CurrentName(), QStringLiteral("Typing"));  // its profile is gone

    manager.OnTargetWindowChanged(QStringLiteral("/usr/bin/xterm"), QStringLiteral("x"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Home"));
    EXPECT_EQ(host_.ProfileChanged, 2);

    // An unqueryable process counts as the desktop, whatever its title.
    manager.OnTargetWindowChanged(QString(), QStringLiteral("titled"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Idle"));
}

// The window moves to the editor (Typing), then to an unmatched one. Behaviour 0 or an unknown
// value stays on Typing, as does a default profile that is missing or empty. A listed default
// ("idle") switches to Idle and sets LastSelected to 1.
TEST_F(AppLinkSwitchTest, DefaultBehavioursWhenNoLinkMatches) {
    const struct {
        const char* name;
        std::int32_t behavior;
        const char* defaultConfig;
        const char* expected;
        int lastSelected;
    } cases[] = {
        {"nothing", 0, "", "Typing", 0},
        {"unknown value acts as nothing", 5, "", "Typing", 0},
        {"default profile", 2, "idle", "Idle", 1},
        {"default profile not in the list", 2, "Gone", "Typing", 0},
        {"empty default profile", 2, "", "Typing", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // Reset before SetUp because StartLinked appends three items each time, which would pile
        // up across cases.
        links_ = TAppLinkManager();
        SetUp();
        TConfigFileManager& manager = StartLinked(c.behavior, QString::fromUtf8(c.defaultConfig));
        manager.OnTargetWindowChanged(QStringLiteral("/usr/bin/gedit"), QString());
        manager.OnTargetWindowChanged(QStringLiteral("/usr/bin/xterm"), QString());
        EXPECT_EQ(CurrentName(), QString::fromUtf8(c.expected));
        EXPECT_EQ(manager.LastSelected, c.lastSelected);
    }
}

}  // namespace

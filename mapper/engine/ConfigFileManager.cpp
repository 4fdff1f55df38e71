/*
 * Keeps the list of profile names found in the config directory, the profiles loaded so far and
 * which one is current. It switches, creates, copies, renames and deletes profiles. ConfigNames
 * stays sorted case-insensitively. ConfigCache owns each loaded TConfigFile under its name,
 * CurrentConfig points into that cache, and CurrentIndex gives its place in the list. The
 * recursive mutex csTimer guards this shared state, and nested calls such as SaveProfile to NameOf
 * relock it. Prompts run with the lock released; afterwards each operation checks that
 * CurrentConfig is still the profile the prompt named. Init fills the list and sets the current
 * profile that most other operations rely on.
 */
#include "ConfigFileManager.h"

#include "AppInfo.h"
#include "AppLink/AppLinkManager.h"
#include "ConfigFile.h"
#include "Engine.h"
#include "RecvMessage.h"
#include "Timer.h"
#include "Utils/LogFile.h"
#include "WindowMessages.h"

#include <QDir>
#include <QFile>

#include <mutex>

TConfigFileManager* ConfigFileManager = nullptr;

namespace {

constexpr const char* kUnit = "ConfigFileManager";
const QString kWarning = QStringLiteral("Warning");
const QString kError = QStringLiteral("Error!");
const QString kExtension = QStringLiteral(".cfg");

using Lock = std::unique_lock<std::recursive_mutex>;

std::string Quoted(const QString& text) {
    return ('"' + text + '"').toStdString();
}

void ReleaseAll(TConfigFile& profile) {
    for (TJoystick& joystick : profile.Joysticks) joystick.ForceReleaseAll();
}

// Only ASCII letters and digits count, so a name starting with an accented letter or a symbol is
// never picked by a character.
constexpr bool IsAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

constexpr QChar AsciiLower(QChar c) {
    // Lower-cases only A to Z, by adding 0x20; every other character passes unchanged.
    return c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(c.unicode() + 0x20) : c;
}

// Whether a profile file can be written under this path, without changing a file that is there:
// an existing one is opened for writing and left as it is, a missing one is made (created).
bool CanWriteFile(const QString& path, bool& created) {
    QFile file(path);
    created = !file.exists();
    // NewOnly makes creation fail if a file appeared after the exists check. ReadWrite with
    // ExistingOnly tests write access without truncating the file.
    const bool writable = file.open(created ? QIODevice::WriteOnly | QIODevice::NewOnly
                                            : QIODevice::ReadWrite | QIODevice::ExistingOnly);
    // created reports a file made here, so a caller that gives up can remove it; a failed open
    // made nothing.
    if (!writable) created = false;
    return writable;
}

}  // namespace

TConfigFileManager::TConfigFileManager(TProfilePrompts* prompts) : Prompts(prompts) {}

TConfigFileManager::~TConfigFileManager() {
    const Lock lock(csTimer);
    if (CurrentConfig == nullptr) return;
    // The current profile is saved under its listed name before the cache is dropped, and AppInfo
    // keeps that name.
    AppInfo->FileName = ConfigNames[CurrentIndex];
    SaveIfModified();
    CurrentConfig = nullptr;
    // DestroyProfile clears LastConfig if it pointed at a profile freed here.
    for (auto& [name, profile] : ConfigCache) DestroyProfile(std::move(profile));
}

bool TConfigFileManager::IsValidProfileName(const QString& name) {
    // Refuses names that are hidden, reach outside the config directory or hold a NUL, such as
    // "a/b" or ".x".
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

bool TConfigFileManager::CanNameProfile(const QString& name) {
    // Stricter than IsValidProfileName, for names the user types: surrounding blanks, double
    // quotes and "##" are also refused. Files already on disk only need IsValidProfileName.
    return IsValidProfileName(name) && name == name.trimmed() && !name.contains(u'"') &&
           !name.contains(QStringLiteral("##"));
}

QString TConfigFileManager::PathOf(const QString& name) const {
    // ConfigDir is prefixed as it is: "Pad" becomes ConfigDir + "Pad.cfg".
    return AppInfo->ConfigDir + name + kExtension;
}

int TConfigFileManager::IndexOfName(const QString& name) const {
    for (qsizetype i = 0; i < ConfigNames.size(); ++i) {
        // The match ignores case, so "pad" finds a listed "Pad"; the first match wins.
        if (ConfigNames[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
}

QString TConfigFileManager::NameOf(const TConfigFile* profile) const {
    const Lock lock(csTimer);
    if (profile == nullptr) return {};
    // A linear search of the cache by pointer; a profile that is not cached gives an empty name.
    for (const auto& [name, held] : ConfigCache) {
        if (held.get() == profile) return name;
    }
    return {};
}

bool TConfigFileManager::SaveProfile(TConfigFile* profile) {
    const Lock lock(csTimer);
    const QString name = NameOf(profile);
    if (name.isEmpty()) return false;
    // An unmodified profile counts as saved. Otherwise the result is whether the file was written.
    return !profile->Modified || profile->Save(PathOf(name));
}

int TConfigFileManager::AddName(const QString& name) {
    // A name already listed in any case returns its index and is never inserted twice.
    if (const int existing = IndexOfName(name); existing >= 0) return existing;
    qsizetype at = 0;
    while (at < ConfigNames.size() && ConfigNames[at].compare(name, Qt::CaseInsensitive) < 0) ++at;
    ConfigNames.insert(at, name);
    return static_cast<int>(at);
}

TConfigFile* TConfigFileManager::CachedOrLoaded(const QString& name) {
    // operator[] makes an empty entry for an unknown name, and a freshly loaded profile fills it.
    // Later calls return the same object.
    std::unique_ptr<TConfigFile>& entry = ConfigCache[name];
    if (!entry) {
        entry = std::make_unique<TConfigFile>();
        entry->Load(PathOf(name));
    }
    return entry.get();
}

void TConfigFileManager::DestroyProfile(std::unique_ptr<TConfigFile> profile) {
    // A new profile may take the freed address; the engine must still see a change of profile.
    if (LastConfig == profile.get()) LastConfig = nullptr;
}

void TConfigFileManager::SaveIfModified() {
    if (CurrentConfig != nullptr && CurrentConfig->Modified) {
        CurrentConfig->Save(PathOf(ConfigNames[CurrentIndex]));
    }
}

void TConfigFileManager::Notify() {
    // Nothing is posted when there is no engine host.
    if (TEngineHost* host = GetEngineHost()) {
        host->PostToMainWindow(WM_QXD_PROFILE_CHANGED);
    }
}

void TConfigFileManager::Init() {
    const QString pattern = AppInfo->ConfigDir + QStringLiteral("*") + kExtension;
    LogFile.Info(kUnit, __LINE__, "TConfigFileManager::Init",
                 ("ConfigDir=" + pattern).toStdString());
    LogFile.DebugF("--- loading config list ---");
    // Hidden files are no profiles here: a name may never start with ".".
    const QStringList files =
        QDir(AppInfo->ConfigDir).entryList({QStringLiteral("*") + kExtension}, QDir::Files);
    for (const QString& file : files) {
        // The name is the file name without its last extension: "Race.v2.cfg" gives "Race.v2".
        const QString name = file.left(file.lastIndexOf(u'.'));
        if (IsValidProfileName(name)) AddName(name);
    }
    // The list is never empty: with no profile file, "Profile 1" is listed and loaded from a path
    // that does not exist.
    if (ConfigNames.isEmpty()) AddName(QStringLiteral("Profile 1"));
    LogFile.Debug(kUnit, __LINE__, "TConfigFileManager::Init",
                  "--- finished loading config list ---");

    const Lock lock(csTimer);
    // An unknown remembered name falls back to the first profile in the list.
    CurrentIndex = std::max(IndexOfName(AppInfo->FileName), 0);
    // The list's spelling names the file: the file system tells case apart.
    AppInfo->FileName = ConfigNames[CurrentIndex];
    LastSelected = CurrentIndex;
    CurrentConfig = CachedOrLoaded(AppInfo->FileName);
    ResetActiveJoysticks();
}

int TConfigFileManager::LoadConfigFile(int index, bool isAuto) {
    const Lock lock(csTimer);
    // Asking for the current profile again does nothing and reports success.
    if (index == CurrentIndex) return 0;
    if (index < 0 || index >= ConfigNames.size()) {
        LogFile.Error(kUnit, __LINE__, "TConfigFileManager::LoadConfigFile",
                      "Cannot load config file: specified index " + std::to_string(index) +
                          " is out of range");
        return -1;
    }
    const QString name = ConfigNames[index];
    LogFile.Info(kUnit, __LINE__, "TConfigFileManager::LoadConfigFile",
                 "Load config file " + Quoted(name));
    // The outgoing profile is saved and its held inputs are released before the switch.
    if (CurrentConfig != nullptr) {
        SaveIfModified();
        ReleaseAll(*CurrentConfig);
        if (RecvMessage != nullptr) RecvMessage->ClearButtons();
    }
    CurrentConfig = CachedOrLoaded(name);
    AppInfo->FileName = name;
    CurrentIndex = index;
    Notify();
    // Switches made by window matching (isAuto) leave LastSelected as the user's own choice, so
    // OnTargetWindowChanged can switch back to it.
    if (!isAuto) LastSelected = index;
    ResetActiveJoysticks();
    return 0;
}

int TConfigFileManager::LoadConfigFile(const QString& name) {
    const Lock lock(csTimer);
    const int index = IndexOfName(name);
    if (index < 0) {
        LogFile.Error(
            kUnit, __LINE__, "TConfigFileManager::LoadConfigFile",
            "Failed to load ConfigFile " + Quoted(name) + " - cannot be found in the list");
        return -1;
    }
    return LoadConfigFile(index, false);
}

int TConfigFileManager::LoadConfigFileByChar(QChar character) {
    const Lock lock(csTimer);
    const QChar wanted = AsciiLower(character);
    // Takes the first name starting with the character, but prefers one whose second character is
    // no letter or digit. With ["Abc", "A 2"] and 'a', index 0 is taken first and then replaced by
    // 1.
    int chosen = -1;
    for (qsizetype i = 0; i < ConfigNames.size(); ++i) {
        const QString& name = ConfigNames[i];
        if (name.isEmpty() || !IsAsciiLetterOrDigit(name[0]) || AsciiLower(name[0]) != wanted) {
            continue;
        }
        if (chosen < 0) chosen = static_cast<int>(i);
        if (name.size() < 2 || !IsAsciiLetterOrDigit(name[1])) {
            chosen = static_cast<int>(i);
            break;
        }
    }
    // No match returns -1 and leaves the profile unchanged.
    return chosen < 0 ? -1 : LoadConfigFile(chosen, false);
}

bool TConfigFileManager::NewConfigFile() {
    {
        // The lock is released before the dialog, so other holders of csTimer are not blocked
        // while the prompt is open.
        const Lock lock(csTimer);
        SaveIfModified();
    }
    return CreateConfigFileDialog(QStringLiteral("Create New Profile"), false);
}

bool TConfigFileManager::CopyConfigFile(int) {
    QString current;
    {
        const Lock lock(csTimer);
        SaveIfModified();
        current = ConfigNames[CurrentIndex];
    }
    return CreateConfigFileDialog(QStringLiteral("Copy \"%1\" to ...").arg(current), true);
}

bool TConfigFileManager::AskNewName(const QString& caption, QString& name, QString& overwritten,
                                    bool& created) {
    if (Prompts == nullptr) return false;
    QString text;
    for (;;) {
        // The last text is passed back to InputName on each retry. An empty or blank answer
        // cancels.
        text = Prompts->InputName(caption, text).trimmed();
        if (text.isEmpty()) return false;
        overwritten.clear();
        if (const int listed = IndexOfName(text); listed >= 0) {
            const TProfilePrompts::TAnswer answer = Prompts->Ask(
                kWarning, text + QStringLiteral(" already exists. Would you like to overwrite it?"),
                true);
            if (answer == TProfilePrompts::Cancel) return false;
            // No asks for another name; Cancel ends the whole operation.
            if (answer == TProfilePrompts::No) continue;
            overwritten = ConfigNames[listed];
        }
        // An overwrite keeps the listed spelling. Its file keeps the old content until the new
        // profile is saved, so nothing is lost when the operation gives up.
        const QString fileName = overwritten.isEmpty() ? text : overwritten;
        // Both the naming rules and a real write test must pass. CanWriteFile may create an empty
        // file, which it reports through created.
        if (CanNameProfile(text) && CanWriteFile(PathOf(fileName), created)) {
            name = fileName;
            return true;
        }
        Prompts->ShowError(kError, text + QStringLiteral(" is an invalid name."));
    }
}

bool TConfigFileManager::CreateConfigFileDialog(const QString& caption, bool isCopy) {
    const TConfigFile* source = nullptr;
    {
        const Lock lock(csTimer);
        source = CurrentConfig;
    }
    QString name;
    QString overwritten;
    bool created = false;
    if (!AskNewName(caption, name, overwritten, created)) return false;

    const Lock lock(csTimer);
    // The caption named the profile to copy; another one became current meanwhile.
    if (isCopy && CurrentConfig != source) {
        // A file made by the write test is removed again, so a cancelled copy leaves no empty
        // profile.
        if (created) QFile::remove(PathOf(name));
        return false;
    }
    // The outgoing profile's inputs are released before another one replaces it.
    ReleaseAll(*CurrentConfig);
    auto profile =
        isCopy ? std::make_unique<TConfigFile>(*CurrentConfig) : std::make_unique<TConfigFile>();
    // An overwrite reuses the listed name, so only a new name is added.
    if (overwritten.isEmpty()) AddName(name);
    std::unique_ptr<TConfigFile>& entry = ConfigCache[name];
    // Destroyed only now: the copy above may have been taken from it.
    if (entry) DestroyProfile(std::move(entry));
    entry = std::move(profile);
    CurrentConfig = entry.get();
    CurrentIndex = IndexOfName(name);
    // Marked modified so that it is written at the next save, replacing an overwritten file's old
    // content.
    CurrentConfig->Modified = true;
    LastSelected = CurrentIndex;
    AppInfo->FileName = name;
    ResetActiveJoysticks();
    return true;
}

bool TConfigFileManager::RenameConfigFile(int) {
    const TConfigFile* source = nullptr;
    QString oldName;
    {
        const Lock lock(csTimer);
        oldName = ConfigNames[CurrentIndex];
        // Saved so that there is a file to move with the latest content. A file that did not
        // load as a profile is not changed by the program unless the user edits the profile:
        // it moves as it is.
        if (CurrentConfig->Modified || !QFile::exists(PathOf(oldName))) {
            CurrentConfig->Save(PathOf(oldName));
        }
        source = CurrentConfig;
    }
    const QString caption = QStringLiteral("Rename \"%1\" to ...").arg(oldName);
    QString text = oldName;
    while (Prompts != nullptr) {
        text = Prompts->InputName(caption, text).trimmed();
        if (text.isEmpty()) break;
        // Any listed name that matches without regard to case is refused, the old name included. A
        // rename that changes only case is therefore refused too.
        if (IndexOfName(text) >= 0) {
            Prompts->ShowError(kError, text + QStringLiteral(" already exists."));
            continue;
        }
        Lock lock(csTimer);
        // The prompt named a profile that is no longer current: nothing is renamed.
        if (CurrentConfig != source) break;
        // QFile::rename never replaces an existing file.
        if (!CanNameProfile(text) || !QFile::rename(PathOf(oldName), PathOf(text))) {
            // The lock is released before the error prompt and retaken on the next attempt.
            lock.unlock();
            Prompts->ShowError(kError, text + QStringLiteral(" is a invalid name."));
            continue;
        }
        // The name is removed and inserted again so the list stays sorted; CurrentIndex follows it
        // to its new place.
        ConfigNames.removeAt(CurrentIndex);
        CurrentIndex = AddName(text);
        std::unique_ptr<TConfigFile> owned;
        if (const auto old = ConfigCache.find(oldName); old != ConfigCache.end()) {
            owned = std::move(old->second);
            ConfigCache.erase(old);
        }
        // The current profile is always cached under its name: the entry moves with it.
        ConfigCache[text] = std::move(owned);
        AppInfo->FileName = text;
        break;
    }
    // LastSelected follows CurrentIndex even when nothing was renamed, and the result is always
    // true.
    const Lock lock(csTimer);
    LastSelected = CurrentIndex;
    return true;
}

bool TConfigFileManager::DeleteConfigFile(int) {
    // Refused while one profile or fewer is listed, so the list never becomes empty.
    if (ConfigNames.size() <= 1) {
        if (Prompts != nullptr) {
            Prompts->ShowError(kError, QStringLiteral("At least one profile must be kept!"));
        }
        return false;
    }
    const TConfigFile* source = nullptr;
    QString name;
    {
        const Lock lock(csTimer);
        source = CurrentConfig;
        name = ConfigNames[CurrentIndex];
    }
    if (Prompts == nullptr ||
        Prompts->Ask(kWarning,
                     QStringLiteral("Are you sure to delete a profile \"%1\" ?").arg(name),
                     false) != TProfilePrompts::Yes) {
        return false;
    }

    const Lock lock(csTimer);
    // The question named a profile that is no longer current: nothing is deleted.
    if (CurrentConfig != source) return false;
    const int deleted = CurrentIndex;
    QFile::remove(PathOf(name));
    ConfigNames.removeAt(deleted);
    // Deleting the last entry moves to the one before it; otherwise the next profile slides into
    // the same index. Deleting index 2 of 3 selects index 1.
    if (CurrentIndex >= ConfigNames.size()) CurrentIndex = deleted - 1;
    ReleaseAll(*CurrentConfig);
    // The deleted profile leaves the cache, so a later profile of the same name loads fresh from
    // disk.
    for (auto entry = ConfigCache.begin(); entry != ConfigCache.end(); ++entry) {
        if (entry->second.get() == CurrentConfig) {
            DestroyProfile(std::move(entry->second));
            ConfigCache.erase(entry);
            break;
        }
    }
    const QString current = ConfigNames[CurrentIndex];
    CurrentConfig = CachedOrLoaded(current);
    AppInfo->FileName = current;
    LastSelected = CurrentIndex;
    ResetActiveJoysticks();
    return true;
}

bool TConfigFileManager::SaveConfigFile(int) {
    const Lock lock(csTimer);
    // Writes the profile even when it is unmodified.
    const QString name = ConfigNames[CurrentIndex];
    LogFile.Info(kUnit, __LINE__, "TConfigFileManager::SaveConfigFile",
                 "Save config file " + Quoted(name));
    CurrentConfig->Save(PathOf(name));
    return true;
}

void TConfigFileManager::OnTargetWindowChanged(const QString& path, const QString& title) {
    const Lock lock(csTimer);
    if (AppLinkManager == nullptr) return;
    // An empty path stands for the desktop and is matched as DesktopPath.
    const QString target =
        path.isEmpty() ? QString::fromLatin1(TAppLinkManager::DesktopPath) : path;
    const QByteArray pathText = target.toUtf8();
    const QByteArray titleText = title.toUtf8();
    // A matching link switches only to a listed profile that is not already current. Any match
    // ends the method, so the default behaviour below is not applied.
    if (const int link = AppLinkManager->FindMatch(target); link >= 0) {
        const int index = IndexOfName(AppLinkManager->Items[link].Config);
        if (index >= 0 && index != CurrentIndex) {
            LogFile.DebugF("Switching config file [Path='%s', Title='%s']", pathText.constData(),
                           titleText.constData());
            LoadConfigFile(index, true);
        }
        return;
    }
    // With no match and the user's own choice already current, nothing changes.
    if (CurrentIndex == LastSelected) return;
    switch (AppLinkManager->DefaultBehavior) {
        case TAppLinkManager::BehaviorLastSelected:
            LogFile.DebugF(
                "Switching back to the last selected config [Path='%s', Title='%s', "
                "LastSelected=%d]",
                pathText.constData(), titleText.constData(), LastSelected);
            LoadConfigFile(LastSelected, false);
            break;
        case TAppLinkManager::BehaviorDefaultConfig:
            LogFile.DebugF("Switching to the default config [Path='%s', Title='%s']",
                           pathText.constData(), titleText.constData());
            // This goes by name, so a default that is not listed only logs an error.
            LoadConfigFile(AppLinkManager->DefaultConfig);
            break;
        default:
            break;
    }
}

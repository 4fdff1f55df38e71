#pragma once
// The profiles of the configuration folder: the sorted list of their names, the current one, a
// cache of every profile loaded during the run and the one the user chose last by hand.
// Switches come from the main thread and from the timer thread; every change is made with
// csTimer held, and never while a question to the user is open.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>

class TConfigFile;

// The questions the manager asks; the main window shows them as dialogs, tests script them.
class TProfilePrompts {
public:
    enum TAnswer { Yes, No, Cancel };

    virtual ~TProfilePrompts() = default;
    // The profile-name prompt showing text; the text left in it, empty when cancelled.
    virtual QString InputName(const QString& caption, const QString& text) = 0;
    // A question without icon, Yes/No, or Yes/No/Cancel when withCancel.
    virtual TAnswer Ask(const QString& caption, const QString& text, bool withCancel) = 0;
    virtual void ShowError(const QString& caption, const QString& text) = 0;
};

class TConfigFileManager {
public:
    explicit TConfigFileManager(TProfilePrompts* prompts = nullptr);
    ~TConfigFileManager();
    TConfigFileManager(const TConfigFileManager&) = delete;
    TConfigFileManager& operator=(const TConfigFileManager&) = delete;

    void Init();

    // 0 switched or already current, -1 index out of range. isAuto: an application link chose
    // it, which is no choice by hand.
    int LoadConfigFile(int index, bool isAuto);
    // -1 when no listed name equals it ignoring case; a choice by hand.
    int LoadConfigFile(const QString& name);
    // The first profile whose name starts with the letter or digit, preferring one whose second
    // character is neither; -1 none.
    int LoadConfigFileByChar(QChar character);

    bool NewConfigFile();
    bool CopyConfigFile(int index);
    bool RenameConfigFile(int index);
    bool DeleteConfigFile(int index);
    bool SaveConfigFile(int index);

    // The window in front changed: the application links choose the profile.
    void OnTargetWindowChanged(const QString& path, const QString& title);

    // Position of the name in ConfigNames ignoring case; -1 none.
    int IndexOfName(const QString& name) const;
    // The name of a profile object the manager still holds, current or not; empty once the
    // profile was deleted or overwritten (its object is then gone).
    QString NameOf(const TConfigFile* profile) const;
    // Writes a modified profile the manager holds to its file now, for one that is no longer
    // current and so would not be saved by a switch or at exit. False when the manager no
    // longer holds it or the file cannot be written.
    bool SaveProfile(TConfigFile* profile);
    // A name that stays a plain file of the configuration folder: no folder separator, no NUL,
    // and no leading "." (which would hide it or name "." and "..").
    static bool IsValidProfileName(const QString& name);
    // A name a new or renamed profile may take: a valid name that a profile-switch entry can
    // hold (no double quote, no "##") and that the settings file gives back as it was (no
    // leading or trailing blanks). Typed names are trimmed before this check.
    static bool CanNameProfile(const QString& name);

    // Sorted ignoring case; holds no two names that differ only in case.
    QStringList ConfigNames;
    std::int32_t CurrentIndex = -1;
    TConfigFile* CurrentConfig = nullptr;
    // Keyed by the exact name; owns every profile object.
    std::map<QString, std::unique_ptr<TConfigFile>> ConfigCache;
    std::int32_t LastSelected = 0;

private:
    QString PathOf(const QString& name) const;
    int AddName(const QString& name);
    TConfigFile* CachedOrLoaded(const QString& name);
    // Drops a profile object that Delete or an overwrite destroys, and every pointer to it.
    void DestroyProfile(std::unique_ptr<TConfigFile> profile);
    void SaveIfModified();
    bool CreateConfigFileDialog(const QString& caption, bool isCopy);
    // The user's answer of CreateConfigFileDialog: the accepted name and the listed name it
    // overwrites (empty when new); false when cancelled.
    // created: the check made the file, which must go again when the operation gives up.
    bool AskNewName(const QString& caption, QString& name, QString& overwritten, bool& created);
    void Notify();

    TProfilePrompts* Prompts;
};

extern TConfigFileManager* ConfigFileManager;

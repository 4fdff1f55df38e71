#pragma once
// One profile: what each input of up to 32 joysticks does, the button aliases and the
// profile-wide options, kept in an INI file of its own.

#include "Joystick.h"

#include <QString>

#include <array>
#include <cstdint>

namespace platform::ini {
class IniFile;
}

// Buttons 1 to this many can be covered by a profile.
constexpr std::int32_t MaxNumberOfButtons = NumButtons - SlotButton1;

// Where an input takes its value from: source alone (second < 0), or both pressed together.
struct TButtonAlias {
    std::int32_t source;
    std::int32_t second;
};

class TConfigFile {
public:
    static constexpr std::int32_t FileVersion = 57;

    TConfigFile();

    void Clear();
    // Replaces the whole content from the file; a file that is not a profile gives the defaults.
    void Load(const QString& path);
    // Writes the whole content, keeping what it does not write. False when the file cannot be
    // written; the profile then stays modified.
    bool Save(const QString& path);

    // The file's content without the file: Load and Save are these around an IniFile. False
    // when the content is no profile (the defaults of Clear stay).
    bool LoadFromIni(const platform::ini::IniFile& file);
    void SaveToIni(platform::ini::IniFile& file) const;

    static void WriteEntry(platform::ini::IniFile& file, const QString& section, const QString& key,
                           const TJoyButton& button);

    // The values after construction are those of Clear.
    bool Modified;
    std::int32_t NumberOfJoysticks;
    std::array<TJoystick, MaxJoysticks> Joysticks;
    std::int32_t NumberOfButtons;
    std::array<TButtonAlias, NumButtons> ButtonAlias;
    std::int32_t DisplayMode;
    bool UseDiagonalInput;
    bool UsePOV8Way;
    std::int32_t Threshold;   // per mille of full deflection
    std::int32_t Threshold2;  // stick 2
    std::int32_t KeySendMode;
    QString SoundFile;
    QString ImageFile;
};

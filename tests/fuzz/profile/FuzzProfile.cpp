// Arbitrary bytes as a profile file: reading must never crash, and once written, a profile
// reads back to the same text. (The first writing may drop what the form cannot hold, such as
// kinds without a text of their own.)

#include "ConfigFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Text.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

QString Written(const TConfigFile& profile) {
    platform::ini::IniFile file;
    profile.SaveToIni(file);
    return file.toText();
}

// Loads the text into profile and writes it again.
QString Rewritten(const QString& text, TConfigFile& profile) {
    platform::ini::IniFile file;
    file.loadFromText(text);
    if (!profile.LoadFromIni(file)) __builtin_trap();
    return Written(profile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Profiles are large; one pair serves every input.
    static const auto first = std::make_unique<TConfigFile>();
    static const auto second = std::make_unique<TConfigFile>();

    platform::ini::IniFile file;
    file.loadFromText(
        platform::text::decode(QByteArrayView(reinterpret_cast<const char*>(data), size)));
    if (!first->LoadFromIni(file)) return 0;
    for (int j = 0; j < first->NumberOfJoysticks; ++j) {
        for (const TJoyButton& button : first->Joysticks[j].Buttons) {
            button.GetDescription();
            button.GetAutoRepeatText();
        }
    }

    const QString text = Rewritten(Written(*first), *second);
    if (Rewritten(text, *first) != text) __builtin_trap();
    return 0;
}

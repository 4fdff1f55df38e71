#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <span>
#include <string_view>

namespace {

const QString kVersion = QStringLiteral("Marvokin Ver5.9");
// Written for the program's name, not the path it was started by.
const QString kUsage = QStringLiteral(
    "Usage: Marvokin [options] [profile]\n"
    "Turns game-controller input into keyboard and mouse input by profiles.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Displays this help and ends.\n"
    "  -v, --version  Displays the version and ends.\n"
    "\n"
    "Arguments:\n"
    "  profile        The profile to make current: its name, or the path of its .cfg\n"
    "                 file, whose folder then holds the settings. When Marvokin runs\n"
    "                 already, it switches to the profile and comes to the front.\n"
    "                 A name that begins with \"-\" follows \"--\".\n");
const QString kEndOfOptions = QStringLiteral("--");
const QString kStandardInput = QStringLiteral("-");

// The options that the application object and its X11 platform take for themselves, written
// with one dash or two: those followed by their value, those that stand alone, and those with
// their value after "=". A valued option at the end goes too: the later reading of what the
// application object leaves decides on it.
constexpr std::u16string_view kToolkitValued[] = {u"platform",
                                                  u"platformpluginpath",
                                                  u"platformtheme",
                                                  u"plugin",
                                                  u"qwindowgeometry",
                                                  u"geometry",
                                                  u"qwindowtitle",
                                                  u"title",
                                                  u"qwindowicon",
                                                  u"icon",
                                                  u"session",
                                                  u"style",
                                                  u"stylesheet",
                                                  u"display",
                                                  u"name",
                                                  u"visual",
                                                  u"qmljsdebugger"};
constexpr std::u16string_view kToolkitFlags[] = {
    u"reverse", u"testability", u"nograb", u"dograb", u"widgetcount", u"qdevel", u"qdebug"};
constexpr std::u16string_view kToolkitWithValue[] = {u"style=", u"stylesheet=", u"qmljsdebugger="};

bool IsOneOf(QStringView name, std::span<const std::u16string_view> names) {
    return std::ranges::any_of(names, [name](std::u16string_view known) { return name == known; });
}

bool BeginsWithOneOf(QStringView name, std::span<const std::u16string_view> prefixes) {
    return std::ranges::any_of(
        prefixes, [name](std::u16string_view prefix) { return name.startsWith(prefix); });
}

TCommandLine Refused(const QString& error) {
    return {
        TCommandLine::Refuse,
        QStringLiteral("Marvokin: %1\nTry 'Marvokin --help' for more information.\n").arg(error),
        {}};
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments)) return Refused(parser.errorText());
    if (parser.isSet(help)) return {TCommandLine::Print, kUsage, {}};
    if (parser.isSet(version)) return {TCommandLine::Print, kVersion + u'\n', {}};
    // The parser takes a lone "-" for a name; before "--" it is an option all the same.
    const qsizetype optionsEnd = arguments.indexOf(kEndOfOptions);
    if (arguments.mid(0, optionsEnd < 0 ? arguments.size() : optionsEnd).contains(kStandardInput)) {
        return Refused(QStringLiteral("Unknown option '-'."));
    }
    return {TCommandLine::Run, {}, parser.positionalArguments().mid(0, 1)};
}

QStringList WithoutToolkitOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i == 0 || !argument.startsWith(u'-')) {
            kept << argument;
            continue;
        }
        // The toolkit reads its options wherever they stand, "--" or not.
        const QStringView name = QStringView(argument).mid(argument.startsWith(u"--") ? 2 : 1);
        if (IsOneOf(name, kToolkitValued)) {
            ++i;
        } else if (!IsOneOf(name, kToolkitFlags) && !BeginsWithOneOf(name, kToolkitWithValue)) {
            kept << argument;
        }
    }
    return kept;
}

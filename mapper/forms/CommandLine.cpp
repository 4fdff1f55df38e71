#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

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

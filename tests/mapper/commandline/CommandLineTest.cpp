/*
 * Tests command-line handling at three levels. ParseCommandLine chooses to run, print text or
 * refuse, and picks the profile from the plain arguments. WithoutToolkitOptions first strips the
 * toolkit's own options and their values. Finally the built program is started with every display
 * variable removed and must still answer its line. The first two tests call the functions directly
 * with a program path as argument zero; the third runs the binary through QProcess and checks the
 * exit code and both output streams.
 */
#include "CommandLine.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Options are never profile names: the usage and the version are printed, anything else that
// begins with "-" is refused, and only a plain argument names a profile.
TEST(CommandLine, OptionsAreAnsweredOrRefusedAndOnlyPlainArgumentsNameAProfile) {
    // textStart is only a prefix of the expected text and is nullptr for Run cases, whose text
    // must be empty. A second plain argument is ignored. An unknown option refuses even after
    // --help. A lone "-" is refused, but after "--" every argument, even "--help", can name the
    // profile. Refusals show the option name without its dashes.
    const struct {
        QStringList arguments;
        TCommandLine::TAction action;
        const char* textStart;
        QStringList profile;
    } cases[] = {
        {{}, TCommandLine::Run, nullptr, {}},
        {{"Racing"}, TCommandLine::Run, nullptr, {"Racing"}},
        {{"/games/Racing.cfg", "ignored"}, TCommandLine::Run, nullptr, {"/games/Racing.cfg"}},
        {{"--help"}, TCommandLine::Print, "Usage: Marvokin [options] [profile]\n", {}},
        {{"-h", "Racing"}, TCommandLine::Print, "Usage: Marvokin", {}},
        {{"--version"}, TCommandLine::Print, "Marvokin Ver5.9\n", {}},
        {{"Racing", "-v"}, TCommandLine::Print, "Marvokin Ver5.9\n", {}},
        {{"--bogus"}, TCommandLine::Refuse, "Marvokin: Unknown option 'bogus'.\n", {}},
        {{"-x", "Racing"}, TCommandLine::Refuse, "Marvokin: Unknown option 'x'.\n", {}},
        {{"--help", "--bogus"}, TCommandLine::Refuse, "Marvokin: Unknown option 'bogus'.\n", {}},
        {{"--help=yes"}, TCommandLine::Refuse, "Marvokin: Unexpected value after '--help'.\n", {}},
        {{"-"}, TCommandLine::Refuse, "Marvokin: Unknown option '-'.\n", {}},
        {{"--", "-odd"}, TCommandLine::Run, nullptr, {"-odd"}},
        {{"--", "-"}, TCommandLine::Run, nullptr, {"-"}},
        {{"--", "--help"}, TCommandLine::Run, nullptr, {"--help"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // Argument zero is added here so that each case lists only what the user typed; the parsed
        // profile must never include it.
        const TCommandLine line = ParseCommandLine(QStringList{"/usr/bin/Marvokin"} + c.arguments);
        EXPECT_EQ(line.Action, c.action);
        if (c.action == TCommandLine::Run) {
            EXPECT_TRUE(line.Text.isEmpty());
        } else {
            EXPECT_TRUE(line.Text.startsWith(QString::fromUtf8(c.textStart)))
                << line.Text.toStdString();
        }
        EXPECT_EQ(line.Profile, c.profile);
    }
}

// The toolkit's own options, with their values, are not the program's: they go before the line
// is read, so that the line can be read before the display is opened.
TEST(CommandLine, TheToolkitsOwnOptionsGoBeforeTheLineIsRead) {
    // Options that take a separate value (-display, -platform, -session, -name, -geometry, -title,
    // -icon) remove the next argument too. Options written with "=" (-style=, -stylesheet=,
    // -qmljsdebugger=) and bare flags (-reverse, -nograb) remove one argument. One or two dashes
    // are treated alike. A trailing option without its value is still removed, while a longer name
    // such as -displayx is kept.
    const struct {
        QStringList arguments;
        QStringList kept;
    } cases[] = {
        {{"-x"}, {"-x"}},
        {{"-display", ":5", "-x"}, {"-x"}},
        {{"--platform", "offscreen", "Racing"}, {"Racing"}},
        {{"-style=fusion", "--stylesheet=a.qss", "-reverse", "-nograb", "Racing"}, {"Racing"}},
        {{"-session", "1234_5", "Racing"}, {"Racing"}},
        {{"-qmljsdebugger=port:1234", "--help"}, {"--help"}},
        {{"-name", "Other", "-geometry", "10x10", "-title", "T", "-icon", "i.png"}, {}},
        // The toolkit reads its options also after "--".
        {{"--", "-display", ":5", "-odd"}, {"--", "-odd"}},
        {{"-", "--"}, {"-", "--"}},
        {{"Racing", "-platform"}, {"Racing"}},
        {{"-displayx", "-stylesheet"}, {"-displayx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(WithoutToolkitOptions(QStringList{"/usr/bin/Marvokin"} + c.arguments),
                  QStringList{"/usr/bin/Marvokin"} + c.kept);
    }
}

// Without a display the program still answers its line: the usage, or a refusal with status 1,
// never the toolkit's abort.
TEST(CommandLine, TheProgramAnswersItsLineWithoutADisplay) {
    const struct {
        QStringList arguments;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"-x"}, 1, "", "Marvokin: Unknown option 'x'.\n"},
        {{"-display", ":5", "--bogus"}, 1, "", "Marvokin: Unknown option 'bogus'.\n"},
        {{"--platform", "xcb", "--help=yes"}, 1, "", "Marvokin: Unexpected value after '--help'."},
        {{"--help"}, 0, "Usage: Marvokin [options] [profile]\n", ""},
        {{"-style", "fusion", "--version"}, 0, "Marvokin Ver5.9\n", ""},
    };
    // Removing these variables leaves the toolkit with no display to open, so the program must
    // parse and answer before it opens one. The rest of the environment is passed on unchanged.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(environment);
        // QProcess supplies the program path itself, so only the user's arguments are passed.
        program.start(QStringLiteral(MARVOKIN_PROGRAM), c.arguments);
        // If the program hangs, the wait gives up after 60 seconds and the ASSERT ends the whole
        // test rather than reading from a running process.
        ASSERT_TRUE(program.waitForFinished(60000));
        // A normal exit rules out the abort or crash the test comment above excludes.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        // Refusal cases expect "" on standard output, which any output starts with, so for them
        // only standard error is checked. The third case's expected error omits the newline, so it
        // is compared as a prefix only.
        EXPECT_TRUE(program.readAllStandardOutput().startsWith(c.out));
        const QByteArray err = program.readAllStandardError();
        EXPECT_TRUE(err.startsWith(c.err)) << err.toStdString();
    }
}

}  // namespace

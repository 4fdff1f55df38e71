#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Options are never profile names: the usage and the version are printed, anything else that
// begins with "-" is refused, and only a plain argument names a profile.
TEST(CommandLine, OptionsAreAnsweredOrRefusedAndOnlyPlainArgumentsNameAProfile) {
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

}  // namespace

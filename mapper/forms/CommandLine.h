#pragma once
// The program's command line: at most one profile, as a name or the path of its .cfg file, or a
// request for the usage or the version. An argument that begins with "-" is an option, never a
// profile name ("--" ends the options). Reading it touches nothing, a running instance least.

#include <QString>
#include <QStringList>

struct TCommandLine {
    enum TAction { Run, Print, Refuse };
    TAction Action = Run;
    // The usage or the version for standard output, or why the line is refused for standard
    // error.
    QString Text;
    // The profile given, as the settings object takes it: empty or one argument.
    QStringList Profile;
};

// arguments: the program's name first, as the application object gives them.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The arguments without the toolkit's own options and their values (the display, the platform,
// the style, the session and the like), as the application object will take them away; so that
// the line can be read before the display is opened, which fails without one.
QStringList WithoutToolkitOptions(const QStringList& arguments);

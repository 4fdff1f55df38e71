// Writes high-score tables with the game's own writer into the folder given: the default table,
// and one with names of every length, in code page 936 and at the name's limit.
#include "tank/game/rules/DefineSpriteHiscore.h"

#include "tests/fuzz/SeedFolder.h"

#include <QFile>

#include <string>

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    const double now = 46000.25;
    tank::THiscoreTable table;
    table.LoadBytes({}, now);
    bool ok = table.Save(
        QFile::encodeName(folder->filePath(QStringLiteral("default.dat"))).toStdString());
    const char* names[] = {"", "P1", "\xcd\xe6\xbc\xd2", "FIFTEEN-BYTES-X", "\xb0\xa1"};
    for (int i = 0; i < 12; ++i)
        table.Insert(names[i % std::size(names)], 1000 * (i + 1) * (i % 3 + 1), now + i);
    ok = ok && table.Save(
                   QFile::encodeName(folder->filePath(QStringLiteral("played.dat"))).toStdString());
    return ok ? 0 : 1;
}

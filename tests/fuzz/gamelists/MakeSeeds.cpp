// Writes the picture and wave lists the data generator ships into the folder given.
#include "tools/tankdata/ImageListFormat.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) return 1;
    for (const auto& [name, text] :
         {std::pair{tankdata::kImageListFile, tankdata::formatImageList()},
          std::pair{tankdata::kWaveListFile, tankdata::formatWaveList()}}) {
        QFile file(folder.filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size())
            return 1;
    }
    return 0;
}

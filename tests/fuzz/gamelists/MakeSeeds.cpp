// Writes the picture and wave lists the data generator ships into the folder given.
#include "tank/game/files/ImageListFormat.h"

#include "tests/fuzz/SeedFolder.h"

#include <QDir>
#include <QFile>

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    for (const auto& [name, text] :
         {std::pair{tankdata::kImageListFile, tankdata::formatImageList()},
          std::pair{tankdata::kWaveListFile, tankdata::formatWaveList()}}) {
        QFile file(folder->filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size())
            return 1;
    }
    return 0;
}

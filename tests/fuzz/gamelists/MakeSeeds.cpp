// Writes the picture and wave lists the data generator ships into the folder given.
#include "tank/game/files/ImageListFormat.h"

#include "tests/fuzz/SeedFolder.h"

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    const bool ok =
        WriteSeed(*folder, QLatin1String(tankdata::kImageListFile), tankdata::formatImageList()) &&
        WriteSeed(*folder, QLatin1String(tankdata::kWaveListFile), tankdata::formatWaveList());
    return ok ? 0 : 1;
}

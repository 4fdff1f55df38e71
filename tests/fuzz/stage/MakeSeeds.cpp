// Writes each stage the data generator ships as one record into the folder given.
#include "tank/game/files/StageRecord.h"
#include "tools/tankdata/Stages.h"

#include "tests/fuzz/SeedFolder.h"

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    int index = 0;
    for (const tank::TStageRecord& stage : tankdata::stages()) {
        const tank::TStageRecordBytes record = tank::EncodeStageRecord(stage);
        if (!WriteSeed(*folder, QStringLiteral("stage-%1.rec").arg(index++),
                       QByteArrayView(record.data(), qsizetype(record.size()))))
            return 1;
    }
    return 0;
}

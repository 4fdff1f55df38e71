/*
 * Converts between a 6000-byte record of Stage.Dat and TStageRecord, field by field at fixed
 * offsets, with numbers little-endian. DecodeStageRecord passes both picture names through
 * StagePictureName, while the stage name is kept as read. EncodeStageRecord writes the fields back
 * in the same places.
 */
#include "tank/game/files/StageRecord.h"

#include <QtEndian>

#include <algorithm>

namespace tank {

namespace {

std::string shortString(std::span<const std::uint8_t, StageRecordSize> data, int offset) {
    // The length byte is clamped to 63 so the read stays inside the 64-byte field: a length byte
    // of 200 yields 63 bytes.
    const int length = std::min<int>(data[std::size_t(offset)], StageTextLength);
    return std::string(reinterpret_cast<const char*>(data.data()) + offset + 1,
                       std::size_t(length));
}

std::uint16_t word(std::span<const std::uint8_t, StageRecordSize> data, int offset) {
    return qFromLittleEndian<std::uint16_t>(data.data() + offset);
}

void putShortString(TStageRecordBytes& data, int offset, std::string_view text) {
    const std::size_t length = std::min<std::size_t>(text.size(), StageTextLength);
    data[std::size_t(offset)] = std::uint8_t(length);
    // Bytes after the text keep their earlier value, which is zero in a freshly built record.
    std::copy_n(text.begin(), length, data.begin() + offset + 1);
}

void putWord(TStageRecordBytes& data, int offset, std::uint16_t value) {
    qToLittleEndian(value, data.data() + offset);
}

// Where cell (c, r) of a layer starts, from the layer's offset.
int cellOffset(int col, int row) {
    // Each column holds 30 cells of 2 bytes, so it takes 60 bytes: cell (2, 3) is at 64, and a
    // layer spans 2400 bytes, so the ground runs 1200 to 3600 and the wall runs 3600 to 6000.
    return 60 * (col - 1) + 2 * (row - 1);
}

}  // namespace

std::string StagePictureName(std::string_view name) {
    // The name is cut to 63 characters before it is checked, so the checks see the same name that
    // is returned.
    name = name.substr(0, std::min<std::size_t>(name.size(), StageTextLength));
    // A leading slash, a colon (a drive or stream name) or an embedded NUL each reject the name.
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return {};
    std::size_t start = 0;
    // Walks the parts between '/' or '\\'. Letting start reach size visits a trailing empty part,
    // and the loop ends when start is size + 1. "a/../b" fails on "..".
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == ".." || part == ".") return {};
        start = end + 1;
    }
    return std::string(name);
}

TStageRecord DecodeStageRecord(std::span<const std::uint8_t, StageRecordSize> data) {
    TStageRecord r;
    r.Name = shortString(data, 0);
    r.BackPicture = StagePictureName(shortString(data, 64));
    r.BackColor = qFromLittleEndian<std::uint32_t>(data.data() + 128);
    r.FlagA = data[132];
    r.FlagB = data[133];
    for (int k = 0; k < 24; ++k) r.EnemyCounts[std::size_t(k)] = word(data, 144 + 2 * k);
    for (int k = 0; k < 8; ++k) r.ReservedCounts[std::size_t(k)] = word(data, 192 + 2 * k);
    r.MaxEnemies = word(data, 208);
    r.SkipMask = word(data, 210);
    r.HiddenBonuses = data[212];
    r.CurtainPicture = StagePictureName(shortString(data, 224));
    for (int c = 1; c <= StageColumns; ++c)
        for (int row = 1; row <= StageRows; ++row) {
            const std::size_t i = TStageRecord::layerIndex(c, row);
            // The stored 16 bits are read as signed, so 0xFFFF becomes -1, the empty chip.
            r.Ground[i] = std::int16_t(word(data, 1200 + cellOffset(c, row)));
            r.Wall[i] = std::int16_t(word(data, 3600 + cellOffset(c, row)));
        }
    return r;
}

TStageRecordBytes EncodeStageRecord(const TStageRecord& r) {
    // Zero-filling gives every unnamed byte the 0 the format requires.
    TStageRecordBytes data{};
    putShortString(data, 0, r.Name);
    putShortString(data, 64, r.BackPicture);
    qToLittleEndian(r.BackColor, data.data() + 128);
    data[132] = r.FlagA;
    data[133] = r.FlagB;
    for (int k = 0; k < 24; ++k) putWord(data, 144 + 2 * k, r.EnemyCounts[std::size_t(k)]);
    for (int k = 0; k < 8; ++k) putWord(data, 192 + 2 * k, r.ReservedCounts[std::size_t(k)]);
    putWord(data, 208, r.MaxEnemies);
    putWord(data, 210, r.SkipMask);
    data[212] = r.HiddenBonuses;
    putShortString(data, 224, r.CurtainPicture);
    for (int c = 1; c <= StageColumns; ++c)
        for (int row = 1; row <= StageRows; ++row) {
            const std::size_t i = TStageRecord::layerIndex(c, row);
            putWord(data, 1200 + cellOffset(c, row), std::uint16_t(r.Ground[i]));
            putWord(data, 3600 + cellOffset(c, row), std::uint16_t(r.Wall[i]));
        }
    return data;
}

}  // namespace tank

/*
 * Stores a game save as one fixed-size record. TSaveRecord lays its fields at fixed offsets in a
 * zeroed byte array and reads them back. WriteSaveFile computes a checksum with the checksum field
 * zero, stores it there and scrambles the whole record. ReadSaveFile undoes the scramble,
 * recomputes the checksum the same way and compares the two. File names pass through
 * ResolveGameFile, which finds files whatever the case of the name.
 */
#include "tank/CommonDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tank {

namespace {

// Any fixed 22 bytes serve; files written with another key fail the checksum.
constexpr std::array<std::uint8_t, 22> ScrambleKey{'F', 'e', 'r', 'r', 'o', 'b', 'r', 'a',
                                                   'n', 'd', '-', 'S', 'a', 'v', 'e', 'K',
                                                   'e', 'y', '-', '2', '2', '!'};

// Offsets and room of the record's fields.
constexpr std::size_t OffChecksum = 0;
// Each short string takes a length byte plus its room: 1 + 255 bytes from 8 end at 263, so the
// session starts at 264.
constexpr std::size_t OffGameType = 4;
constexpr std::size_t OffProvider = 8;
constexpr std::size_t OffSession = 264;
constexpr std::size_t OffPlayer = 520;
constexpr std::size_t OffStartTime = 536;
constexpr std::size_t OffSaveTime = 544;
constexpr std::size_t OffStartDifficulty = 552;
constexpr std::size_t OffDifficulty = 554;
constexpr std::size_t OffStartCredits = 556;
constexpr std::size_t OffCredits = 558;
constexpr std::size_t OffStageIndex = 560;
constexpr std::size_t OffStageNumber = 562;
constexpr std::size_t OffPlayers = 628;
constexpr std::size_t LongStringRoom = 255;
constexpr std::size_t NameRoom = 15;

// Copies the value's bytes as they lie in memory, so the record is little-endian; the assertion
// stops a build for a big-endian target.
template <typename T>
void put(TSaveRecord::Bytes& data, std::size_t offset, T value) {
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(data.data() + offset, &value, sizeof value);
}

template <typename T>
T get(const TSaveRecord::Bytes& data, std::size_t offset) {
    T value;
    std::memcpy(&value, data.data() + offset, sizeof value);
    return value;
}

// Writes a length byte and then at most room characters, so a 20-character name with room 15 keeps
// its first 15. The rest of the field stays as it was, which is zero in a fresh record.
void putShortString(TSaveRecord::Bytes& data, std::size_t offset, std::size_t room,
                    const std::string& text) {
    const std::size_t length = std::min(text.size(), room);
    data[offset] = std::uint8_t(length);
    std::memcpy(data.data() + offset + 1, text.data(), length);
}

std::string getShortString(const TSaveRecord::Bytes& data, std::size_t offset, std::size_t room) {
    // Caps the stored length at room so a corrupt length byte cannot read into the next field.
    const std::size_t length = std::min<std::size_t>(data[offset], room);
    return std::string(reinterpret_cast<const char*>(data.data() + offset + 1), length);
}

}  // namespace

TSaveRecord::Bytes TSaveRecord::ToBytes() const {
    // Zeroed first, so padding and unused string room are written as zeros and count in the
    // checksum as zeros.
    Bytes data{};
    put(data, OffChecksum, Checksum);
    put(data, OffGameType, GameType);
    putShortString(data, OffProvider, LongStringRoom, ProviderName);
    putShortString(data, OffSession, LongStringRoom, SessionName);
    putShortString(data, OffPlayer, NameRoom, PlayerName);
    put(data, OffStartTime, GameStartTime);
    put(data, OffSaveTime, SaveTime);
    put(data, OffStartDifficulty, StartDifficulty);
    put(data, OffDifficulty, Difficulty);
    put(data, OffStartCredits, StartCredits);
    put(data, OffCredits, Credits);
    put(data, OffStageIndex, StageIndex);
    put(data, OffStageNumber, StageNumber);
    for (std::size_t i = 0; i < Players.size(); ++i)
        std::memcpy(data.data() + OffPlayers + i * SavedPlayerSize, Players[i].data(),
                    SavedPlayerSize);
    return data;
}

TSaveRecord TSaveRecord::FromBytes(const Bytes& data) {
    TSaveRecord rec;
    rec.Checksum = get<std::uint32_t>(data, OffChecksum);
    rec.GameType = get<std::int32_t>(data, OffGameType);
    rec.ProviderName = getShortString(data, OffProvider, LongStringRoom);
    rec.SessionName = getShortString(data, OffSession, LongStringRoom);
    rec.PlayerName = getShortString(data, OffPlayer, NameRoom);
    rec.GameStartTime = get<double>(data, OffStartTime);
    rec.SaveTime = get<double>(data, OffSaveTime);
    rec.StartDifficulty = get<std::uint16_t>(data, OffStartDifficulty);
    rec.Difficulty = get<std::uint16_t>(data, OffDifficulty);
    rec.StartCredits = get<std::uint16_t>(data, OffStartCredits);
    rec.Credits = get<std::uint16_t>(data, OffCredits);
    rec.StageIndex = get<std::uint16_t>(data, OffStageIndex);
    rec.StageNumber = get<std::uint16_t>(data, OffStageNumber);
    for (std::size_t i = 0; i < rec.Players.size(); ++i)
        std::memcpy(rec.Players[i].data(), data.data() + OffPlayers + i * SavedPlayerSize,
                    SavedPlayerSize);
    return rec;
}

// Two 16-bit sums that wrap: lo weights each byte by its index mod 256, hi by its distance from
// the end mod 256. For bytes 1, 2, 3, lo = 0+2+6 = 8 and hi = 2+2+0 = 4, giving 0x00040008.
std::uint32_t SaveChecksum(std::span<const std::uint8_t> data) {
    const std::size_t length = data.size();
    std::uint16_t lo = 0;
    std::uint16_t hi = 0;
    for (std::size_t k = 0; k < length; ++k) {
        lo = std::uint16_t(lo + data[k] * (k % 256));
        hi = std::uint16_t(hi + data[k] * ((length - 1 - k) % 256));
    }
    return std::uint32_t(hi) << 16 | lo;
}

void ScrambleSave(std::span<std::uint8_t> data) {
    // XORs each byte with the complement of its index plus a key byte, both mod 256. Applying it
    // twice restores the data, so reading and writing share it.
    for (std::size_t k = 0; k < data.size(); ++k) {
        const auto mask = std::uint8_t(~std::uint8_t(k + ScrambleKey[k % ScrambleKey.size()]));
        data[k] ^= mask;
    }
}

bool ReadSaveFile(const QString& fileName, TSaveRecord& rec) {
    QFile file(ResolveGameFile(fileName));
    if (!file.open(QIODevice::ReadOnly)) return false;
    TSaveRecord::Bytes data{};
    // A short or missing file fails without touching rec.
    if (file.read(reinterpret_cast<char*>(data.data()), SaveRecordSize) != SaveRecordSize)
        return false;
    ScrambleSave(data);
    const std::uint32_t stored = get<std::uint32_t>(data, OffChecksum);
    // The checksum was computed with its own field zero, so the field is cleared before
    // recomputing.
    put<std::uint32_t>(data, OffChecksum, 0);
    const std::uint32_t computed = SaveChecksum(data);
    put(data, OffChecksum, computed);
    // rec is filled even on a mismatch and carries the computed checksum; only the return value
    // tells the caller.
    rec = TSaveRecord::FromBytes(data);
    return stored == computed;
}

bool WriteSaveFile(const QString& fileName, TSaveRecord& rec) {
    QFile file(ResolveGameFile(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Updates rec.Checksum as a side effect, so the caller's record matches what was written.
    rec.Checksum = 0;
    TSaveRecord::Bytes data = rec.ToBytes();
    rec.Checksum = SaveChecksum(data);
    put(data, OffChecksum, rec.Checksum);
    ScrambleSave(data);
    const bool written =
        file.write(reinterpret_cast<const char*>(data.data()), SaveRecordSize) == SaveRecordSize;
    return file.flush() && written;
}

QString ResolveGameFile(const QString& name) {
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes; an empty name, or one that exists as written, is returned
    // unchanged.
    if (path.isEmpty() || QFileInfo::exists(path)) return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QDir dir(absolute ? QStringLiteral("/") : QStringLiteral("."));
    QStringList resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        // Each missing component is looked up case-insensitively in the directory reached so far:
        // with save/GAME1.sav on disk, Save\game1.SAV resolves to save/GAME1.sav.
        if (!dir.exists(part)) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
            const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& e) {
                return e.compare(part, Qt::CaseInsensitive) == 0;
            });
            // What does not exist keeps the spelling asked for.
            if (match == entries.end()) {
                resolved += parts.mid(i);
                break;
            }
            part = *match;
        }
        resolved += part;
        // A component that is not a directory ends the walk, and the remaining components are
        // appended as given.
        if (i + 1 < parts.size() && !dir.cd(part)) {
            resolved += parts.mid(i + 1);
            break;
        }
    }
    // Empty components were skipped, so a//b comes back as a/b, and a relative result has no
    // leading ./.
    return (absolute ? QStringLiteral("/") : QString()) + resolved.join(QLatin1Char('/'));
}

}  // namespace tank

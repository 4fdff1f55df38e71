/*
 * Keeps the high-score table and reads and writes it as ten fixed 32-byte records, with every
 * multi-byte value stored low byte first. Load finds the file by its name, matched
 * case-insensitively if needed, reads at most 320 bytes and passes them to LoadBytes. LoadBytes
 * decodes each complete record and gives every short or missing one a default row. Save encodes
 * the ten ranked entries into one buffer and hands it to the atomic writer. Insert keeps the
 * entries in rank order by shifting lower entries down into the eleventh slot, which is never
 * saved.
 */
#include "tank/game/rules/DefineSpriteHiscore.h"

#include "platform/files/RegularFile.h"
#include "tank/game/rules/GbkText.h"

#include "platform/files/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <iterator>

namespace tank {

THiscoreRecord DecodeHiscoreRecord(const unsigned char* bytes, double defaultDate) {
    THiscoreRecord r;
    // A length byte above 15 still reads only bytes 1 to 15, so a stray value such as 200 cannot
    // run into the score field.
    const std::size_t length = std::min<std::size_t>(bytes[0], HiscoreNameBytes);
    r.Name.assign(reinterpret_cast<const char*>(bytes + 1), length);
    std::uint32_t score = 0;
    // The score is assembled from bytes 16 to 19, lowest first; bytes 10 27 00 00 give 0x2710 =
    // 10000. The signed cast turns FF FF FF FF into -1.
    for (int i = 3; i >= 0; --i) score = (score << 8) | bytes[16 + i];
    r.Score = std::int32_t(score);
    std::memcpy(r.Reserved.data(), bytes + 20, 4);
    std::uint64_t bits = 0;
    // Bytes 24 to 31 are assembled the same way, and memcpy then reads the 64 bits as the double's
    // bit pattern.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[24 + i];
    std::memcpy(&r.Date, &bits, sizeof r.Date);
    // A NaN or infinite date would break date display and comparison, so it becomes the caller's
    // date.
    if (!std::isfinite(r.Date)) r.Date = defaultDate;
    return r;
}

void EncodeHiscoreRecord(const THiscoreRecord& record, unsigned char* out) {
    // Zeroing first leaves every name byte past the name's length as zero.
    std::memset(out, 0, HiscoreRecordSize);
    // CutGbk limits the name to the 15 bytes that fit after the length byte.
    const std::string name = CutGbk(record.Name, HiscoreNameBytes);
    out[0] = static_cast<unsigned char>(name.size());
    std::memcpy(out + 1, name.data(), name.size());
    const auto score = std::uint32_t(record.Score);
    // The score is written low byte first, the mirror of DecodeHiscoreRecord, so a record survives
    // a decode and encode unchanged.
    for (int i = 0; i < 4; ++i) out[16 + i] = static_cast<unsigned char>(score >> (8 * i));
    std::memcpy(out + 20, record.Reserved.data(), 4);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &record.Date, sizeof bits);
    for (int i = 0; i < 8; ++i) out[24 + i] = static_cast<unsigned char>(bits >> (8 * i));
}

double DateNow() {
    const QDateTime now = QDateTime::currentDateTime();
    // Adding the UTC offset makes the day count follow the local clock. 25569 is the number of
    // days from 1899-12-30 to 1970-01-01, so noon on 1970-01-01 at UTC+0 gives 25569.5.
    const double localMs = double(now.toMSecsSinceEpoch()) + now.offsetFromUtc() * 1000.0;
    return 25569.0 + localMs / 86400000.0;
}

THiscoreTable::THiscoreTable() = default;

void THiscoreTable::LoadBytes(std::string_view data, double now) {
    for (int i = 0; i < HiscoreFileRecords; ++i) {
        const std::size_t at = std::size_t(i) * HiscoreRecordSize;
        // Only complete records are decoded. With 100 bytes, records 0 to 2 (96 bytes) are read
        // and records 3 to 9 get defaults; record 3 then scores (10 - 3) * 5000 = 35000. Entry 10
        // is not touched here.
        if (data.size() >= at + HiscoreRecordSize) {
            Entries[i] =
                DecodeHiscoreRecord(reinterpret_cast<const unsigned char*>(data.data() + at), now);
        } else {
            Entries[i] = THiscoreRecord{"---", (10 - i) * 5000, {}, now};
        }
    }
}

namespace {

// Data files are matched case-insensitively when the exact name is missing.
std::string ResolveFile(const std::string& path) {
    const QString wanted = QString::fromStdString(path);
    const QFileInfo info(wanted);
    // An exact match wins. Otherwise the first case-insensitive match in the directory listing is
    // used. With no match the given path is returned, so Save then creates the file under that
    // name.
    if (info.exists()) return path;
    const QDir dir = info.dir();
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry).toStdString();
    }
    return path;
}

}  // namespace

void THiscoreTable::Load(const std::string& path, double now) {
    QFile file;
    QByteArray data;
    if (platform::files::openRegularFile(file, QString::fromStdString(ResolveFile(path))))
        data = file.read(qint64(HiscoreFileRecords) * HiscoreRecordSize);
    LoadBytes(std::string_view(data.constData(), std::size_t(data.size())), now);
}

bool THiscoreTable::Save(const std::string& path, QString* error) const {
    // Only entries 0 to 9 are encoded; the overflow entry 10 stays in memory.
    QByteArray bytes(HiscoreFileRecords * HiscoreRecordSize, '\0');
    for (int i = 0; i < HiscoreFileRecords; ++i) {
        EncodeHiscoreRecord(Entries[i],
                            reinterpret_cast<unsigned char*>(bytes.data()) + i * HiscoreRecordSize);
    }
    return platform::files::writeAtomically(QString::fromStdString(ResolveFile(path)), bytes,
                                            error);
}

THiscoreRecord THiscoreTable::Get(int i) const {
    // Slot 10 can be read here because Insert can place a score there.
    if (i < 0 || i > 10) return {};
    return Entries[i];
}

int THiscoreTable::Insert(std::string_view name, int score, double now) {
    const THiscoreRecord entry{CutGbk(name, HiscoreNameBytes), score, {}, now};
    // The loop walks up from the bottom and moves each entry with a lower score down one slot. It
    // stops below the first entry whose score is equal or higher. With the default rows, inserting
    // 27000 moves 25000 down to slot 6 and stops under 30000, returning 5. The old entry 9 moves
    // into slot 10, replacing whatever was there.
    for (int i = 10; i >= 1; --i) {
        if (score > Entries[i - 1].Score) {
            Entries[i] = Entries[i - 1];
            continue;
        }
        Entries[i] = entry;
        return i;
    }
    // The loop found no entry scoring as high, so the new score takes first place.
    Entries[0] = entry;
    return 0;
}

}  // namespace tank

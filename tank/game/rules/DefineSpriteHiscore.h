#pragma once
// The high-score table and its file "Hiscore.Dat": ten 32-byte records (length byte and 15
// name bytes, score, 4 reserved bytes, date as a double in days since 1899-12-30).

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tank {

struct THiscoreRecord {
    std::string Name;  // GBK bytes, at most 15
    std::int32_t Score = 0;
    std::array<std::uint8_t, 4> Reserved{};
    double Date = 0;
};

constexpr int HiscoreRecordSize = 32;
constexpr int HiscoreFileRecords = 10;
constexpr int HiscoreNameBytes = 15;

// The length byte is clamped to the 15 name bytes; a date that is not a finite number
// becomes defaultDate.
THiscoreRecord DecodeHiscoreRecord(const unsigned char* bytes, double defaultDate);
void EncodeHiscoreRecord(const THiscoreRecord& record, unsigned char* out);

// The local time now as days since 1899-12-30.
double DateNow();

class THiscoreTable {
public:
    THiscoreTable();
    // Records that the data does not hold in full get the default rows ("---", 50000 down to
    // 5000, dated now).
    void LoadBytes(std::string_view data, double now);
    // A missing or unreadable file gives the default rows.
    void Load(const std::string& path, double now);
    // Replaces the file in one step; false when it cannot (a read-only file included), the old
    // file then stays whole and error, when given, receives why.
    bool Save(const std::string& path, QString* error = nullptr) const;
    // Entry i for 0 to 10 (10 is the overflow slot, never saved), a zeroed record otherwise.
    THiscoreRecord Get(int i) const;
    // Places the score below every equal one; returns the rank, 10 when it did not enter.
    int Insert(std::string_view name, int score, double now);
    bool Qualifies(int score) const { return score > Entries[9].Score; }

private:
    std::array<THiscoreRecord, 11> Entries;
};

}  // namespace tank

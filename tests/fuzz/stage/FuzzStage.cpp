// Feeds arbitrary bytes to the stage record reader: names stay within their field, picture
// names never leave the picture folder, and what is read is written back to read the same.
#include "tank/game/files/StageRecord.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool escapes(const std::string& name) {
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return true;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return name.find(':') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, tank::StageRecordSize> record{};
    std::memcpy(record.data(), data, std::min(size, record.size()));
    const tank::TStageRecord r = tank::DecodeStageRecord(record);
    for (const std::string* s : {&r.Name, &r.BackPicture, &r.CurtainPicture})
        if (s->size() > std::size_t(tank::StageTextLength)) std::abort();
    if (escapes(r.BackPicture) || escapes(r.CurtainPicture)) std::abort();
    if (tank::DecodeStageRecord(tank::EncodeStageRecord(r)) != r) std::abort();
    return 0;
}

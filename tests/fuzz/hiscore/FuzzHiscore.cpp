// Feeds arbitrary bytes to the "Hiscore.Dat" reader and checks the table it makes.
#include "tank/game/rules/DefineSpriteHiscore.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tank::THiscoreTable table;
    table.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size), 1.0);
    for (int i = 0; i <= 10; ++i) {
        const tank::THiscoreRecord r = table.Get(i);
        if (r.Name.size() > tank::HiscoreNameBytes || !std::isfinite(r.Date)) std::abort();
    }
    table.Insert(std::string_view(reinterpret_cast<const char*>(data), size), 1, 1.0);
    return 0;
}

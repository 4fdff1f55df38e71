// Feeds arbitrary bytes to both message parsers, as a rogue host and a rogue client would send
// them: whatever is stored stays inside its field and its range, and received chat bytes decode
// to a line within its limit.
#include "tank/game/net/ChatHistory.h"
#include "tank/game/net/DefineNetwork.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A name under the picture folder: within its field, relative, and never climbing out.
bool pictureName(const std::string& name) {
    if (name.size() > std::size_t(tank::NetNameLength)) return false;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return name.find(':') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tank;
    static TMsgClient client;
    static TMsgServer host;
    static bool once = [] {
        for (int i = 0; i < 300; ++i) {
            host.Get_TextIndex("text " + std::to_string(i));
            if (host.QueuedTextCount() == NetListLimit) host.BuildMessage(MSG_TEXTS);
        }
        return true;
    }();
    (void)once;

    client.SetIndexLimits(20, 40);
    if (client.ParseHostMessage(data, size) != 0) {
        for (const auto* list : {&client.MapChanges(), &client.FireChanges()})
            for (const TNetEntry& e : *list) check(e[0] < NetCols && e[1] < NetRows);
        for (const TNetEntry& e : client.Explosions()) check(e[2] <= 3);
        for (const auto* list : {&client.BGSprites(), &client.FGSprites()}) {
            check(list->size() <= std::size_t(NetListLimit));
            for (const TNetSprite& s : *list) {
                check(s.IsText || s.ImageIndex < 20);
                if (s.IsText) check(client.GetText(s.Pattern).size() <= std::size_t(NetTextLength));
            }
        }
        for (auto w : client.Sounds()) check(w < 40);
        check(client.PlayerInf().size() <= std::size_t(NetListLimit));
        check(client.FrameTime() <= NetMaxFrameTime);
        check(pictureName(client.CurtainName()) && pictureName(client.BackgroundName()));
        check(client.ChatText.size() <= NetChatBytes);
        for (int i = 0; i < NetMapBlock; ++i)
            check(client.GetMapBytes1()[i] < 128 || client.GetMapBytes1()[i] == 255);
        check(client.BuildTextRequest().size() <= 2 + 2 * std::size_t(NetListLimit));
    }
    // Whatever bytes a chat line brings, it shows as at most its number of characters.
    const QString line =
        DecodeChatText(std::string_view(reinterpret_cast<const char*>(data), size));
    check(line.toUcs4().size() <= ChatMaxCharacters);
    if (host.ParseClientMessage(data, size) != 0) {
        check(host.BuildTextReply().size() <= 2 + 34 * std::size_t(NetListLimit));
        check(host.ReceivedInput[0] < 64 && host.ReceivedInput[1] < 64);
        check(host.ChatText.size() <= NetChatBytes);
    }
    return 0;
}

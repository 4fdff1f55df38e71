/*
 * Encodes and decodes the network game's byte messages, all multi-byte numbers little-endian. The
 * host queues one frame's changes, sprites, sounds and rights through the Add_ methods, each list
 * capped at 200 entries. BuildMessage then packs a kind into the shared build buffer and empties
 * that kind's list, so the returned span lasts only until the next build. Sprite texts travel as
 * indices into a 2024-entry text table: Get_TextIndex assigns indices and queues new texts, and
 * buildTexts sends them and ages their use counts. The client checks each received message's size
 * before storing it, filters list entries into its own lists, and queues unknown text indices for
 * BuildTextRequest.
 */
#include "tank/game/net/DefineNetwork.h"

#include "platform/text/Text.h"
#include "tank/game/loop/Stage.h"
#include "tank/game/rules/GbkText.h"
#include "tank/game/sprites/Random.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tank {

namespace {

// A short sprite record is the 4-byte position word plus the 2-byte index word; a long one adds
// scale X, scale Y, angle and alpha; a text entry is a 2-byte header plus a 32-byte text field.
constexpr std::size_t SpriteShort = 6;
constexpr std::size_t SpriteLong = 10;
constexpr std::size_t TextEntrySize = 2 + NetTextLength;

// Low byte first: the bytes {0x34, 0x12} read as 0x1234; put16 below writes them back in the same
// order.
std::uint16_t u16(const std::uint8_t* d) {
    return std::uint16_t(d[0] | (d[1] << 8));
}
std::uint32_t u32(const std::uint8_t* d) {
    return std::uint32_t(d[0]) | (std::uint32_t(d[1]) << 8) | (std::uint32_t(d[2]) << 16) |
           (std::uint32_t(d[3]) << 24);
}
void put16(std::uint8_t* d, std::uint16_t v) {
    d[0] = std::uint8_t(v);
    d[1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* d, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d[i] = std::uint8_t(v >> (8 * i));
}

// Length byte then at most 63 characters, from a 64-byte field.
std::string readShortString(const std::uint8_t* field) {
    // A length byte can be up to 255; clamping it to 63 keeps the read inside the 64-byte field.
    const std::size_t length = std::min<std::size_t>(field[0], NetNameLength);
    return std::string(reinterpret_cast<const char*>(field + 1), length);
}
void writeShortString(std::uint8_t* field, const std::string& text) {
    const std::string cut = CutGbk(text, NetNameLength);
    // The whole field is zeroed first, so no bytes of a longer earlier string remain after the new
    // text.
    std::memset(field, 0, NetNameLength + 1);
    field[0] = std::uint8_t(cut.size());
    std::memcpy(field + 1, cut.data(), cut.size());
}

// The size check of a received message; unknown kinds fail.
bool sizeFits(const std::uint8_t* d, std::size_t n) {
    // MinMessageSize gives 0 for kinds it does not know, which refuses them here; list kinds are
    // then checked against the counts in their header, e.g. MSG_CHANGES with counts 2, 1 and 0
    // needs 4 + 3 * 3 = 13 bytes.
    const int kind = d[0];
    const std::size_t least = MinMessageSize(kind);
    if (least == 0 || n < least) return false;
    switch (kind) {
        case MSG_RIGHTS:
            return n >= 2 + 8 * std::size_t(d[1]);
        case MSG_CHANGES:
            return n >= 4 + 3 * (std::size_t(d[1]) + d[2] + d[3]);
        case MSG_SPRITES:
            // Sprites are checked only at their short size here; parseSprites checks each long
            // record as it reaches it.
            return n >= 4 + SpriteShort * (std::size_t(d[1]) + d[2]);
        case MSG_SOUNDS:
        case MSG_TEXTREQUEST:
            return n >= 2 + 2 * std::size_t(d[1]);
        case MSG_TEXTS:
            return n >= 2 + TextEntrySize * d[1];
        default:
            return true;
    }
}

// A text entry: its index and length in the header, then the text in a 32-byte field.
void putTextEntry(std::uint8_t* d, int index, const std::string& text) {
    // The length minus one goes in the top 5 bits and the index in the low 11, so the text must be
    // 1 to 32 bytes and the index below 2048; a 5-byte text at index 7 gives (4 << 11) + 7 = 8199.
    put16(d, std::uint16_t(((text.size() - 1) << 11) + std::size_t(index)));
    std::memcpy(d + 2, text.data(), text.size());
}

// Kind, count, then the list's 16-bit numbers; the list is emptied.
TMsgBytes buildWordList(std::vector<std::uint8_t>& build, int kind,
                        std::vector<std::uint16_t>& list) {
    // An empty list builds nothing, so no message is sent; a list holds at most 200 numbers, which
    // fits the count byte.
    if (list.empty()) return {};
    build.assign(2 + 2 * list.size(), 0);
    build[0] = std::uint8_t(kind);
    build[1] = std::uint8_t(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) put16(build.data() + 2 + 2 * i, list[i]);
    list.clear();
    return build;
}

// Nothing for an empty line; a long one is cut to its bytes by whole characters.
TMsgBytes buildChatMessage(std::vector<std::uint8_t>& build, const std::string& chatText,
                           std::uint32_t color) {
    // The layout is kind, one unused byte, the 4-byte color, then the text with no length field,
    // since the message size gives it.
    const std::string text = CutGbk(chatText, NetChatBytes);
    if (text.empty()) return {};
    build.assign(6 + text.size(), 0);
    build[0] = MSG_CHAT;
    put32(build.data() + 2, color);
    std::memcpy(build.data() + 6, text.data(), text.size());
    return build;
}

void readChat(const std::uint8_t* d, std::size_t n, std::string& text, std::uint32_t& color) {
    color = u32(d + 2);
    // n is at least 6 here because sizeFits required it for MSG_CHAT; the received text is cut
    // again to 120 bytes.
    text = CutGbk(std::string_view(reinterpret_cast<const char*>(d + 6), n - 6), NetChatBytes);
}

template <typename T>
void addLimited(std::vector<T>& list, const T& value, const char* overflow) {
    // Throwing at the 200th entry keeps every list within its one-byte count in the built
    // messages.
    if (list.size() >= std::size_t(NetListLimit)) throw std::runtime_error(overflow);
    list.push_back(value);
}

bool cellInField(const TNetEntry& e) {
    // The entry bytes are unsigned, so only the upper bounds of 40 columns and 30 rows need
    // checking.
    return e[0] < NetCols && e[1] < NetRows;
}

// Ground chips 0 to 7, wall chips 8 to 127, 254 empties the wall cell and 255 the ground cell.
bool validMapValue(std::uint8_t v) {
    return v < 128 || v >= 254;
}

}  // namespace

std::size_t MinMessageSize(int kind) {
    switch (kind) {
        case MSG_VERSION:
            return 10;
        case MSG_RIGHTS:
        case MSG_SOUNDS:
        case MSG_TEXTS:
        case MSG_TEXTREQUEST:
            return 2;
        case MSG_FRAME:
        case MSG_CHANGES:
        case MSG_SPRITES:
        case MSG_INPUT:
        case MSG_MAPRESET:
            return 4;
        // Both kinds have an 8-byte head and a 64-byte short string at offset 8, giving 72.
        case MSG_CURTAIN:
        case MSG_STAGELOOK:
            return 72;
        case MSG_MAP:
            return MapMessageSize;
        case MSG_CHAT:
            return 6;
        default:
            return 0;
    }
}

bool EncodeExplosion(double x, double y, double power, TNetEntry& entry) {
    using platform::text::delphiRound;
    // Positions are quartered and shifted by 32 to fit a byte, so x and y from about -128 to 892
    // fit; x = 100, y = 40, power = 300 gives bytes 57, 42 and level 12 - 10 = 2.
    const std::int64_t bx = delphiRound(x / 4) + 32, by = delphiRound(y / 4) + 32;
    const std::int64_t level = delphiRound(power / 25) - 10;
    if (bx < 0 || bx > 255 || by < 0 || by > 255 || level < 0 || level > 3) return false;
    entry = {std::uint8_t(bx), std::uint8_t(by), std::uint8_t(level)};
    return true;
}

double NextByteRate(double rate, int elapsed, std::int64_t bytesSent) {
    // The old rate fades linearly over one second: rate 5000, 200 ms elapsed and 300 bytes sent
    // give 0.8 * 5000 + 300 = 4300; from 1000 ms on only the new bytes count.
    const double keep = std::clamp(1000 - elapsed, 0, 1000) / 1000.0;
    return std::max(0.0, keep * rate) + double(std::max<std::int64_t>(0, bytesSent));
}

// ---- host ----

TMsgServer::TMsgServer() : table_(NetTextCount) {
    // Only the kind bytes are set here; the rest of each fixed message stays zero until its setter
    // or the map caches fill it.
    version_[0] = MSG_VERSION;
    frame_[0] = MSG_FRAME;
    curtain_[0] = MSG_CURTAIN;
    stageLook_[0] = MSG_STAGELOOK;
    map_[0] = MSG_MAP;
    mapReset_[0] = MSG_MAPRESET;
}

void TMsgServer::Add_PlayerInf(const TPlayerInf& e) {
    addLimited(rights_, e, "Add_PlayerInf overflow!");
}
void TMsgServer::Add_MapChange(const TNetEntry& e) {
    addLimited(mapChanges_, e, "Add_MapChange overflow!");
}
void TMsgServer::Add_FireChange(const TNetEntry& e) {
    addLimited(fireChanges_, e, "Add_FireChange overflow!");
}
void TMsgServer::Add_ExploseData(const TNetEntry& e) {
    addLimited(explosions_, e, "Add_ExploseData overflow!");
}
void TMsgServer::Add_BGSprite(const TNetSprite& r) {
    addLimited(bgSprites_, r, "Add_BGSprite overflow!");
}
void TMsgServer::Add_FGSprite(const TNetSprite& r) {
    addLimited(fgSprites_, r, "Add_FGSprite overflow!");
}
void TMsgServer::Add_SoundData(std::uint16_t i) {
    addLimited(sounds_, i, "Add_SoundData overflow!");
}

// The four 16-bit values sit at offsets 2, 4, 6 and 8; byte 1 stays zero.
void TMsgServer::SetVersion(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
    const std::int16_t v[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) put16(version_.data() + 2 + 2 * i, std::uint16_t(v[i]));
}

void TMsgServer::SetFrameTime(std::uint16_t time) {
    put16(frame_.data() + 2, time);
}

void TMsgServer::SetCurtainName(const std::string& name) {
    writeShortString(curtain_.data() + 8, name);
}

void TMsgServer::SetStageLook(std::uint32_t color, bool flag1, bool flag2,
                              const std::string& back) {
    // Stage look layout: color at offset 2, the two flags at 6 and 7, the background name as a
    // short string at 8.
    put32(stageLook_.data() + 2, color);
    stageLook_[6] = flag1 ? 1 : 0;
    stageLook_[7] = flag2 ? 1 : 0;
    writeShortString(stageLook_.data() + 8, back);
}

// Texts are cut to 32 bytes before comparing, so two texts alike in their first 32 bytes share one
// index.
int TMsgServer::Get_TextIndex(const std::string& text) {
    const std::string cut = CutGbk(text, NetTextLength);
    if (cut.empty()) throw std::runtime_error("Get_TextIndex cannot be empty string!");
    int free = -1;
    for (int i = 0; i < NetTextCount; ++i) {
        TTextEntry& e = table_[std::size_t(i)];
        // A known text is not queued again: clients either hold it or ask for it with a text
        // request.
        if (e.Text == cut) {
            // The use count saturates at 0xFFFF instead of wrapping to 0, which would make a busy
            // entry look free.
            if (e.UseCount < 0xFFFF) ++e.UseCount;
            e.InFrame = true;
            return i;
        }
        // A free slot is the first one nobody uses and the frame being collected does not hold.
        if (free < 0 && e.UseCount == 0 && !e.InFrame) free = i;
    }
    // The queue limit is checked before any slot is taken, so an overflow leaves the table as it
    // was.
    if (queuedTexts_.size() >= std::size_t(NetListLimit))
        throw std::runtime_error("Add_TextData overflow!");
    if (free < 0) {
        // Evict a text the frame being collected does not use; with none left, drawing would loop.
        if (std::all_of(table_.begin(), table_.end(), [](const auto& e) { return e.InFrame; }))
            throw std::runtime_error("Add_TextData overflow!");
        do free = GameRandom().Random(NetTextCount);
        while (table_[std::size_t(free)].InFrame);
    }
    TTextEntry& e = table_[std::size_t(free)];
    e.Text = cut;
    if (e.UseCount < 0xFFFF) ++e.UseCount;
    e.InFrame = true;
    // Queueing the text makes clients overwrite whatever an evicted slot held before at this
    // index.
    queuedTexts_.emplace_back(free, cut);
    return free;
}

// Fixed kinds return their stored arrays directly; list kinds are packed into build_ and their
// lists emptied; an unknown kind gives an empty span.
TMsgBytes TMsgServer::BuildMessage(int kind) {
    switch (kind) {
        case MSG_VERSION:
            version_[0] = MSG_VERSION;
            return version_;
        case MSG_RIGHTS:
            return buildRights();
        case MSG_FRAME:
            frame_[0] = MSG_FRAME;
            return frame_;
        case MSG_CURTAIN:
            curtain_[0] = MSG_CURTAIN;
            return curtain_;
        case MSG_STAGELOOK:
            stageLook_[0] = MSG_STAGELOOK;
            return stageLook_;
        case MSG_MAP:
            map_[0] = MSG_MAP;
            return map_;
        case MSG_CHANGES:
            return buildChanges();
        case MSG_SPRITES:
            return buildSprites();
        case MSG_SOUNDS:
            return buildSounds();
        case MSG_TEXTS:
            return buildTexts();
        case MSG_MAPRESET:
            return buildMapReset();
        case MSG_CHAT:
            return buildChat();
        default:
            return {};
    }
}

TMsgBytes TMsgServer::buildRights() {
    if (rights_.empty()) return {};
    // Each rights entry is 8 bytes: the 32-bit id, then Kicked, AcceptMsg, JoinP1 and JoinP2.
    build_.assign(2 + 8 * rights_.size(), 0);
    build_[0] = MSG_RIGHTS;
    build_[1] = std::uint8_t(rights_.size());
    std::uint8_t* d = build_.data() + 2;
    for (const TPlayerInf& r : rights_) {
        put32(d, std::uint32_t(r.Id));
        d[4] = r.Rights.Kicked;
        d[5] = r.Rights.AcceptMsg;
        d[6] = r.Rights.JoinP1;
        d[7] = r.Rights.JoinP2;
        d += 8;
    }
    rights_.clear();
    return build_;
}

TMsgBytes TMsgServer::buildChanges() {
    const std::size_t total = mapChanges_.size() + fireChanges_.size() + explosions_.size();
    if (total == 0) return {};
    build_.assign(4 + 3 * total, 0);
    build_[0] = MSG_CHANGES;
    build_[1] = std::uint8_t(mapChanges_.size());
    build_[2] = std::uint8_t(fireChanges_.size());
    build_[3] = std::uint8_t(explosions_.size());
    std::uint8_t* d = build_.data() + 4;
    // The three lists follow one another in the order of their counts in bytes 1 to 3, the order
    // parseChanges reads them.
    for (const auto* list : {&mapChanges_, &fireChanges_, &explosions_})
        for (const TNetEntry& e : *list) {
            std::memcpy(d, e.data(), 3);
            d += 3;
        }
    mapChanges_.clear();
    fireChanges_.clear();
    explosions_.clear();
    return build_;
}

void TMsgServer::packSprite(const TNetSprite& s) {
    // X and Y are shifted by 16384 and kept to 15 bits each, X in bits 15 to 29 and Y in 0 to 14,
    // so -16384 to 16383 survive; X = -100 is stored as 16284.
    std::uint32_t word =
        ((std::uint32_t(s.X + 16384) & 32767) << 15) + (std::uint32_t(s.Y + 16384) & 32767);
    if (s.IsText) {
        word |= 1u << 30;
        // Once packed, a text sprite no longer holds its table entry, so buildTexts' aging can
        // free it in later frames.
        if (s.Pattern < NetTextCount) table_[s.Pattern].InFrame = false;
    }
    if (s.Extended) word |= 1u << 31;
    const std::size_t at = build_.size();
    // Records are appended after the 4-byte header buildSprites wrote, each 6 or 10 bytes by its
    // own extended flag.
    build_.resize(at + (s.Extended ? SpriteLong : SpriteShort));
    put32(build_.data() + at, word);
    // The image index gets the top 5 bits, so only 0 to 31 survive; the pattern, or text index,
    // gets the low 11.
    put16(build_.data() + at + 4, std::uint16_t((s.ImageIndex << 11) + (s.Pattern & 2047)));
    if (s.Extended) {
        build_[at + 6] = s.ScaleX;
        build_[at + 7] = s.ScaleY;
        build_[at + 8] = s.Angle;
        build_[at + 9] = s.Alpha;
    }
}

TMsgBytes TMsgServer::buildSprites() {
    if (bgSprites_.empty() && fgSprites_.empty()) return {};
    build_.assign(4, 0);
    build_[0] = MSG_SPRITES;
    build_[1] = std::uint8_t(bgSprites_.size());
    build_[2] = std::uint8_t(fgSprites_.size());
    for (const auto* list : {&bgSprites_, &fgSprites_})
        for (const TNetSprite& s : *list) packSprite(s);
    bgSprites_.clear();
    fgSprites_.clear();
    return build_;
}

TMsgBytes TMsgServer::buildSounds() {
    return buildWordList(build_, MSG_SOUNDS, sounds_);
}

TMsgBytes TMsgServer::buildTexts() {
    TMsgBytes built;
    if (!queuedTexts_.empty()) {
        build_.assign(2 + TextEntrySize * queuedTexts_.size(), 0);
        build_[0] = MSG_TEXTS;
        build_[1] = std::uint8_t(queuedTexts_.size());
        std::uint8_t* d = build_.data() + 2;
        for (const auto& [index, text] : queuedTexts_) {
            putTextEntry(d, index, text);
            d += TextEntrySize;
        }
        queuedTexts_.clear();
        built = build_;
    }
    // Age the use counts, so texts used rarely become free.
    std::uint16_t least = 0xFFFF;
    // The loop stops as soon as some count is 0, since nothing can then be taken away; counts {3,
    // 5, 2} become {1, 3, 0}, freeing the last entry once no frame holds it.
    for (int i = NetTextCount - 1; i >= 0 && least > 0; --i)
        least = std::min(least, table_[std::size_t(i)].UseCount);
    if (least > 0)
        for (TTextEntry& e : table_) e.UseCount = std::uint16_t(e.UseCount - least);
    return built;
}

TMsgBytes TMsgServer::buildMapReset() {
    // Both map layers become 0xFF and fire 0, the same state ParseHostMessage gives a client on
    // MSG_MAPRESET, so a later full map matches what clients hold.
    std::fill_n(GetMapCache1(), 2 * NetMapBlock, 0xFF);
    std::fill_n(GetFireCache(), NetMapBlock, 0);
    return mapReset_;
}

TMsgBytes TMsgServer::buildChat() {
    return buildChatMessage(build_, ChatText, ChatColor);
}

// Drops everything queued for the frame without sending it, including a pending text reply.
void TMsgServer::ClearFrameData() {
    // Dropped text sprites no longer hold their entries, or the table would fill with them.
    for (const auto* list : {&bgSprites_, &fgSprites_})
        for (const TNetSprite& s : *list)
            if (s.IsText && s.Pattern < NetTextCount) table_[s.Pattern].InFrame = false;
    mapChanges_.clear();
    fireChanges_.clear();
    explosions_.clear();
    bgSprites_.clear();
    fgSprites_.clear();
    rights_.clear();
    sounds_.clear();
    queuedTexts_.clear();
    reply_.clear();
}

void TMsgServer::parseTextRequest(const std::uint8_t* d, std::size_t) {
    reply_.clear();
    const int n = d[1];
    std::vector<std::uint8_t> reply(2, 0);
    int count = 0;
    for (int k = 0; k < n && count < NetListLimit; ++k) {
        // Indices are taken from the low 11 bits, and those past the table or never given a text
        // are skipped.
        const int index = u16(d + 2 + 2 * k) & 2047;
        if (index >= NetTextCount) continue;
        const std::string& text = table_[std::size_t(index)].Text;
        if (text.empty()) continue;  // nothing the host ever announced
        const std::size_t at = reply.size();
        reply.resize(at + TextEntrySize, 0);
        putTextEntry(reply.data() + at, index, text);
        ++count;
    }
    // With no usable index reply_ stays empty, so BuildTextReply gives nothing to send.
    if (count == 0) return;
    reply[0] = MSG_TEXTS;
    reply[1] = std::uint8_t(count);
    reply_ = std::move(reply);
}

int TMsgServer::ParseClientMessage(const std::uint8_t* d, std::size_t n) {
    LastKind = 0;
    if (!d || n == 0) return 0;
    const int kind = d[0];
    // A client may send only frame acknowledgements, text requests, input and chat; MSG_FRAME
    // stores nothing and only sets LastKind.
    if ((kind != MSG_FRAME && kind != MSG_TEXTREQUEST && kind != MSG_INPUT && kind != MSG_CHAT) ||
        !sizeFits(d, n))
        return 0;
    switch (kind) {
        case MSG_TEXTREQUEST:
            parseTextRequest(d, n);
            break;
        case MSG_INPUT:
            // Each player's input keeps its low 6 bits, as BuildInput sends them.
            ReceivedInput = {std::uint8_t(d[2] & 0x3F), std::uint8_t(d[3] & 0x3F)};
            break;
        case MSG_CHAT:
            readChat(d, n, ChatText, ChatColor);
            break;
        default:
            break;
    }
    LastKind = kind;
    return kind;
}

// ---- client ----

TMsgClient::TMsgClient() : table_(NetTextCount) {
    input_[0] = MSG_INPUT;
    ack_[0] = MSG_FRAME;
}

void TMsgClient::SetIndexLimits(int images, int waves) {
    // 32 images because the sprite index word has 5 bits for the image; 65536 waves because a
    // sound index has 16 bits.
    images_ = std::clamp(images, 0, 32);
    waves_ = std::clamp(waves, 0, 65536);
}

std::array<std::int16_t, 4> TMsgClient::Version() const {
    return {std::int16_t(u16(&version_[2])), std::int16_t(u16(&version_[4])),
            std::int16_t(u16(&version_[6])), std::int16_t(u16(&version_[8]))};
}

std::uint32_t TMsgClient::StageColor() const {
    return u32(&stageLook_[2]);
}

std::string TMsgClient::BackgroundName() const {
    return StagePictureName(readShortString(&stageLook_[8]));
}

int TMsgClient::ParseHostMessage(const std::uint8_t* d, std::size_t n) {
    LastKind = 0;
    // The client-only kinds are refused here; for the fixed kinds sizeFits guarantees at least the
    // stored array's size, so each copy below stays inside the received bytes.
    if (!d || n == 0 || d[0] == MSG_TEXTREQUEST || d[0] == MSG_INPUT || !sizeFits(d, n)) return 0;
    const int kind = d[0];
    switch (kind) {
        case MSG_VERSION:
            std::copy_n(d, version_.size(), version_.begin());
            break;
        case MSG_RIGHTS:
            parseRights(d, n);
            break;
        case MSG_FRAME:
            // A frame time above 1000 is cut to 1000.
            frameTime_ = std::min<int>(u16(d + 2), NetMaxFrameTime);
            break;
        case MSG_CURTAIN:
            curtain_ = StagePictureName(readShortString(d + 8));
            break;
        case MSG_STAGELOOK:
            std::copy_n(d, stageLook_.size(), stageLook_.begin());
            break;
        case MSG_MAP: {
            std::copy_n(d, map_.size(), map_.begin());
            // Values no chip has would index past the chip tables.
            for (int i = 0; i < 2 * NetMapBlock; ++i)
                if (map_[std::size_t(2 + i)] >= 128) map_[std::size_t(2 + i)] = 0xFF;
            break;
        }
        case MSG_CHANGES:
            parseChanges(d, n);
            break;
        case MSG_SPRITES:
            parseSprites(d, n);
            break;
        case MSG_SOUNDS:
            parseSounds(d, n);
            break;
        case MSG_TEXTS:
            parseTexts(d, n);
            break;
        case MSG_MAPRESET:
            std::fill_n(map_.begin() + 2, 2 * NetMapBlock, 0xFF);
            std::fill_n(map_.begin() + 2 + 2 * NetMapBlock, NetMapBlock, 0);
            break;
        case MSG_CHAT:
            readChat(d, n, ChatText, ChatColor);
            break;
    }
    LastKind = kind;
    return kind;
}

bool TMsgClient::parseRights(const std::uint8_t* d, std::size_t) {
    rights_.clear();
    // A count byte of up to 255 is read, but only the first 200 entries are kept, and any nonzero
    // right becomes 1.
    for (int k = 0; k < d[1] && k < NetListLimit; ++k) {
        const std::uint8_t* e = d + 2 + 8 * k;
        rights_.push_back({std::int32_t(u32(e)),
                           {std::uint8_t(e[4] != 0), std::uint8_t(e[5] != 0),
                            std::uint8_t(e[6] != 0), std::uint8_t(e[7] != 0)}});
    }
    return true;
}

bool TMsgClient::parseChanges(const std::uint8_t* d, std::size_t) {
    mapChanges_.clear();
    fireChanges_.clear();
    explosions_.clear();
    const std::uint8_t* e = d + 4;
    // The pointer moves past every entry, dropped ones too, so the three sections stay aligned
    // with the counts in the header.
    const auto take = [&](int count, std::vector<TNetEntry>& list, auto valid) {
        for (int k = 0; k < count; ++k, e += 3) {
            const TNetEntry entry{e[0], e[1], e[2]};
            if (list.size() < std::size_t(NetListLimit) && valid(entry)) list.push_back(entry);
        }
    };
    take(d[1], mapChanges_,
         [](const TNetEntry& x) { return cellInField(x) && validMapValue(x[2]); });
    take(d[2], fireChanges_, cellInField);
    // A level outside 0 to 3 would give a blast of no power.
    take(d[3], explosions_, [](const TNetEntry& x) { return x[2] <= 3; });
    return true;
}

bool TMsgClient::parseSprites(const std::uint8_t* d, std::size_t n) {
    bgSprites_.clear();
    fgSprites_.clear();
    std::size_t at = 4;
    for (int part = 0; part < 2; ++part) {
        auto& list = part == 0 ? bgSprites_ : fgSprites_;
        for (int k = 0; k < d[1 + part]; ++k) {
            // A truncated list keeps the sprites read so far; at never exceeds n, since every
            // advance is checked first.
            if (n - at < SpriteShort) return true;
            const std::uint32_t word = u32(d + at);
            const std::uint16_t index = u16(d + at + 4);
            TNetSprite s;
            s.Extended = (word >> 31) & 1;
            s.IsText = (word >> 30) & 1;
            s.X = std::int16_t(int((word >> 15) & 32767) - 16384);
            s.Y = std::int16_t(int(word & 32767) - 16384);
            s.ImageIndex = index >> 11;
            s.Pattern = index & 2047;
            if (s.Extended) {
                if (n - at < SpriteLong) return true;
                s.ScaleX = d[at + 6];
                s.ScaleY = d[at + 7];
                s.Angle = d[at + 8];
                s.Alpha = d[at + 9];
            }
            at += s.Extended ? SpriteLong : SpriteShort;
            // Dropped sprites still advance the offset; text sprites pass whatever their image
            // index, since their pattern names a text.
            if (list.size() < std::size_t(NetListLimit) && (s.IsText || s.ImageIndex < images_))
                list.push_back(s);
        }
    }
    return true;
}

bool TMsgClient::parseSounds(const std::uint8_t* d, std::size_t) {
    sounds_.clear();
    for (int k = 0; k < d[1] && sounds_.size() < std::size_t(NetListLimit); ++k) {
        const std::uint16_t wave = u16(d + 2 + 2 * k);
        // Sound indices at or above the wave count given to SetIndexLimits are dropped.
        if (wave < waves_) sounds_.push_back(wave);
    }
    return true;
}

bool TMsgClient::parseTexts(const std::uint8_t* d, std::size_t) {
    for (int k = 0; k < d[1]; ++k) {
        const std::uint8_t* e = d + 2 + TextEntrySize * std::size_t(k);
        const std::uint16_t header = u16(e);
        const int index = header & 2047;
        if (index >= NetTextCount) continue;
        TTextEntry& t = table_[std::size_t(index)];
        // The length from the top 5 bits is 1 to 32, so the copy never leaves the 32-byte field; a
        // known index is overwritten, matching the host's reuse of evicted slots.
        t.Text.assign(reinterpret_cast<const char*>(e + 2), std::size_t(header >> 11) + 1);
        t.State = 2;
    }
    return true;
}

std::string TMsgClient::GetText(int index) {
    if (index < 0 || index >= NetTextCount) return {};
    TTextEntry& t = table_[std::size_t(index)];
    if (t.State == 2) return t.Text;
    // A requested index is not queued again; with the request queue full the entry stays unknown
    // and is tried on a later call.
    if (t.State == 0 && requests_.size() < std::size_t(NetListLimit)) {
        t.State = 1;
        requests_.push_back(std::uint16_t(index));
    }
    return {};
}

// Sending empties the queue, while the entries stay requested until MSG_TEXTS supplies them.
TMsgBytes TMsgClient::BuildTextRequest() {
    return buildWordList(build_, MSG_TEXTREQUEST, requests_);
}

TMsgBytes TMsgClient::BuildInput() {
    // Only the low 6 bits of each player's input are sent; the host masks them the same way.
    input_[2] = InputBits[0] & 0x3F;
    input_[3] = InputBits[1] & 0x3F;
    return input_;
}

TMsgBytes TMsgClient::BuildAck() {
    return ack_;
}

TMsgBytes TMsgClient::BuildChat() {
    return buildChatMessage(build_, ChatText, ChatColor);
}

}  // namespace tank

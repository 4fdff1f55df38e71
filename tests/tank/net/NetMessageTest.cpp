/*
 * Tests the wire format shared by the host's TMsgServer and TMsgClient. Each message kind built by
 * one side must parse back on the other and have an exact byte layout. A short message must be
 * refused whole, and out-of-range entries must be dropped one at a time. Fixture builds one
 * message of every host kind, in order, from a single server, so later messages see the state of
 * earlier ones and the map reset comes last. snapshot turns everything a client shows into one
 * string, so a refused message can be shown to change nothing. Further tests cover the 200-entry
 * list limit, the shared text table and the rate helpers.
 */
#include "tank/game/net/DefineNetwork.h"

#include "tank/game/sprites/Random.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tank;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the built bytes into a vector so messages can be stored, cut and compared after the
// server builds its next one.
Bytes copy(TMsgBytes m) {
    return Bytes(m.begin(), m.end());
}

int parse(TMsgClient& c, const Bytes& m) {
    return c.ParseHostMessage(m.data(), m.size());
}
int parse(TMsgServer& s, const Bytes& m) {
    return s.ParseClientMessage(m.data(), m.size());
}

// Builds a wire sprite from short arguments. Extended ones get fixed scale, angle and alpha values
// so round trips can compare every field.
TNetSprite sprite(int x, int y, int image, int pattern, bool extended = false, bool text = false) {
    TNetSprite s;
    s.X = std::int16_t(x);
    s.Y = std::int16_t(y);
    s.ImageIndex = std::uint16_t(image);
    s.Pattern = std::uint16_t(pattern);
    s.Extended = extended;
    s.IsText = text;
    if (extended) {
        s.ScaleX = 24;
        s.ScaleY = 8;
        s.Angle = 64;
        s.Alpha = 128;
    }
    return s;
}

// Everything a client shows, as one comparable text.
std::string snapshot(const TMsgClient& c) {
    // Every field is followed by a separator, so a change in any list or value changes the string.
    std::ostringstream o;
    for (const auto& r : c.PlayerInf())
        o << r.Id << int(r.Rights.Kicked) << int(r.Rights.AcceptMsg) << int(r.Rights.JoinP1)
          << int(r.Rights.JoinP2) << ',';
    for (const auto* l : {&c.MapChanges(), &c.FireChanges(), &c.Explosions()}) {
        o << '|';
        for (const auto& e : *l) o << int(e[0]) << '.' << int(e[1]) << '.' << int(e[2]) << ',';
    }
    for (const auto* l : {&c.BGSprites(), &c.FGSprites()}) {
        o << '|';
        for (const auto& s : *l)
            o << s.X << ' ' << s.Y << ' ' << s.ImageIndex << ' ' << s.Pattern << ' '
              << int(s.Extended) << int(s.IsText) << int(s.ScaleX) << int(s.ScaleY) << int(s.Angle)
              << int(s.Alpha) << ',';
    }
    o << '|';
    for (auto w : c.Sounds()) o << w << ',';
    o << '|' << c.FrameTime() << '|' << c.CurtainName() << '|' << c.BackgroundName() << '|'
      << c.StageColor() << '|' << c.ChatText << '|' << c.ChatColor << '|';
    for (auto v : c.Version()) o << v << ',';
    // The three map layers are compared cell by cell across all NetMapBlock cells.
    for (int i = 0; i < NetMapBlock; ++i)
        o << int(c.GetMapBytes1()[i]) << int(c.GetMapBytes2()[i]) << int(c.GetFireBytes()[i]);
    return o.str();
}

// A host with something in every list, and the message of each kind it builds.
struct Fixture {
    TMsgServer host;
    std::vector<std::pair<int, Bytes>> messages;

    Fixture() {
        // Built first, because each later BuildMessage call adds to the same server state.
        host.SetVersion(1, 2, 2, 184);
        messages.emplace_back(MSG_VERSION, copy(host.BuildMessage(MSG_VERSION)));
        host.Add_PlayerInf({-1, {0, 1, 1, 1}});
        host.Add_PlayerInf({0x12345678, {1, 0, 0, 1}});
        messages.emplace_back(MSG_RIGHTS, copy(host.BuildMessage(MSG_RIGHTS)));
        host.SetFrameTime(33);
        messages.emplace_back(MSG_FRAME, copy(host.BuildMessage(MSG_FRAME)));
        host.SetCurtainName("curtain.jpg");
        messages.emplace_back(MSG_CURTAIN, copy(host.BuildMessage(MSG_CURTAIN)));
        host.SetStageLook(0x00336699, true, false, "sub/back.jpg");
        messages.emplace_back(MSG_STAGELOOK, copy(host.BuildMessage(MSG_STAGELOOK)));
        for (int i = 0; i < NetMapBlock; ++i) {
            host.GetMapCache1()[i] = std::uint8_t(i % 8);
            // Every fifth wall cell gets a chip value between 8 and 107, and the rest are left
            // empty (0xFF).
            host.GetMapCache2()[i] = i % 5 ? 0xFF : std::uint8_t(8 + i % 100);
            host.GetFireCache()[i] = std::uint8_t(i % 7);
        }
        messages.emplace_back(MSG_MAP, copy(host.BuildMessage(MSG_MAP)));
        host.Add_MapChange({0, 0, 3});
        host.Add_MapChange({39, 29, 254});
        host.Add_FireChange({5, 6, 0x4B});
        host.Add_ExploseData({10, 20, 2});
        messages.emplace_back(MSG_CHANGES, copy(host.BuildMessage(MSG_CHANGES)));
        host.Add_BGSprite(sprite(-20, 500, 3, 17));
        host.Add_BGSprite(sprite(100, 200, 31, 2047, true));
        host.Add_FGSprite(sprite(-16384, 16383, 0, 0));
        // Get_TextIndex queues "HI-SCORE" as the first table text (index 0), which is why
        // MSG_TEXTS is built just before the sprites that refer to it.
        host.Add_FGSprite(sprite(7, 9, 0, host.Get_TextIndex("HI-SCORE"), false, true));
        messages.emplace_back(MSG_TEXTS, copy(host.BuildMessage(MSG_TEXTS)));
        messages.emplace_back(MSG_SPRITES, copy(host.BuildMessage(MSG_SPRITES)));
        host.Add_SoundData(4);
        host.Add_SoundData(0);
        messages.emplace_back(MSG_SOUNDS, copy(host.BuildMessage(MSG_SOUNDS)));
        host.ChatText = "\xC4\xE3\xBA\xC3 hello";
        host.ChatColor = 0x0080FF80;
        messages.emplace_back(MSG_CHAT, copy(host.BuildMessage(MSG_CHAT)));
        // The map reset is built last because it also clears the host's own caches, which the
        // round-trip test checks at its end.
        messages.emplace_back(MSG_MAPRESET, copy(host.BuildMessage(MSG_MAPRESET)));
    }
};

TEST(NetMessages, EveryHostMessageRoundTrips) {
    Fixture f;
    TMsgClient c;
    // The same client parses everything including the reset, so its maps end up empty. The map
    // content is therefore read from the second client below.
    for (const auto& [kind, m] : f.messages) ASSERT_EQ(parse(c, m), kind) << kind;
    // The map reset came last; look at the map through a fresh client instead.
    TMsgClient fresh;
    for (const auto& [kind, m] : f.messages)
        if (kind != MSG_MAPRESET) parse(fresh, m);

    EXPECT_EQ(fresh.Version(), (std::array<std::int16_t, 4>{1, 2, 2, 184}));
    EXPECT_EQ(fresh.PlayerInf(),
              (std::vector<TPlayerInf>{{-1, {0, 1, 1, 1}}, {0x12345678, {1, 0, 0, 1}}}));
    EXPECT_EQ(fresh.FrameTime(), 33);
    EXPECT_EQ(fresh.CurtainName(), "curtain.jpg");
    EXPECT_EQ(fresh.BackgroundName(), "sub/back.jpg");
    EXPECT_EQ(fresh.StageColor(), 0x00336699u);
    for (int i = 0; i < NetMapBlock; ++i) {
        ASSERT_EQ(fresh.GetMapBytes1()[i], i % 8);
        ASSERT_EQ(fresh.GetMapBytes2()[i], i % 5 ? 0xFF : 8 + i % 100);
        ASSERT_EQ(fresh.GetFireBytes()[i], i % 7);
    }
    EXPECT_EQ(fresh.MapChanges(), (std::vector<TNetEntry>{{0, 0, 3}, {39, 29, 254}}));
    EXPECT_EQ(fresh.FireChanges(), (std::vector<TNetEntry>{{5, 6, 0x4B}}));
    EXPECT_EQ(fresh.Explosions(), (std::vector<TNetEntry>{{10, 20, 2}}));
    EXPECT_EQ(fresh.BGSprites(),
              (std::vector<TNetSprite>{sprite(-20, 500, 3, 17), sprite(100, 200, 31, 2047, true)}));
    EXPECT_EQ(fresh.FGSprites(), (std::vector<TNetSprite>{sprite(-16384, 16383, 0, 0),
                                                          sprite(7, 9, 0, 0, false, true)}));
    EXPECT_EQ(fresh.GetText(0), "HI-SCORE");
    EXPECT_EQ(fresh.Sounds(), (std::vector<std::uint16_t>{4, 0}));
    EXPECT_EQ(fresh.ChatText, "\xC4\xE3\xBA\xC3 hello");
    EXPECT_EQ(fresh.ChatColor, 0x0080FF80u);

    // The reset leaves what a reset host holds: empty maps, no fires or mines.
    for (int i = 0; i < NetMapBlock; ++i) {
        ASSERT_EQ(c.GetMapBytes1()[i], 0xFF);
        ASSERT_EQ(c.GetMapBytes2()[i], 0xFF);
        ASSERT_EQ(c.GetFireBytes()[i], 0);
        ASSERT_EQ(f.host.GetMapCache1()[i], 0xFF);
        ASSERT_EQ(f.host.GetFireCache()[i], 0);
    }
}

TEST(NetMessages, WireLayoutsAreExact) {
    Fixture f;
    const auto of = [&](int kind) {
        for (const auto& [k, m] : f.messages)
            if (k == kind) return m;
        return Bytes{};
    };
    // Kind 1 and a zero byte, then the four version numbers as little-endian 16-bit values.
    EXPECT_EQ(of(MSG_VERSION), (Bytes{1, 0, 1, 0, 2, 0, 2, 0, 184, 0}));
    EXPECT_EQ(of(MSG_FRAME), (Bytes{3, 0, 33, 0}));
    EXPECT_EQ(of(MSG_MAPRESET), (Bytes{13, 0, 0, 0}));
    // Kind 7, then counts of 2 map changes, 1 fire change and 1 explosion, each entry three bytes.
    EXPECT_EQ(of(MSG_CHANGES), (Bytes{7, 2, 1, 1, 0, 0, 3, 39, 29, 254, 5, 6, 0x4B, 10, 20, 2}));
    // Kind 9, a count of 2, then sounds 4 and 0 as little-endian 16-bit values.
    EXPECT_EQ(of(MSG_SOUNDS), (Bytes{9, 2, 4, 0, 0, 0}));
    EXPECT_EQ(of(MSG_CURTAIN).size(), 72u);
    // Byte 8 holds the name length: "curtain.jpg" has 11 characters, and the name follows from
    // byte 9.
    EXPECT_EQ(of(MSG_CURTAIN)[8], 11);
    EXPECT_EQ(of(MSG_MAP).size(), MapMessageSize);
    const Bytes sprites = of(MSG_SPRITES);
    // A 4-byte head (kind, background count, foreground count, zero), then a 6-byte short entry, a
    // 10-byte long one and two short ones: 32 bytes.
    ASSERT_EQ(sprites.size(), 4u + 6 + 10 + 6 + 6);
    EXPECT_EQ(Bytes(sprites.begin(), sprites.begin() + 4), (Bytes{8, 2, 2, 0}));
    // X -20, Y 500 packs to (16364 shl 15) + 16884.
    const std::uint32_t word = (16364u << 15) + 16884u;
    EXPECT_EQ(Bytes(sprites.begin() + 4, sprites.begin() + 10),
              (Bytes{std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16),
                     std::uint8_t(word >> 24), 17, 3 << 3}));
    // The second entry's word spans bytes 10 to 13, and bit 31 of it (0x80 in byte 13) marks a
    // 10-byte long entry.
    EXPECT_EQ(sprites[13] & 0x80, 0x80);  // long entry
    // A 6-byte head plus the 10 chat bytes, with no length field.
    EXPECT_EQ(of(MSG_CHAT).size(), 6u + 10);

    TMsgServer empty;
    // An empty server builds nothing for list kinds that have no entries, or for kinds 0, 11, 12,
    // 14 and 98.
    for (int kind : {int(MSG_RIGHTS), int(MSG_CHANGES), int(MSG_SPRITES), int(MSG_SOUNDS),
                     int(MSG_TEXTS), int(MSG_CHAT), 0, 11, 12, 14, 98})
        EXPECT_TRUE(empty.BuildMessage(kind).empty()) << kind;
}

TEST(NetMessages, TruncatedHostMessagesAreRefusedWithoutTouchingState) {
    Fixture f;
    for (const auto& [kind, m] : f.messages) {
        TMsgClient c;
        // Fill every list first, so a refused message visibly leaves them alone.
        for (const auto& [k, other] : f.messages)
            if (k != MSG_MAPRESET) parse(c, other);
        const std::string before = snapshot(c);
        // A chat line has no length of its own, and sprite entries are counted as short ones.
        const std::size_t least = kind == MSG_CHAT ? 6 : kind == MSG_SPRITES ? 4 + 6 * 4 : m.size();
        // Steps by one through the first 80 cuts, then by 397, so the large map message is cut at
        // a sampled set of lengths.
        for (std::size_t cut = 0; cut < least; cut = cut < 80 ? cut + 1 : cut + 397) {
            Bytes shorter(m.begin(), m.begin() + std::ptrdiff_t(cut));
            EXPECT_EQ(parse(c, shorter), 0) << kind << " cut to " << cut;
            // A refused message also leaves LastKind at 0.
            EXPECT_EQ(c.LastKind, 0);
        }
        EXPECT_EQ(snapshot(c), before) << kind;
        // A null buffer with a nonzero size is refused like a short one.
        EXPECT_EQ(c.ParseHostMessage(nullptr, 10), 0);

        // Chat has no length of its own, so padding would become part of the line.
        if (kind == MSG_CHAT) continue;
        // Surplus bytes are ignored.
        Bytes longer = m;
        longer.resize(m.size() + 50, 0xEE);
        TMsgClient exact, padded;
        EXPECT_EQ(parse(exact, m), kind);
        EXPECT_EQ(parse(padded, longer), kind);
        EXPECT_EQ(snapshot(exact), snapshot(padded)) << kind;
    }
    // List counts that promise more than the message holds.
    TMsgClient c;
    const std::string before = snapshot(c);
    // Each message's count promises more entries than its bytes hold, for the kinds rights,
    // changes, sprites, sounds and 10, ending with two sounds where only one and a half are
    // present.
    for (const Bytes& m : {Bytes{2, 1, 0, 0, 0, 0, 0}, Bytes{7, 1, 1, 0, 0, 0, 1, 2, 3},
                           Bytes{8, 1, 1, 0, 0, 0, 0, 0, 0, 0}, Bytes{9, 1, 0}, Bytes{10, 1, 0, 0},
                           Bytes{9, 2, 1, 0, 2}})
        EXPECT_EQ(parse(c, m), 0) << int(m[0]);
    EXPECT_EQ(snapshot(c), before);
}

TEST(NetMessages, ClientMessagesRoundTripAndSizeChecks) {
    TMsgClient c;
    TMsgServer h;
    h.Get_TextIndex("ONE");
    h.Get_TextIndex("TWO");
    // The second byte's top two bits do not survive: the host reads {0x3F, 0x3F}.
    c.InputBits = {0x3F, 0xFF};
    c.ChatText = "hi all";
    c.ChatColor = 0x000000FF;
    // Each unknown index asked for is queued for the text request built below.
    c.GetText(1);
    c.GetText(0);
    const std::vector<std::pair<int, Bytes>> messages = {
        {MSG_FRAME, copy(c.BuildAck())},
        {MSG_INPUT, copy(c.BuildInput())},
        {MSG_CHAT, copy(c.BuildChat())},
        {MSG_TEXTREQUEST, copy(c.BuildTextRequest())},
    };
    // Building the request empties the client's queue, so a second build is empty.
    EXPECT_TRUE(c.BuildTextRequest().empty());  // emptied once built
    for (const auto& [kind, m] : messages) {
        const auto input = h.ReceivedInput;
        const std::string chat = h.ChatText;
        const Bytes reply = copy(h.BuildTextReply());
        // Every cut below the full size (below 6 for chat) must be refused without touching input,
        // chat or the queued text reply.
        for (std::size_t cut = 0; cut < (kind == MSG_CHAT ? 6 : m.size()); ++cut)
            EXPECT_EQ(h.ParseClientMessage(m.data(), cut), 0) << kind << " cut to " << cut;
        EXPECT_EQ(h.ReceivedInput, input);
        EXPECT_EQ(h.ChatText, chat);
        EXPECT_EQ(copy(h.BuildTextReply()), reply);
        EXPECT_EQ(parse(h, m), kind);
    }
    EXPECT_EQ(h.ReceivedInput, (std::array<std::uint8_t, 2>{0x3F, 0x3F}));
    EXPECT_EQ(h.ChatText, "hi all");
    EXPECT_EQ(h.ChatColor, 0x000000FFu);
    const Bytes reply = copy(h.BuildTextReply());
    // The reply answers the request for indices 1 and 0 with the host's "ONE" and "TWO".
    EXPECT_EQ(parse(c, reply), MSG_TEXTS);
    EXPECT_EQ(c.GetText(0), "ONE");
    EXPECT_EQ(c.GetText(1), "TWO");

    // Kinds only a host sends are refused from a client, and the other way round.
    TMsgServer h2;
    Fixture f;
    for (const auto& [kind, m] : f.messages)
        if (kind != MSG_CHAT && kind != MSG_FRAME) {
            EXPECT_EQ(parse(h2, m), 0) << kind;
        }
    TMsgClient c2;
    // The client's own input and text request kinds are refused by a client.
    EXPECT_EQ(parse(c2, messages[1].second), 0);
    EXPECT_EQ(parse(c2, messages[3].second), 0);
}

TEST(NetMessages, HostileEntriesAreDroppedOneByOne) {
    TMsgClient c;
    // With limits of 20 and 10, image index 25 is dropped and 19 kept below, and sound 9 is kept
    // while 10 and 0xFFFF are dropped.
    c.SetIndexLimits(20, 10);
    EXPECT_EQ(parse(c, Bytes{7, 5, 3, 6,
                             // map changes: good, column 40, row 30, value 200, value 127
                             1, 1, 5, 40, 0, 5, 0, 30, 5, 2, 2, 200, 3, 3, 127,
                             // fire changes: good, column 255, good
                             4, 4, 1, 255, 0, 1, 39, 29, 0xC0,
                             // explosions: levels 0, 3, 4, 255 (-1), 246 (-10), 2
                             32, 32, 0, 10, 10, 3, 10, 10, 4, 10, 10, 255, 10, 10, 246, 0, 0, 2}),
              MSG_CHANGES);
    // Column 40, row 30 and value 200 fall outside and are dropped, while 127 is kept.
    EXPECT_EQ(c.MapChanges(), (std::vector<TNetEntry>{{1, 1, 5}, {3, 3, 127}}));
    EXPECT_EQ(c.FireChanges(), (std::vector<TNetEntry>{{4, 4, 1}, {39, 29, 0xC0}}));
    // Levels 0, 3 and 2 are kept, while 4, 255 and 246 are dropped.
    EXPECT_EQ(c.Explosions(), (std::vector<TNetEntry>{{32, 32, 0}, {10, 10, 3}, {0, 0, 2}}));

    // Sprites naming pictures the client lacks are dropped; text sprites stay.
    TMsgServer h;
    h.Add_BGSprite(sprite(1, 1, 25, 0));
    h.Add_BGSprite(sprite(2, 2, 19, 0));
    h.Add_FGSprite(sprite(3, 3, 31, 5, false, true));
    EXPECT_EQ(parse(c, copy(h.BuildMessage(MSG_SPRITES))), MSG_SPRITES);
    EXPECT_EQ(c.BGSprites(), (std::vector<TNetSprite>{sprite(2, 2, 19, 0)}));
    // The text sprite survives although image 31 is past the limit.
    EXPECT_EQ(c.FGSprites().size(), 1u);

    // A sprite message whose long entries run past its end keeps the entries that fit.
    EXPECT_EQ(
        parse(c, Bytes{8, 3, 0, 0, 0, 0, 0, 0x80, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0x80, 0, 0, 1, 1}),
        MSG_SPRITES);
    // Three background entries are counted. The first long entry fills its 10 bytes, and the
    // second flags long but has only 8 bytes, so only the first is kept.
    EXPECT_EQ(c.BGSprites().size(), 1u);

    EXPECT_EQ(parse(c, Bytes{9, 3, 9, 0, 10, 0, 0xFF, 0xFF}), MSG_SOUNDS);
    EXPECT_EQ(c.Sounds(), (std::vector<std::uint16_t>{9}));

    // Texts with indices past the table are ignored, and never requested.
    Bytes texts(2 + 34 * 2, 0);
    texts[0] = MSG_TEXTS;
    texts[1] = 2;
    texts[2] = 2024 & 0xFF;
    // An entry's two bytes hold the index in the low 11 bits and the text length minus one in the
    // top five. Index 2024 lies past the table.
    texts[3] = std::uint8_t((2024 >> 8) | (31 << 3));
    // The second entry starts at byte 2 + 34: index 5 with length bits 0, which is one character.
    texts[36] = 5;
    texts[37] = 0;
    texts[38] = 'x';
    EXPECT_EQ(parse(c, texts), MSG_TEXTS);
    EXPECT_EQ(c.GetText(5), "x");
    EXPECT_EQ(c.GetText(2024), "");
    // Asking for 2024 queued nothing, because the index lies past the table.
    EXPECT_EQ(c.WaitingRequests(), 0);

    // Frame times are bounded; names never leave the picture folder nor their field.
    EXPECT_EQ(parse(c, Bytes{3, 0, 0xFF, 0xFF}), MSG_FRAME);
    // 0xFFFF as a frame time is clamped to NetMaxFrameTime.
    EXPECT_EQ(c.FrameTime(), NetMaxFrameTime);
    struct NameCase {
        std::string wire;
        std::string shown;
    };
    for (const NameCase& n : {NameCase{"../../etc/passwd", ""}, NameCase{"/etc/passwd", ""},
                              NameCase{"a\\..\\..\\b.jpg", ""}, NameCase{"c:x.jpg", ""},
                              NameCase{"ok/pic.jpg", "ok/pic.jpg"}}) {
        Bytes m(72, 0);
        m[0] = MSG_CURTAIN;
        // The same 72-byte body is parsed first as a curtain and then, with the kind byte changed,
        // as a stage look. In both, the length sits at byte 8 and the name from byte 9.
        m[8] = std::uint8_t(n.wire.size());
        std::copy(n.wire.begin(), n.wire.end(), m.begin() + 9);
        EXPECT_EQ(parse(c, m), MSG_CURTAIN);
        EXPECT_EQ(c.CurtainName(), n.shown) << n.wire;
        m[0] = MSG_STAGELOOK;
        EXPECT_EQ(parse(c, m), MSG_STAGELOOK);
        EXPECT_EQ(c.BackgroundName(), n.shown) << n.wire;
    }
    Bytes longName(72, 'a');
    longName[0] = MSG_CURTAIN;
    // A length of 255 is capped to NetNameLength characters.
    longName[8] = 255;
    EXPECT_EQ(parse(c, longName), MSG_CURTAIN);
    EXPECT_EQ(c.CurtainName().size(), std::size_t(NetNameLength));

    // Chip values no chip has become empty cells.
    Bytes map(MapMessageSize, 0);
    map[0] = MSG_MAP;
    // Bytes 2 and 3 are the first two ground cells, after the 2-byte head.
    map[2] = 200;
    map[3] = 127;
    // The first wall cell begins one NetMapBlock after the ground layer.
    map[2 + NetMapBlock] = 254;
    EXPECT_EQ(parse(c, map), MSG_MAP);
    EXPECT_EQ(c.GetMapBytes1()[0], 0xFF);
    EXPECT_EQ(c.GetMapBytes1()[1], 127);
    EXPECT_EQ(c.GetMapBytes2()[0], 0xFF);

    // A chat line longer than its field is cut, never inside a double-byte character.
    Bytes chat(6 + 300, 0xB0);
    chat[0] = MSG_CHAT;
    EXPECT_EQ(parse(c, chat), MSG_CHAT);
    // Every byte is 0xB0, so the line is cut to an even NetChatBytes.
    EXPECT_EQ(c.ChatText.size(), NetChatBytes);
}

TEST(NetMessages, ListsHoldTwoHundredEntries) {
    TMsgServer h;
    const std::vector<std::pair<std::function<void()>, std::string>> adders = {
        {[&] { h.Add_PlayerInf({}); }, "Add_PlayerInf overflow!"},
        {[&] { h.Add_MapChange({}); }, "Add_MapChange overflow!"},
        {[&] { h.Add_FireChange({}); }, "Add_FireChange overflow!"},
        {[&] { h.Add_ExploseData({}); }, "Add_ExploseData overflow!"},
        {[&] { h.Add_BGSprite({}); }, "Add_BGSprite overflow!"},
        {[&] { h.Add_FGSprite(sprite(0, 0, 0, 0, true)); }, "Add_FGSprite overflow!"},
        {[&] { h.Add_SoundData(1); }, "Add_SoundData overflow!"},
    };
    for (const auto& [add, text] : adders) {
        for (int i = 0; i < NetListLimit; ++i) add();
        try {
            add();
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
    // 200 of every list fit their count bytes and one message; the client keeps them all.
    TMsgClient c;
    for (int kind : {MSG_RIGHTS, MSG_CHANGES, MSG_SPRITES, MSG_SOUNDS})
        EXPECT_EQ(parse(c, copy(h.BuildMessage(kind))), kind);
    EXPECT_EQ(c.PlayerInf().size(), 200u);
    EXPECT_EQ(c.MapChanges().size(), 200u);
    EXPECT_EQ(c.Explosions().size(), 200u);
    EXPECT_EQ(c.FGSprites().size(), 200u);
    EXPECT_EQ(c.Sounds().size(), 200u);
    // A count byte of 255 on the wire still leaves at most 200 kept.
    Bytes many(2 + 2 * 255, 1);
    many[0] = MSG_SOUNDS;
    // A count of 255 backed by 255 real entries.
    many[1] = 255;
    EXPECT_EQ(parse(c, many), MSG_SOUNDS);
    EXPECT_EQ(c.Sounds().size(), 200u);
}

TEST(NetTextTable, IndicesAreSharedReusedAndEvicted) {
    // The table draws the entry to evict at random, so a fixed seed keeps the run repeatable. The
    // game random is reset at the end.
    TRandom seeded(7);
    SetGameRandom(&seeded);
    TMsgServer h;
    const std::string forty(40, 'x');
    EXPECT_EQ(h.Get_TextIndex("A"), 0);
    EXPECT_EQ(h.Get_TextIndex(forty), 1);
    // A 40-character text is stored cut to 32 characters.
    EXPECT_EQ(h.TableText(1), std::string(32, 'x'));
    EXPECT_EQ(h.Get_TextIndex("A"), 0);  // known: nothing queued
    EXPECT_EQ(h.QueuedTextCount(), 2);
    const Bytes texts = copy(h.BuildMessage(MSG_TEXTS));
    // The second entry's high byte is at 2 + 34 + 1, and 31 there means a length of 32.
    EXPECT_EQ(texts[2 + 34 + 1] >> 3, 31);  // length bits of the 32-character text
    // An empty text is refused.
    EXPECT_THROW(h.Get_TextIndex(""), std::runtime_error);

    // "A" was used twice; nothing ages while unused entries remain.
    EXPECT_EQ(h.UseCount(0), 2);
    // Built sprites clear the frame flag; text sprites dropped with the frame do too.
    h.Add_FGSprite(sprite(0, 0, 0, 0, false, true));
    h.ClearFrameData();
    EXPECT_FALSE(h.InFrame(0));
    EXPECT_TRUE(h.InFrame(1));

    // A full table evicts a text the current frame does not use, and announces it again.
    for (int i = 2; i < NetTextCount; ++i) {
        h.Get_TextIndex("t" + std::to_string(i));
        // The send queue is flushed at NetListLimit so queuing never overflows while the table
        // fills.
        if (h.QueuedTextCount() == NetListLimit) h.BuildMessage(MSG_TEXTS);
    }
    h.BuildMessage(MSG_TEXTS);
    h.Get_TextIndex("A");
    h.Add_BGSprite(sprite(0, 0, 0, 77, false, true));
    h.ClearFrameData();
    // Index 77 was the only text not marked in the current frame, because its sprite was dropped
    // with the frame, so it is the one reused.
    EXPECT_EQ(h.Get_TextIndex("brand new"), 77);
    EXPECT_EQ(h.QueuedTextCount(), 1);
    // With every entry in the frame the table gives up instead of drawing forever.
    EXPECT_THROW(h.Get_TextIndex("one more"), std::runtime_error);
    SetGameRandom(nullptr);
}

TEST(NetTextTable, ARequestIsAnsweredOnlyWithItsShareOfKnownTexts) {
    TMsgServer h;
    for (int i = 0; i < 300; ++i) {
        h.Get_TextIndex("text " + std::to_string(i));
        // Flushing at the limit keeps the queue below overflow while 300 texts are added.
        if (h.QueuedTextCount() == NetListLimit) h.BuildMessage(MSG_TEXTS);
    }
    struct Case {
        const char* name;
        std::vector<std::uint16_t> asked;
        std::vector<int> answered;
    };
    const Case cases[] = {
        {"two known", {5, 6}, {5, 6}},
        {"high bits ignored", {0xF805}, {5}},
        {"past the table and unknown", {2024, 2047, 1500, 7}, {7}},
        {"nothing known", {2030}, {}},
    };
    for (const Case& c : cases) {
        Bytes m{MSG_TEXTREQUEST, std::uint8_t(c.asked.size())};
        for (auto v : c.asked) m.insert(m.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
        EXPECT_EQ(parse(h, m), MSG_TEXTREQUEST) << c.name;
        const Bytes reply = copy(h.BuildTextReply());
        if (c.answered.empty()) {
            EXPECT_TRUE(reply.empty()) << c.name;
            continue;
        }
        // Each answered text takes a 34-byte entry after the 2-byte head.
        ASSERT_EQ(reply.size(), 2 + 34 * c.answered.size()) << c.name;
        TMsgClient client;
        EXPECT_EQ(parse(client, reply), MSG_TEXTS);
        for (int index : c.answered) EXPECT_EQ(client.GetText(index), h.TableText(index)) << c.name;
    }
    // 255 requests get at most 200 entries.
    Bytes big{MSG_TEXTREQUEST, 255};
    for (int i = 0; i < 255; ++i) big.insert(big.end(), {std::uint8_t(i), 0});
    EXPECT_EQ(parse(h, big), MSG_TEXTREQUEST);
    // Request indices 0 to 254 are all known, but the reply stops at 200 entries.
    EXPECT_EQ(h.BuildTextReply().size(), 2u + 34 * 200);

    // The client asks for an unknown text once, and at most 200 at a time.
    TMsgClient c;
    EXPECT_EQ(c.GetText(9), "");
    EXPECT_EQ(c.GetText(9), "");
    EXPECT_EQ(c.WaitingRequests(), 1);
    for (int i = 100; i < 400; ++i) c.GetText(i);
    // Index 9 plus 199 of the 300 new ones fill the 200-slot queue, and the rest are not queued.
    EXPECT_EQ(c.WaitingRequests(), 200);
    EXPECT_EQ(c.BuildTextRequest().size(), 2u + 2 * 200);
    EXPECT_EQ(c.GetText(399), "");
    // Index 399 never made it into the sent request, so after the build it is queued again, alone.
    EXPECT_EQ(c.WaitingRequests(), 1);
}

TEST(NetRates, ExplosionBytesAndByteRatesStayInRange) {
    struct Case {
        double x, y, power;
        bool ok;
        TNetEntry entry;
    };
    for (const Case& c :
         {Case{0, 0, 250, true, {32, 32, 0}}, Case{-128, 892, 325, true, {0, 255, 3}},
          Case{-132, 0, 250, false, {}}, Case{0, 900, 250, false, {}}, Case{0, 0, 0, false, {}},
          Case{0, 0, 350, false, {}}}) {
        TNetEntry e{};
        EXPECT_EQ(EncodeExplosion(c.x, c.y, c.power, e), c.ok)
            << c.x << ',' << c.y << ',' << c.power;
        if (c.ok) {
            EXPECT_EQ(e, c.entry);
        }
    }
    // 1000 − 100 + 50 = 950.
    EXPECT_DOUBLE_EQ(NextByteRate(1000, 100, 50), 950);
    EXPECT_DOUBLE_EQ(NextByteRate(1000, 5000, 50), 50);  // a stall keeps nothing, never less
    // Negative amounts leave the rate where it was.
    EXPECT_DOUBLE_EQ(NextByteRate(1000, -5, -50), 1000);
}

}  // namespace

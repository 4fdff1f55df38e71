#pragma once
// The network game's messages. TMsgServer (host) collects what changed in a frame, keeps what the
// clients already know and builds the host's messages; TMsgClient checks and stores what the host
// sends and builds the client's messages. Neither sends anything. Everything received is untrusted:
// a message that is too short is refused whole, and entries that name cells, levels or indices
// outside their range are dropped one by one.

#include "tank/game/net/NetMessageKinds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tank {

inline constexpr int NetListLimit = 200;
inline constexpr int NetTextCount = 2024;
inline constexpr int NetTextLength = 32;
inline constexpr int NetNameLength = 63;
inline constexpr int NetCols = 40;
inline constexpr int NetRows = 30;
inline constexpr int NetMapBlock = NetCols * NetRows;
inline constexpr std::size_t MapMessageSize = 2 + 3 * NetMapBlock;
// A chat line holds at most 60 characters, so 120 bytes of code page 936.
inline constexpr std::size_t NetChatBytes = 120;
// Move counts beyond this are a stalled or lying host.
inline constexpr int NetMaxFrameTime = 1000;

using TMsgBytes = std::span<const std::uint8_t>;
// A 3-byte entry of MSG_CHANGES: column - 1, row - 1, value (or the explosion's three bytes).
using TNetEntry = std::array<std::uint8_t, 3>;

struct TPlayerRights {
    std::uint8_t Kicked = 0;
    std::uint8_t AcceptMsg = 0;
    std::uint8_t JoinP1 = 0;
    std::uint8_t JoinP2 = 0;
    bool operator==(const TPlayerRights&) const = default;
};

struct TPlayerInf {
    std::int32_t Id = 0;  // -1: the rights of players without an entry
    TPlayerRights Rights;
    bool operator==(const TPlayerInf&) const = default;
};

struct TNetSprite {
    std::uint8_t Extended = 0;
    std::uint8_t IsText = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t ImageIndex = 0;
    std::uint16_t Pattern = 0;
    std::uint8_t ScaleX = 16;
    std::uint8_t ScaleY = 16;
    std::uint8_t Angle = 0;
    std::uint8_t Alpha = 255;
    bool operator==(const TNetSprite&) const = default;
};

// The fixed size of a message kind, or the smallest one of a list kind; 0 for unknown kinds.
std::size_t MinMessageSize(int kind);
// The explosion entry of a blast at (x, y) with power `power`; false when the position does not
// fit its byte or the level is outside 0 to 3.
bool EncodeExplosion(double x, double y, double power, TNetEntry& entry);
// Smoothed bytes per second after a network frame; never negative after a long stall.
double NextByteRate(double rate, int elapsed, std::int64_t bytesSent);

class TMsgServer {
public:
    TMsgServer();

    void Add_PlayerInf(const TPlayerInf& entry);
    void Add_MapChange(const TNetEntry& entry);
    void Add_FireChange(const TNetEntry& entry);
    void Add_ExploseData(const TNetEntry& entry);
    void Add_BGSprite(const TNetSprite& rec);
    void Add_FGSprite(const TNetSprite& rec);
    void Add_SoundData(std::uint16_t index);
    int Get_TextIndex(const std::string& text);

    std::uint8_t* GetMapCache1() { return map_.data() + 2; }
    std::uint8_t* GetMapCache2() { return map_.data() + 2 + NetMapBlock; }
    std::uint8_t* GetFireCache() { return map_.data() + 2 + 2 * NetMapBlock; }
    void SetVersion(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d);
    void SetFrameTime(std::uint16_t time);
    void SetCurtainName(const std::string& name);
    void SetStageLook(std::uint32_t color, bool flag1, bool flag2, const std::string& back);

    // The built message of a kind, empty when there is nothing to send; valid until the next build.
    TMsgBytes BuildMessage(int kind);
    TMsgBytes BuildTextReply() const { return reply_; }
    void ClearFrameData();
    // The kind of a valid client message (its contents stored), else 0.
    int ParseClientMessage(const std::uint8_t* data, std::size_t size);

    int LastKind = 0;
    // Stored by a valid MSG_INPUT: the bits of player 1 and 2.
    std::array<std::uint8_t, 2> ReceivedInput{};
    std::string ChatText;  // code page 936
    std::uint32_t ChatColor = 0;

    int MapChangeCount() const { return int(mapChanges_.size()); }
    int FireChangeCount() const { return int(fireChanges_.size()); }
    int ExplosionCount() const { return int(explosions_.size()); }
    int BGSpriteCount() const { return int(bgSprites_.size()); }
    int FGSpriteCount() const { return int(fgSprites_.size()); }
    int QueuedTextCount() const { return int(queuedTexts_.size()); }
    int UseCount(int index) const { return table_[std::size_t(index)].UseCount; }
    bool InFrame(int index) const { return table_[std::size_t(index)].InFrame; }
    const std::string& TableText(int index) const { return table_[std::size_t(index)].Text; }

private:
    struct TTextEntry {
        std::uint16_t UseCount = 0;
        bool InFrame = false;
        std::string Text;
    };
    TMsgBytes buildRights();
    TMsgBytes buildChanges();
    TMsgBytes buildSprites();
    TMsgBytes buildSounds();
    TMsgBytes buildTexts();
    TMsgBytes buildMapReset();
    TMsgBytes buildChat();
    void packSprite(const TNetSprite& s);
    void parseTextRequest(const std::uint8_t* data, std::size_t size);

    std::array<std::uint8_t, 10> version_{};
    std::array<std::uint8_t, 4> frame_{};
    std::array<std::uint8_t, 72> curtain_{};
    std::array<std::uint8_t, 72> stageLook_{};
    std::array<std::uint8_t, MapMessageSize> map_{};
    std::array<std::uint8_t, 4> mapReset_{};
    std::vector<std::uint8_t> build_;
    std::vector<std::uint8_t> reply_;
    std::vector<TPlayerInf> rights_;
    std::vector<TNetEntry> mapChanges_, fireChanges_, explosions_;
    std::vector<TNetSprite> bgSprites_, fgSprites_;
    std::vector<std::uint16_t> sounds_;
    std::vector<std::pair<int, std::string>> queuedTexts_;
    std::vector<TTextEntry> table_;
};

class TMsgClient {
public:
    TMsgClient();

    // The kind of a valid host message (its contents stored), else 0.
    int ParseHostMessage(const std::uint8_t* data, std::size_t size);
    // Pictures and sounds the client has; entries naming others are dropped.
    void SetIndexLimits(int images, int waves);

    int LastKind = 0;
    const std::vector<TPlayerInf>& PlayerInf() const { return rights_; }
    const std::vector<TNetEntry>& MapChanges() const { return mapChanges_; }
    const std::vector<TNetEntry>& FireChanges() const { return fireChanges_; }
    const std::vector<TNetEntry>& Explosions() const { return explosions_; }
    const std::vector<TNetSprite>& BGSprites() const { return bgSprites_; }
    const std::vector<TNetSprite>& FGSprites() const { return fgSprites_; }
    const std::vector<std::uint16_t>& Sounds() const { return sounds_; }
    const std::uint8_t* GetMapBytes1() const { return map_.data() + 2; }
    const std::uint8_t* GetMapBytes2() const { return map_.data() + 2 + NetMapBlock; }
    const std::uint8_t* GetFireBytes() const { return map_.data() + 2 + 2 * NetMapBlock; }
    int FrameTime() const { return frameTime_; }
    std::array<std::int16_t, 4> Version() const;
    std::uint32_t StageColor() const;
    // Picture names as files under "Map/"; empty when the host named anything else.
    std::string BackgroundName() const;
    const std::string& CurtainName() const { return curtain_; }

    // The text of a text index; an unknown one is empty and requested once.
    std::string GetText(int index);
    int WaitingRequests() const { return int(requests_.size()); }

    std::array<std::uint8_t, 2> InputBits{};
    std::string ChatText;  // code page 936
    std::uint32_t ChatColor = 0;
    TMsgBytes BuildTextRequest();
    TMsgBytes BuildInput();
    TMsgBytes BuildAck();
    TMsgBytes BuildChat();

private:
    struct TTextEntry {
        std::uint8_t State = 0;  // 0 unknown, 1 requested, 2 known
        std::string Text;
    };
    bool parseRights(const std::uint8_t* d, std::size_t n);
    bool parseChanges(const std::uint8_t* d, std::size_t n);
    bool parseSprites(const std::uint8_t* d, std::size_t n);
    bool parseSounds(const std::uint8_t* d, std::size_t n);
    bool parseTexts(const std::uint8_t* d, std::size_t n);

    std::array<std::uint8_t, 10> version_{};
    std::array<std::uint8_t, 72> stageLook_{};
    std::array<std::uint8_t, MapMessageSize> map_{};
    std::string curtain_;
    int frameTime_ = 0;
    int images_ = 32;
    int waves_ = 65536;
    std::vector<TPlayerInf> rights_;
    std::vector<TNetEntry> mapChanges_, fireChanges_, explosions_;
    std::vector<TNetSprite> bgSprites_, fgSprites_;
    std::vector<std::uint16_t> sounds_;
    std::vector<TTextEntry> table_;
    std::vector<std::uint16_t> requests_;
    std::vector<std::uint8_t> build_;
    std::array<std::uint8_t, 4> input_{};
    std::array<std::uint8_t, 4> ack_{};
};

}  // namespace tank

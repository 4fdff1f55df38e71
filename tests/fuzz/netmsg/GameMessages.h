#pragma once
// The messages of a network game in play as the game's own writers build them: every kind the
// host sends, and every kind a client sends. Seeds for the message and session fuzzers.
#include "tank/game/net/DefineNetwork.h"

#include <QByteArray>

#include <vector>

namespace fuzzseeds {

inline QByteArray Bytes(tank::TMsgBytes message) {
    return {reinterpret_cast<const char*>(message.data()), qsizetype(message.size())};
}

inline std::vector<QByteArray> HostMessages() {
    using namespace tank;
    TMsgServer host;
    host.SetVersion(1, 2, 3, 4);
    host.SetFrameTime(33);
    host.SetCurtainName("curtain01.bmp");
    host.SetStageLook(0x00406080, true, false, "back03.bmp");
    for (int i = 0; i < NetMapBlock; ++i) {
        host.GetMapCache1()[i] = std::uint8_t(i % 97);
        host.GetMapCache2()[i] = std::uint8_t(i % 13);
        host.GetFireCache()[i] = i % 31 ? 0 : 255;
    }
    host.Add_PlayerInf({7, {0, 1, 1, 0}});
    host.Add_PlayerInf({-1, {0, 1, 0, 0}});
    host.Add_MapChange({3, 4, 20});
    host.Add_FireChange({39, 29, 255});
    TNetEntry blast{};
    if (EncodeExplosion(120.5, 88.0, 2, blast)) host.Add_ExploseData(blast);
    host.Add_BGSprite({0, 0, 100, 60, 3, 2, 16, 16, 0, 255});
    host.Add_FGSprite({1, 0, -8, 470, 12, 5, 32, 8, 64, 128});
    host.Add_FGSprite(
        {0, 1, 300, 200, 0, std::uint16_t(host.Get_TextIndex("STAGE 1")), 16, 16, 0, 255});
    host.Add_SoundData(4);
    host.Add_SoundData(17);
    host.ChatText = "\xc4\xe3\xba\xc3 hello";
    host.ChatColor = 0x00FF8000;
    std::vector<QByteArray> messages;
    for (const int kind :
         {MSG_VERSION, MSG_RIGHTS, MSG_FRAME, MSG_CURTAIN, MSG_STAGELOOK, MSG_MAP, MSG_CHANGES,
          MSG_SPRITES, MSG_SOUNDS, MSG_TEXTS, MSG_MAPRESET, MSG_CHAT}) {
        const QByteArray message = Bytes(host.BuildMessage(kind));
        if (!message.isEmpty()) messages.push_back(message);
    }
    return messages;
}

inline std::vector<QByteArray> ClientMessages() {
    using namespace tank;
    TMsgClient client;
    // A sprite naming texts the client does not know yet makes it ask for them.
    std::vector<QByteArray> host = HostMessages();
    for (const QByteArray& message : host)
        client.ParseHostMessage(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                std::size_t(message.size()));
    (void)client.GetText(5);
    client.InputBits = {0x15, 0x2A};
    client.ChatText = "\xd4\xd9\xbc\xfb";
    client.ChatColor = 0x000000FF;
    return {Bytes(client.BuildTextRequest()), Bytes(client.BuildInput()), Bytes(client.BuildAck()),
            Bytes(client.BuildChat())};
}

}  // namespace fuzzseeds

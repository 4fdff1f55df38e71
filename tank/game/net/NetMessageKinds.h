#pragma once
// The kinds of the network game's messages: a message's first byte.

#include <cstdint>

namespace tank {

enum TMsgKind : std::uint8_t {
    MSG_VERSION = 1,
    MSG_RIGHTS = 2,
    MSG_FRAME = 3,
    MSG_CURTAIN = 4,
    MSG_STAGELOOK = 5,
    MSG_MAP = 6,
    MSG_CHANGES = 7,
    MSG_SPRITES = 8,
    MSG_SOUNDS = 9,
    MSG_TEXTS = 10,
    MSG_TEXTREQUEST = 11,
    MSG_INPUT = 12,
    MSG_MAPRESET = 13,
    MSG_CHAT = 99,
};

}  // namespace tank

#pragma once
// The one key table (US layout): Windows virtual key <-> set-1 scan code <-> evdev code <->
// X keysym <-> Qt key. Virtual keys stay the programs' own representation.

#include <cstdint>
#include <span>

namespace platform::keys {

struct KeyInfo {
    std::uint8_t vk;
    std::uint16_t scan;  // set-1 scan code; 0xE0xx for the extended keys, 0 when none
    std::uint16_t evdev;
    std::uint32_t keysym;
    int qtKey;
    bool keypad;        // Qt reports the key with the keypad modifier
    char16_t usChar;    // character of the key on a US layout without modifiers (upper case)
};

std::span<const KeyInfo> allKeys();

const KeyInfo* byVirtualKey(std::uint8_t vk);
const KeyInfo* byEvdev(std::uint16_t code);
// An extended scan code with no entry of its own falls back to the plain one (right Shift).
const KeyInfo* byScanCode(std::uint8_t scan, bool extended);
// Matches the keypad flag first, then any entry with that Qt key.
const KeyInfo* byQtKey(int qtKey, bool keypad);
const KeyInfo* byKeysym(std::uint32_t keysym);

// MapVirtualKey with map type 0: the scan code without its extended prefix, 0 when unknown.
std::uint8_t virtualKeyToScanCode(std::uint8_t vk);
// MapVirtualKey with map type 2 on a US layout: the key's character, 0 when it has none.
char16_t virtualKeyToChar(std::uint8_t vk);

}  // namespace platform::keys

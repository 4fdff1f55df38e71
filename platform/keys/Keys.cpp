#include "platform/keys/Keys.h"

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>
#include <linux/input-event-codes.h>

#include <Qt>

#include <algorithm>
#include <array>

namespace platform::keys {

namespace {

constexpr std::uint16_t E0(std::uint16_t scan) { return 0xE000 | scan; }

constexpr KeyInfo kKeys[] = {
    {0x03, E0(0x46), KEY_BREAK, XK_Break, Qt::Key_Cancel, false, 0},
    {0x08, 0x0E, KEY_BACKSPACE, XK_BackSpace, Qt::Key_Backspace, false, 0},
    {0x09, 0x0F, KEY_TAB, XK_Tab, Qt::Key_Tab, false, 0},
    {0x0C, 0x4C, KEY_KP5, XK_KP_Begin, Qt::Key_Clear, true, 0},
    {0x0D, 0x1C, KEY_ENTER, XK_Return, Qt::Key_Return, false, 0},
    {0x10, 0x2A, KEY_LEFTSHIFT, XK_Shift_L, Qt::Key_Shift, false, 0},
    {0x11, 0x1D, KEY_LEFTCTRL, XK_Control_L, Qt::Key_Control, false, 0},
    {0x12, 0x38, KEY_LEFTALT, XK_Alt_L, Qt::Key_Alt, false, 0},
    {0x13, 0x45, KEY_PAUSE, XK_Pause, Qt::Key_Pause, false, 0},
    {0x14, 0x3A, KEY_CAPSLOCK, XK_Caps_Lock, Qt::Key_CapsLock, false, 0},
    {0x15, 0x70, KEY_KATAKANAHIRAGANA, XK_Hiragana_Katakana, Qt::Key_Hiragana_Katakana, false, 0},
    {0x1B, 0x01, KEY_ESC, XK_Escape, Qt::Key_Escape, false, 0},
    {0x1C, 0x79, KEY_HENKAN, XK_Henkan, Qt::Key_Henkan, false, 0},
    {0x1D, 0x7B, KEY_MUHENKAN, XK_Muhenkan, Qt::Key_Muhenkan, false, 0},
    {0x20, 0x39, KEY_SPACE, XK_space, Qt::Key_Space, false, u' '},
    {0x21, E0(0x49), KEY_PAGEUP, XK_Prior, Qt::Key_PageUp, false, 0},
    {0x22, E0(0x51), KEY_PAGEDOWN, XK_Next, Qt::Key_PageDown, false, 0},
    {0x23, E0(0x4F), KEY_END, XK_End, Qt::Key_End, false, 0},
    {0x24, E0(0x47), KEY_HOME, XK_Home, Qt::Key_Home, false, 0},
    {0x25, E0(0x4B), KEY_LEFT, XK_Left, Qt::Key_Left, false, 0},
    {0x26, E0(0x48), KEY_UP, XK_Up, Qt::Key_Up, false, 0},
    {0x27, E0(0x4D), KEY_RIGHT, XK_Right, Qt::Key_Right, false, 0},
    {0x28, E0(0x50), KEY_DOWN, XK_Down, Qt::Key_Down, false, 0},
    {0x29, 0, KEY_SELECT, XK_Select, Qt::Key_Select, false, 0},
    {0x2B, 0, 0, XK_Execute, Qt::Key_Execute, false, 0},
    {0x2C, E0(0x37), KEY_SYSRQ, XK_Print, Qt::Key_Print, false, 0},
    {0x2D, E0(0x52), KEY_INSERT, XK_Insert, Qt::Key_Insert, false, 0},
    {0x2E, E0(0x53), KEY_DELETE, XK_Delete, Qt::Key_Delete, false, 0},
    {0x2F, 0, KEY_HELP, XK_Help, Qt::Key_Help, false, 0},
    {0x30, 0x0B, KEY_0, XK_0, Qt::Key_0, false, u'0'},
    {0x31, 0x02, KEY_1, XK_1, Qt::Key_1, false, u'1'},
    {0x32, 0x03, KEY_2, XK_2, Qt::Key_2, false, u'2'},
    {0x33, 0x04, KEY_3, XK_3, Qt::Key_3, false, u'3'},
    {0x34, 0x05, KEY_4, XK_4, Qt::Key_4, false, u'4'},
    {0x35, 0x06, KEY_5, XK_5, Qt::Key_5, false, u'5'},
    {0x36, 0x07, KEY_6, XK_6, Qt::Key_6, false, u'6'},
    {0x37, 0x08, KEY_7, XK_7, Qt::Key_7, false, u'7'},
    {0x38, 0x09, KEY_8, XK_8, Qt::Key_8, false, u'8'},
    {0x39, 0x0A, KEY_9, XK_9, Qt::Key_9, false, u'9'},
    {0x41, 0x1E, KEY_A, XK_a, Qt::Key_A, false, u'A'},
    {0x42, 0x30, KEY_B, XK_b, Qt::Key_B, false, u'B'},
    {0x43, 0x2E, KEY_C, XK_c, Qt::Key_C, false, u'C'},
    {0x44, 0x20, KEY_D, XK_d, Qt::Key_D, false, u'D'},
    {0x45, 0x12, KEY_E, XK_e, Qt::Key_E, false, u'E'},
    {0x46, 0x21, KEY_F, XK_f, Qt::Key_F, false, u'F'},
    {0x47, 0x22, KEY_G, XK_g, Qt::Key_G, false, u'G'},
    {0x48, 0x23, KEY_H, XK_h, Qt::Key_H, false, u'H'},
    {0x49, 0x17, KEY_I, XK_i, Qt::Key_I, false, u'I'},
    {0x4A, 0x24, KEY_J, XK_j, Qt::Key_J, false, u'J'},
    {0x4B, 0x25, KEY_K, XK_k, Qt::Key_K, false, u'K'},
    {0x4C, 0x26, KEY_L, XK_l, Qt::Key_L, false, u'L'},
    {0x4D, 0x32, KEY_M, XK_m, Qt::Key_M, false, u'M'},
    {0x4E, 0x31, KEY_N, XK_n, Qt::Key_N, false, u'N'},
    {0x4F, 0x18, KEY_O, XK_o, Qt::Key_O, false, u'O'},
    {0x50, 0x19, KEY_P, XK_p, Qt::Key_P, false, u'P'},
    {0x51, 0x10, KEY_Q, XK_q, Qt::Key_Q, false, u'Q'},
    {0x52, 0x13, KEY_R, XK_r, Qt::Key_R, false, u'R'},
    {0x53, 0x1F, KEY_S, XK_s, Qt::Key_S, false, u'S'},
    {0x54, 0x14, KEY_T, XK_t, Qt::Key_T, false, u'T'},
    {0x55, 0x16, KEY_U, XK_u, Qt::Key_U, false, u'U'},
    {0x56, 0x2F, KEY_V, XK_v, Qt::Key_V, false, u'V'},
    {0x57, 0x11, KEY_W, XK_w, Qt::Key_W, false, u'W'},
    {0x58, 0x2D, KEY_X, XK_x, Qt::Key_X, false, u'X'},
    {0x59, 0x15, KEY_Y, XK_y, Qt::Key_Y, false, u'Y'},
    {0x5A, 0x2C, KEY_Z, XK_z, Qt::Key_Z, false, u'Z'},
    {0x5B, E0(0x5B), KEY_LEFTMETA, XK_Super_L, Qt::Key_Meta, false, 0},
    {0x5C, E0(0x5C), KEY_RIGHTMETA, XK_Super_R, Qt::Key_Super_R, false, 0},
    {0x5D, E0(0x5D), KEY_COMPOSE, XK_Menu, Qt::Key_Menu, false, 0},
    {0x5F, E0(0x5F), KEY_SLEEP, XF86XK_Sleep, Qt::Key_Sleep, false, 0},
    {0x60, 0x52, KEY_KP0, XK_KP_0, Qt::Key_0, true, 0},
    {0x61, 0x4F, KEY_KP1, XK_KP_1, Qt::Key_1, true, 0},
    {0x62, 0x50, KEY_KP2, XK_KP_2, Qt::Key_2, true, 0},
    {0x63, 0x51, KEY_KP3, XK_KP_3, Qt::Key_3, true, 0},
    {0x64, 0x4B, KEY_KP4, XK_KP_4, Qt::Key_4, true, 0},
    {0x65, 0x4C, KEY_KP5, XK_KP_5, Qt::Key_5, true, 0},
    {0x66, 0x4D, KEY_KP6, XK_KP_6, Qt::Key_6, true, 0},
    {0x67, 0x47, KEY_KP7, XK_KP_7, Qt::Key_7, true, 0},
    {0x68, 0x48, KEY_KP8, XK_KP_8, Qt::Key_8, true, 0},
    {0x69, 0x49, KEY_KP9, XK_KP_9, Qt::Key_9, true, 0},
    {0x6A, 0x37, KEY_KPASTERISK, XK_KP_Multiply, Qt::Key_Asterisk, true, 0},
    {0x6B, 0x4E, KEY_KPPLUS, XK_KP_Add, Qt::Key_Plus, true, 0},
    {0x6C, 0, KEY_KPCOMMA, XK_KP_Separator, Qt::Key_Comma, true, 0},
    {0x6D, 0x4A, KEY_KPMINUS, XK_KP_Subtract, Qt::Key_Minus, true, 0},
    {0x6E, 0x53, KEY_KPDOT, XK_KP_Decimal, Qt::Key_Period, true, 0},
    {0x6F, E0(0x35), KEY_KPSLASH, XK_KP_Divide, Qt::Key_Slash, true, 0},
    {0x70, 0x3B, KEY_F1, XK_F1, Qt::Key_F1, false, 0},
    {0x71, 0x3C, KEY_F2, XK_F2, Qt::Key_F2, false, 0},
    {0x72, 0x3D, KEY_F3, XK_F3, Qt::Key_F3, false, 0},
    {0x73, 0x3E, KEY_F4, XK_F4, Qt::Key_F4, false, 0},
    {0x74, 0x3F, KEY_F5, XK_F5, Qt::Key_F5, false, 0},
    {0x75, 0x40, KEY_F6, XK_F6, Qt::Key_F6, false, 0},
    {0x76, 0x41, KEY_F7, XK_F7, Qt::Key_F7, false, 0},
    {0x77, 0x42, KEY_F8, XK_F8, Qt::Key_F8, false, 0},
    {0x78, 0x43, KEY_F9, XK_F9, Qt::Key_F9, false, 0},
    {0x79, 0x44, KEY_F10, XK_F10, Qt::Key_F10, false, 0},
    {0x7A, 0x57, KEY_F11, XK_F11, Qt::Key_F11, false, 0},
    {0x7B, 0x58, KEY_F12, XK_F12, Qt::Key_F12, false, 0},
    {0x7C, 0x64, KEY_F13, XK_F13, Qt::Key_F13, false, 0},
    {0x7D, 0x65, KEY_F14, XK_F14, Qt::Key_F14, false, 0},
    {0x7E, 0x66, KEY_F15, XK_F15, Qt::Key_F15, false, 0},
    {0x7F, 0x67, KEY_F16, XK_F16, Qt::Key_F16, false, 0},
    {0x80, 0x68, KEY_F17, XK_F17, Qt::Key_F17, false, 0},
    {0x81, 0x69, KEY_F18, XK_F18, Qt::Key_F18, false, 0},
    {0x82, 0x6A, KEY_F19, XK_F19, Qt::Key_F19, false, 0},
    {0x83, 0x6B, KEY_F20, XK_F20, Qt::Key_F20, false, 0},
    {0x84, 0x6C, KEY_F21, XK_F21, Qt::Key_F21, false, 0},
    {0x85, 0x6D, KEY_F22, XK_F22, Qt::Key_F22, false, 0},
    {0x86, 0x6E, KEY_F23, XK_F23, Qt::Key_F23, false, 0},
    {0x87, 0x76, KEY_F24, XK_F24, Qt::Key_F24, false, 0},
    {0x90, E0(0x45), KEY_NUMLOCK, XK_Num_Lock, Qt::Key_NumLock, false, 0},
    {0x91, 0x46, KEY_SCROLLLOCK, XK_Scroll_Lock, Qt::Key_ScrollLock, false, 0},
    {0xA0, 0x2A, KEY_LEFTSHIFT, XK_Shift_L, Qt::Key_Shift, false, 0},
    {0xA1, 0x36, KEY_RIGHTSHIFT, XK_Shift_R, Qt::Key_Shift, false, 0},
    {0xA2, 0x1D, KEY_LEFTCTRL, XK_Control_L, Qt::Key_Control, false, 0},
    {0xA3, E0(0x1D), KEY_RIGHTCTRL, XK_Control_R, Qt::Key_Control, false, 0},
    {0xA4, 0x38, KEY_LEFTALT, XK_Alt_L, Qt::Key_Alt, false, 0},
    {0xA5, E0(0x38), KEY_RIGHTALT, XK_Alt_R, Qt::Key_AltGr, false, 0},
    {0xA6, E0(0x6A), KEY_BACK, XF86XK_Back, Qt::Key_Back, false, 0},
    {0xA7, E0(0x69), KEY_FORWARD, XF86XK_Forward, Qt::Key_Forward, false, 0},
    {0xA8, E0(0x67), KEY_REFRESH, XF86XK_Refresh, Qt::Key_Refresh, false, 0},
    {0xA9, E0(0x68), KEY_STOP, XF86XK_Stop, Qt::Key_Stop, false, 0},
    {0xAA, E0(0x65), KEY_SEARCH, XF86XK_Search, Qt::Key_Search, false, 0},
    {0xAB, E0(0x66), KEY_BOOKMARKS, XF86XK_Favorites, Qt::Key_Favorites, false, 0},
    {0xAC, E0(0x32), KEY_HOMEPAGE, XF86XK_HomePage, Qt::Key_HomePage, false, 0},
    {0xAD, E0(0x20), KEY_MUTE, XF86XK_AudioMute, Qt::Key_VolumeMute, false, 0},
    {0xAE, E0(0x2E), KEY_VOLUMEDOWN, XF86XK_AudioLowerVolume, Qt::Key_VolumeDown, false, 0},
    {0xAF, E0(0x30), KEY_VOLUMEUP, XF86XK_AudioRaiseVolume, Qt::Key_VolumeUp, false, 0},
    {0xB0, E0(0x19), KEY_NEXTSONG, XF86XK_AudioNext, Qt::Key_MediaNext, false, 0},
    {0xB1, E0(0x10), KEY_PREVIOUSSONG, XF86XK_AudioPrev, Qt::Key_MediaPrevious, false, 0},
    {0xB2, E0(0x24), KEY_STOPCD, XF86XK_AudioStop, Qt::Key_MediaStop, false, 0},
    {0xB3, E0(0x22), KEY_PLAYPAUSE, XF86XK_AudioPlay, Qt::Key_MediaTogglePlayPause, false, 0},
    {0xB4, E0(0x6C), KEY_MAIL, XF86XK_Mail, Qt::Key_LaunchMail, false, 0},
    {0xB5, E0(0x6D), KEY_MEDIA, XF86XK_AudioMedia, Qt::Key_LaunchMedia, false, 0},
    {0xB6, E0(0x6B), KEY_COMPUTER, XF86XK_MyComputer, Qt::Key_Launch0, false, 0},
    {0xB7, E0(0x21), KEY_CALC, XF86XK_Calculator, Qt::Key_Launch1, false, 0},
    {0xBA, 0x27, KEY_SEMICOLON, XK_semicolon, Qt::Key_Semicolon, false, u';'},
    {0xBB, 0x0D, KEY_EQUAL, XK_equal, Qt::Key_Equal, false, u'='},
    {0xBC, 0x33, KEY_COMMA, XK_comma, Qt::Key_Comma, false, u','},
    {0xBD, 0x0C, KEY_MINUS, XK_minus, Qt::Key_Minus, false, u'-'},
    {0xBE, 0x34, KEY_DOT, XK_period, Qt::Key_Period, false, u'.'},
    {0xBF, 0x35, KEY_SLASH, XK_slash, Qt::Key_Slash, false, u'/'},
    {0xC0, 0x29, KEY_GRAVE, XK_grave, Qt::Key_QuoteLeft, false, u'`'},
    {0xDB, 0x1A, KEY_LEFTBRACE, XK_bracketleft, Qt::Key_BracketLeft, false, u'['},
    {0xDC, 0x2B, KEY_BACKSLASH, XK_backslash, Qt::Key_Backslash, false, u'\\'},
    {0xDD, 0x1B, KEY_RIGHTBRACE, XK_bracketright, Qt::Key_BracketRight, false, u']'},
    {0xDE, 0x28, KEY_APOSTROPHE, XK_apostrophe, Qt::Key_Apostrophe, false, u'\''},
    {0xE2, 0x56, KEY_102ND, XK_less, Qt::Key_Less, false, u'\\'},
    {0xF3, 0, KEY_ZENKAKUHANKAKU, XK_Hankaku, Qt::Key_Hankaku, false, 0},
    {0xF4, 0, KEY_ZENKAKUHANKAKU, XK_Zenkaku_Hankaku, Qt::Key_Zenkaku_Hankaku, false, 0},
};

// Qt spellings that name a key already in the table.
struct QtAlias {
    int qtKey;
    bool keypad;
    std::uint8_t vk;
};
constexpr QtAlias kQtAliases[] = {
    {Qt::Key_Enter, true, 0x0D},     {Qt::Key_Enter, false, 0x0D}, {Qt::Key_Backtab, false, 0x09},
    {Qt::Key_Super_L, false, 0x5B},  {Qt::Key_Clear, false, 0x0C}, {Qt::Key_Zenkaku, false, 0xF4},
    {Qt::Key_Insert, true, 0x60},    {Qt::Key_End, true, 0x61},    {Qt::Key_Down, true, 0x62},
    {Qt::Key_PageDown, true, 0x63},  {Qt::Key_Left, true, 0x64},   {Qt::Key_Right, true, 0x66},
    {Qt::Key_Home, true, 0x67},      {Qt::Key_Up, true, 0x68},     {Qt::Key_PageUp, true, 0x69},
    {Qt::Key_Delete, true, 0x6E},
};

template <typename Pred>
const KeyInfo* findKey(Pred pred) {
    const auto it = std::find_if(std::begin(kKeys), std::end(kKeys), pred);
    return it == std::end(kKeys) ? nullptr : &*it;
}

// Reverse lookups prefer the later, more specific entry (left Shift over Shift, numpad 5
// over Clear), so left and right modifiers stay apart.
template <typename Pred>
const KeyInfo* findLastKey(Pred pred) {
    const auto it = std::find_if(std::rbegin(kKeys), std::rend(kKeys), pred);
    return it == std::rend(kKeys) ? nullptr : &*it;
}

}  // namespace

std::span<const KeyInfo> allKeys() { return kKeys; }

const KeyInfo* byVirtualKey(std::uint8_t vk) {
    return findKey([vk](const KeyInfo& k) { return k.vk == vk; });
}

const KeyInfo* byEvdev(std::uint16_t code) {
    if (code == 0) return nullptr;
    return findLastKey([code](const KeyInfo& k) { return k.evdev == code; });
}

const KeyInfo* byScanCode(std::uint8_t scan, bool extended) {
    if (scan == 0) return nullptr;
    const std::uint16_t full = extended ? E0(scan) : scan;
    if (const KeyInfo* k = findLastKey([full](const KeyInfo& k) { return k.scan == full; })) {
        return k;
    }
    return extended ? byScanCode(scan, false) : nullptr;
}

const KeyInfo* byQtKey(int qtKey, bool keypad) {
    if (const KeyInfo* k = findKey(
            [&](const KeyInfo& k) { return k.qtKey == qtKey && k.keypad == keypad; })) {
        return k;
    }
    for (const QtAlias& alias : kQtAliases) {
        if (alias.qtKey == qtKey && alias.keypad == keypad) return byVirtualKey(alias.vk);
    }
    return findKey([&](const KeyInfo& k) { return k.qtKey == qtKey; });
}

const KeyInfo* byKeysym(std::uint32_t keysym) {
    return findLastKey([keysym](const KeyInfo& k) { return k.keysym == keysym; });
}

std::uint8_t virtualKeyToScanCode(std::uint8_t vk) {
    const KeyInfo* k = byVirtualKey(vk);
    return k ? static_cast<std::uint8_t>(k->scan & 0xFF) : 0;
}

char16_t virtualKeyToChar(std::uint8_t vk) {
    const KeyInfo* k = byVirtualKey(vk);
    return k ? k->usChar : 0;
}

}  // namespace platform::keys

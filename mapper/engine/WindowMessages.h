#pragma once
// The main window's message numbers, as other programs on the system send them, the names a
// line on the program's channel may give them by, and the channel's socket name.

#include "platform/desktop/MessageChannel.h"

#include <QString>

#include <array>
#include <cstdint>

constexpr std::uint32_t WM_APP = 0x8000;

constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
constexpr std::uint32_t WM_COPYDATA = platform::desktop::CopyDataMessage;
constexpr std::uint32_t WM_POWERBROADCAST = 0x0218;
constexpr std::uint32_t WM_QXD_RESTORE = WM_APP + 0x65;
constexpr std::uint32_t WM_QXD_STATUS_CHANGED = WM_APP + 200;
constexpr std::uint32_t WM_QXD_PROFILE_CHANGED = WM_APP + 201;
constexpr std::uint32_t WM_QXD_BUTTONS_CHANGED = WM_APP + 202;
constexpr std::uint32_t WM_QXD_DEVICE_MONITOR = WM_APP + 203;
constexpr std::uint32_t WM_QXD_VJOY_SELECT = WM_APP + 1000;
constexpr std::uint32_t WM_QXD_VJOY_RELEASE = WM_APP + 1010;
constexpr std::uint32_t WM_QXD_VJOY_PRESS = WM_APP + 1011;
constexpr std::uint32_t WM_QXD_SWITCH_FILE = WM_APP + 1020;
constexpr std::uint32_t WM_QXD_SHOW = WM_APP + 1021;
constexpr std::uint32_t WM_QXD_MINIMIZE = WM_APP + 1022;

inline constexpr std::array<platform::desktop::MessageName, 14> MessageNames = {{
    {"WM_QUERYENDSESSION", WM_QUERYENDSESSION},
    {"WM_COPYDATA", WM_COPYDATA},
    {"WM_POWERBROADCAST", WM_POWERBROADCAST},
    {"WM_QXD_RESTORE", WM_QXD_RESTORE},
    {"WM_QXD_STATUS_CHANGED", WM_QXD_STATUS_CHANGED},
    {"WM_QXD_PROFILE_CHANGED", WM_QXD_PROFILE_CHANGED},
    {"WM_QXD_BUTTONS_CHANGED", WM_QXD_BUTTONS_CHANGED},
    {"WM_QXD_DEVICE_MONITOR", WM_QXD_DEVICE_MONITOR},
    {"WM_QXD_VJOY_SELECT", WM_QXD_VJOY_SELECT},
    {"WM_QXD_VJOY_RELEASE", WM_QXD_VJOY_RELEASE},
    {"WM_QXD_VJOY_PRESS", WM_QXD_VJOY_PRESS},
    {"WM_QXD_SWITCH_FILE", WM_QXD_SWITCH_FILE},
    {"WM_QXD_SHOW", WM_QXD_SHOW},
    {"WM_QXD_MINIMIZE", WM_QXD_MINIMIZE},
}};

// The main window's socket in the instance folder, named for its window class.
inline const QString MessageSocketName = QStringLiteral("Marvokin.TMainForm");

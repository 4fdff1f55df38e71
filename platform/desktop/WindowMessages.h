/*
 * Fixed message numbers that the main window's handler compares against and that outside senders
 * must use unchanged.
 */
#pragma once
// The main window's message numbers, as other programs on the system send them.

#include <cstdint>

namespace platform::desktop {

constexpr std::uint32_t WM_APP = 0x8000;

constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
// This has the same value as CopyDataMessage, the one message whose channel line carries text
// instead of wParam and lParam.
constexpr std::uint32_t WM_COPYDATA = 0x004A;
constexpr std::uint32_t WM_POWERBROADCAST = 0x0218;
// The program's own messages sit at fixed offsets above WM_APP, so changing an offset changes the
// number every sender must use.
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

}  // namespace platform::desktop

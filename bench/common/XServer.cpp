/*
 * Finds the X server's process from the peer credentials of the socket behind Qt's XCB connection.
 * It reads that process's run time from /proc/<pid>/schedstat and forces a round trip with a
 * GetInputFocus request.
 */
#include "XServer.h"

#include <QGuiApplication>

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>

namespace bench {

XServer::XServer() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    connection_ = x11 ? x11->connection() : nullptr;
    if (!connection_) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(xcb_get_file_descriptor(connection_), SOL_SOCKET, SO_PEERCRED, &peer, &size) ==
            0 &&
        peer.pid > 0) {
        pid_ = peer.pid;
        stat_ = "/proc/" + std::to_string(peer.pid) + "/schedstat";
    }
    // A failed first read empties the path, so Known() reports false from then on.
    if (CpuMs() < 0) stat_.clear();
}

double XServer::CpuMs() const {
    std::ifstream file(stat_);
    long long ns = -1;
    file >> ns;
    // The first schedstat field is in nanoseconds, so 2,500,000 becomes 2.5 ms.
    return file ? double(ns) / 1e6 : -1;
}

void XServer::Sync() const {
    if (connection_)
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace bench

#pragma once
// Holds the notification area's selection of the display as a tray host does, and embeds the
// icons that ask to dock in a small panel at the bottom right of the screen, so that a program
// finds a tray and its icon can be clicked; the icons draw themselves. Serves on a connection
// and a thread of its own until it goes; its icons then go back to the screen as when a tray
// ends. Without X headers, so that it goes with Qt's.

#include <cstdint>
#include <thread>

struct xcb_connection_t;

namespace testsupport {

class TTrayHost {
public:
    TTrayHost();
    ~TTrayHost();
    TTrayHost(const TTrayHost&) = delete;
    TTrayHost& operator=(const TTrayHost&) = delete;

    bool Holds() const { return connection_ != nullptr; }

private:
    void Serve();
    void Dock(std::uint32_t icon);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t panel_ = 0;
    std::uint32_t opcode_ = 0;
    std::uint32_t xembed_ = 0;
    int docked_ = 0;
    // Written to end the thread.
    int stop_[2] = {-1, -1};
    std::thread server_;
};

}  // namespace testsupport

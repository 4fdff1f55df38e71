#pragma once
// The X server a Qt application talks to, seen from its process: its run time, and a round trip
// that waits until it has handled every request sent so far.

#include <string>

struct xcb_connection_t;

namespace bench {

class XServer {
public:
    // The server of the running QGuiApplication's connection.
    XServer();

    // Whether its run time can be read (it runs on this machine, its /proc entry is ours to read).
    bool Known() const { return !stat_.empty(); }
    int Pid() const { return pid_; }
    // Run time of its main thread so far, in ms; -1 when unknown.
    double CpuMs() const;
    void Sync() const;

private:
    xcb_connection_t* connection_ = nullptr;
    int pid_ = 0;
    std::string stat_;
};

}  // namespace bench

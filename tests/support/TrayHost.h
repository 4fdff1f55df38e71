#pragma once
// Holds the notification area's selection of the display as a tray host does, so that a program
// finds a tray; no icon is embedded or drawn. Ends the hold when it goes. Without X headers, so
// that it goes with Qt's.

struct _XDisplay;

namespace testsupport {

class TTrayHost {
public:
    TTrayHost();
    ~TTrayHost();
    TTrayHost(const TTrayHost&) = delete;
    TTrayHost& operator=(const TTrayHost&) = delete;

    bool Holds() const { return display_ != nullptr; }

private:
    _XDisplay* display_;
    unsigned long window_ = 0;
};

}  // namespace testsupport

#include "TrayHost.h"

#include <X11/Xlib.h>

#include <string>

namespace testsupport {

TTrayHost::TTrayHost() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    const int screen = DefaultScreen(display_);
    const Window root = RootWindow(display_, screen);
    window_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(display_, name.c_str(), False);
    XSetSelectionOwner(display_, selection, window_, CurrentTime);
    // Programs that wait for a tray hear of this one.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display_, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(window_);
    XSendEvent(display_, root, False, StructureNotifyMask, &manager);
    XSync(display_, False);
}

TTrayHost::~TTrayHost() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

}  // namespace testsupport

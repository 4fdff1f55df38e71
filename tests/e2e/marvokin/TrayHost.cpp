// A tray host for the end-to-end scripts: holds the display's notification area until it is
// ended by a signal.

#include "tests/support/TrayHost.h"

#include <unistd.h>

#include <cstdio>

int main() {
    const testsupport::TTrayHost tray;
    if (!tray.Holds()) return 1;
    std::puts("tray");
    std::fflush(stdout);
    pause();
    return 0;
}

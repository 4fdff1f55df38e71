#pragma once
// The pictures render text, which needs a GUI application; tests get one on the offscreen platform.

namespace tankdata::test {
void ensureGuiApp();
}

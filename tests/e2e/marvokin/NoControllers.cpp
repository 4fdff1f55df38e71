// Preloaded into the real program to stand for a machine whose controller layer cannot start:
// SDL refuses its joystick and game-controller parts; every other part starts as usual.

#include <SDL2/SDL.h>
#include <dlfcn.h>

extern "C" int SDL_InitSubSystem(Uint32 flags) {
    if ((flags & (SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER)) != 0) return -1;
    using InitSubSystem = int (*)(Uint32);
    static const auto real = reinterpret_cast<InitSubSystem>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
    return real(flags);
}

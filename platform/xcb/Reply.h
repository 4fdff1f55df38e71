#pragma once
// xcb hands out replies and events that the caller frees with free().

#include <cstdlib>
#include <memory>

namespace platform::xcb {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace platform::xcb

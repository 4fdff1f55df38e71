#pragma once
// One visitor of a std::variant made of one lambda per alternative.

template <typename... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};

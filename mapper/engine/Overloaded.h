#pragma once
// One visitor of a std::variant made of one lambda per alternative.

template <typename... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};

// Clang 14 does not deduce an aggregate's arguments by itself.
template <typename... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

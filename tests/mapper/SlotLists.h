#pragma once
// The tables of button-list rows: a profile's display options and the slots they list, with the
// builders of those slot lists.

#include <initializer_list>
#include <vector>

// count slots from first on, step apart.
inline std::vector<int> Range(int first, int count, int step = 1) {
    std::vector<int> slotList;
    for (int i = 0; i < count; ++i) slotList.push_back(first + i * step);
    return slotList;
}

inline std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct TButtonRowsCase {
    const char* name;
    int mode;
    bool diagonal;
    bool eightWay;
    int buttons;
    std::vector<int> slotList;  // top to bottom
};

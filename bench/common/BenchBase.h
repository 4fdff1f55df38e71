#pragma once
// What every benchmark shares: a display of its own when none is given, the machine's load and
// the order statistics they print.

#include <string>
#include <vector>

namespace bench {

// Without DISPLAY the program starts again under its own Xvfb (tools/with-x.sh) and this call
// does not return; false when that start failed.
bool EnsureDisplay(int argc, char** argv);

// "0.42 (1 min), 0.51 (5 min)"
std::string LoadAverage();

struct Stats {
    double median = 0;
    double p99 = 0;
    double max = 0;
};
// All zero for no samples.
Stats Summarise(std::vector<double> samples);

}  // namespace bench

/*
 * Re-executes the program under the X wrapper when DISPLAY is unset, reads the 1- and 5-minute
 * load averages from /proc/loadavg, and reduces a sample set to its median, 99th percentile and
 * maximum.
 */
#include "BenchBase.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace bench {

bool EnsureDisplay(int argc, char** argv) {
    if (std::getenv("DISPLAY") != nullptr) return true;
    // The wrapper path becomes the new process's argv[0], with the original arguments after it.
    std::vector<char*> args{const_cast<char*>(BENCH_WITH_X)};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(BENCH_WITH_X, args.data());
    std::perror(BENCH_WITH_X);
    return false;
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

Stats Summarise(std::vector<double> samples) {
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        // Index is floor(q·n) clamped to the last element: with 10 samples, q = 0.5 gives index 5
        // and q = 0.99 gives index 9.
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    return {at(0.5), at(0.99), samples.back()};
}

}  // namespace bench

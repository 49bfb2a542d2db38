#pragma once

// What every benchmark prints the same way: a figure measured against its peer in one run,
// summarised over rounds as min/median/max, with the machine's load beside it so that a figure
// taken on a busy machine reads as such.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace benchfigures
{
inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.size() / 2;
    std::nth_element (values.begin(), values.begin() + (long)middle, values.end());
    auto upper = values[middle];
    if (values.size() % 2 != 0)
        return upper;
    return (upper + *std::max_element (values.begin(), values.begin() + (long)middle)) / 2.0;
}

// The 1-, 5- and 15-minute load averages as /proc/loadavg gives them.
inline std::string loadAverage()
{
    std::ifstream in ("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// True when the program was started for CTest's short smoke run rather than in full.
inline bool isSmokeRun (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]).rfind ("--benchmark_min_time", 0) == 0)
            return true;
    return false;
}

// "label: min / median / max over N rounds (peer ...), load ..." for ratios measured round by round.
inline void printRatio (const std::string& label, const std::vector<double>& ratios,
                        const std::string& goal = {})
{
    if (ratios.empty())
    {
        std::cout << label << ": not measured\n";
        return;
    }
    std::ostringstream line;
    line << std::fixed << std::setprecision (3) << label << ": "
         << *std::min_element (ratios.begin(), ratios.end()) << " / " << median (ratios) << " / "
         << *std::max_element (ratios.begin(), ratios.end()) << " (min/median/max, " << ratios.size()
         << " rounds";
    if (!goal.empty())
        line << ", goal " << goal;
    line << ", load " << loadAverage() << ")";
    std::cout << line.str() << "\n";
}

inline void printValues (const std::string& label, const std::vector<double>& values, const std::string& unit)
{
    if (values.empty())
    {
        std::cout << label << ": not measured\n";
        return;
    }
    std::ostringstream line;
    line << std::fixed << std::setprecision (3) << label << ": "
         << *std::min_element (values.begin(), values.end()) << " / " << median (values) << " / "
         << *std::max_element (values.begin(), values.end()) << " " << unit << " (min/median/max, "
         << values.size() << " runs, load " << loadAverage() << ")";
    std::cout << line.str() << "\n";
}
} // namespace benchfigures

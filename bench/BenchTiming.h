#pragma once
// Shared pieces of the benchmark programs: the mean time of repeated work after one warm-up run, the
// mean, median, 99th percentile and maximum of timed samples printed next to a time budget, and a whole-file
// copy for fixtures such as a system font.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double MeanMs(int runs, const std::function<void()>& work)
{
    work();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++) work();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / runs;
}

inline double MillisSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Processor time in milliseconds of the clock: CLOCK_THREAD_CPUTIME_ID (the calling thread) or
// CLOCK_PROCESS_CPUTIME_ID (every thread of the process).
inline double CpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Stats {
    double mean = 0, median = 0, p99 = 0, max = 0;
};

inline Stats Summarise(std::vector<double> samples)
{
    Stats s;
    if (samples.empty()) return s;
    for (double sample : samples) s.mean += sample;
    s.mean /= static_cast<double>(samples.size());
    std::sort(samples.begin(), samples.end());
    s.median = samples[samples.size() / 2];
    s.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    s.max = samples.back();
    return s;
}

// One table row: the name in a column of nameWidth characters, the samples' figures, the maximum as a
// share of the budget, and any further text.
inline void PrintBudgetRow(int nameWidth, const char* what, const Stats& s, double budgetMs, const char* extra = "")
{
    std::printf("  %-*s median %8.3f ms  p99 %8.3f ms  max %8.3f ms  (%6.1f%% of %.0f ms at max) %s\n", nameWidth, what,
                s.median, s.p99, s.max, 100.0 * s.max / budgetMs, budgetMs, extra);
}

// False when either file cannot be opened or the copy is not written whole.
inline bool CopyFile(const std::string& from, const std::string& to)
{
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char buffer[65536];
    bool written = true;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        written = written && std::fwrite(buffer, 1, n, out) == n;
    std::fclose(in);
    return std::fclose(out) == 0 && written;
}

}  // namespace bench

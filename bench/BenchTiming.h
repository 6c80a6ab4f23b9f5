#pragma once
// Shared pieces of the benchmark programs: the mean time of repeated work after one warm-up run, and a
// whole-file copy for fixtures such as a system font.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace bench {

inline double MeanMs(int runs, const std::function<void()>& work)
{
    work();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++) work();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / runs;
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

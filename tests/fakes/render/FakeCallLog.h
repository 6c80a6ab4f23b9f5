#pragma once
// Records calls as text lines such as "drawRegionBlended(0,0,16,23,9,19,0,0)" so tests can compare what
// a piece of code asked of the rendering interfaces. Numbers print with %g; bools as 0/1; pointers as
// "null" or "ptr"; texts in double quotes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace fakes {

class FakeCallLog {
public:
    std::vector<std::string> calls;

    template <class... Args>
    void record(const char* name, const Args&... args)
    {
        std::string line = name;
        line += '(';
        [[maybe_unused]] bool first = true;
        (appendArg(line, first, args), ...);
        line += ')';
        calls.push_back(line);
    }

    // Number of recorded calls whose name (text before '(') equals name.
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& c : calls)
            if (c.compare(0, name.size(), name) == 0 && c.size() > name.size() && c[name.size()] == '(') ++n;
        return n;
    }

    // The last call with this name, or "" when there was none.
    std::string last(const std::string& name) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->compare(0, name.size(), name) == 0 && it->size() > name.size() && (*it)[name.size()] == '(')
                return *it;
        return std::string();
    }

    void clear() { calls.clear(); }

private:
    static void separator(std::string& line, bool& first)
    {
        if (!first) line += ',';
        first = false;
    }
    static void appendArg(std::string& line, bool& first, bool v)
    {
        separator(line, first);
        line += v ? '1' : '0';
    }
    static void appendArg(std::string& line, bool& first, const char* v)
    {
        separator(line, first);
        if (!v) {
            line += "null";
            return;
        }
        line += '"';
        line += v;
        line += '"';
    }
    static void appendArg(std::string& line, bool& first, const std::string& v) { appendArg(line, first, v.c_str()); }
    template <class T>
    static void appendArg(std::string& line, bool& first, const T& v)
    {
        separator(line, first);
        if constexpr (std::is_pointer_v<T>) {
            line += v ? "ptr" : "null";
        } else {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
            line += buffer;
        }
    }
};

}  // namespace fakes

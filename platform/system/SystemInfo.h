#pragma once
// Facts about the running system that the engine's start-up records.

#include <cstdint>
#include <string>

namespace plat {

class SystemInfo {
public:
    // "Linux 6.1.0-18-amd64 (x86_64)": kernel name, release and machine.
    static std::string description();
    // The folder of the running executable, without a trailing '/'; empty when it cannot be read.
    static std::string executableFolder();
    // The calling thread's processor mask over the first 32 processors; 0 when it cannot be read.
    static uint32_t cpuMask();
};

}  // namespace plat

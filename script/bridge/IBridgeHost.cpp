/*
 * Holds the process-wide host pointer through which the script bridge reaches the application.
 * While the pointer is null, a built-in host answers in its place, so GetBridgeHost does not
 * return null.
 */
#include "script/bridge/IBridgeHost.h"

#include "engine/EngineLog.h"

#include <atomic>
#include <cstdio>

namespace Sexy {

namespace {

class DefaultBridgeHost : public IBridgeHost {
public:
    KSysLock* GetAppLock() override { return nullptr; }
    void ShowFatalError(const std::string& text) override
    {
        EngineLog("FATAL ERROR");
        EngineLog("%s", text.c_str());
        std::fprintf(stderr, "FATAL ERROR: %s\n", text.c_str());
    }
    std::u16string GetGlobalString(const std::string& id) override
    {
        std::u16string wide;
        // Read as unsigned char, so that a byte above 127 is not sign-extended where char is
        // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
        for (unsigned char c : id) wide.push_back(c);
        return wide;
    }
    std::u16string GetCurrentUserName() override { return std::u16string(); }
};

DefaultBridgeHost gDefaultHost;
std::atomic<IBridgeHost*> gHost{nullptr};

}  // namespace

IBridgeHost* GetBridgeHost()
{
    IBridgeHost* host = gHost.load();
    return host ? host : &gDefaultHost;
}

IBridgeHost* SetBridgeHost(IBridgeHost* host)
{
    return gHost.exchange(host);
}

}  // namespace Sexy

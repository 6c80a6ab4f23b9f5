/*
 * Builds the window class name from a text and uses it to find out whether another instance runs.
 * checkSingleInstance() stores the name, derives a lock file and a socket from it, then either
 * asks the lock's holder to come forward or listens itself. getWindowClassName() returns the
 * stored name, or the default before any check.
 */
#include "engine/KWindowClass.h"

#include <string>

#include "engine/EngineLog.h"
#include "platform/system/InstanceChannel.h"
#include "platform/system/SingleInstanceLock.h"
#include "platform/system/UserFolders.h"

namespace {

constexpr std::size_t kMaxClassName = 255;

std::u16string& className()
{
    // Never freed, so the name stays usable while static objects are destroyed at exit.
    static std::u16string* name = new std::u16string(u"__vizid_default_wclass_");
    return *name;
}

// The name of the lock file and the socket: the class name in UTF-8 with path separators made harmless.
std::string fileName(const std::u16string& name)
{
    std::string file;
    for (char16_t c : name) {
        if (c == u'/' || c == u'\\' || c == 0)
            file += '_';
        else if (c < 0x80)
            file += static_cast<char>(c);
        else if (c < 0x800) {
            file += static_cast<char>(0xC0 | (c >> 6));
            file += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            file += static_cast<char>(0xE0 | (c >> 12));
            file += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            file += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return file;
}

}  // namespace

bool checkSingleInstance(const char* text)
{
    std::u16string name = u"__vizid_wclass_";
    // Each byte becomes one UTF-16 unit without decoding; the unsigned cast keeps bytes from 0x80
    // up from sign-extending.
    for (const char* p = text; p && *p && p - text < 255; ++p)
        name += static_cast<char16_t>(static_cast<unsigned char>(*p));
    name += u"__";
    // The prefix takes 15 characters, so at most 240 of the text remain; texts that agree in those
    // 240 share one name and lock.
    if (name.size() > kMaxClassName) name.resize(kMaxClassName);
    className() = name;

    std::string folder = plat::UserFolders::dataHome();
    // Without the folder no lock is tried, and the answer is the same false as for a first
    // instance.
    if (!plat::UserFolders::makeFolders(folder, 0700)) return false;
    const std::string file = fileName(name);
    const std::string path = folder + "/" + file + ".lock";
    const std::string socket = plat::InstanceChannel::socketPath(folder, file);
    switch (plat::SingleInstanceLock::acquire(path)) {
    case plat::SingleInstanceLock::Result::HeldElsewhere:
        EngineLog("System: another instance is running (%s)", path.c_str());
        // The running instance restores and raises its window when it takes the request.
        if (!plat::InstanceChannel::request(socket))
            EngineLog("System: the running instance could not be asked to come forward, WARNING");
        return true;
    case plat::SingleInstanceLock::Result::Unavailable:
        EngineLog("System: cannot open the instance lock %s, WARNING", path.c_str());
        return false;
    case plat::SingleInstanceLock::Result::Acquired: break;
    }
    // Reached only with the lock held; a failure to listen is logged but does not change the
    // result.
    if (!plat::InstanceChannel::listen(socket))
        EngineLog("System: cannot listen for other instances at %s, WARNING", socket.c_str());
    return false;
}

const char16_t* getWindowClassName()
{
    // The pointer may go stale when a later checkSingleInstance() assigns a new name.
    return className().c_str();
}

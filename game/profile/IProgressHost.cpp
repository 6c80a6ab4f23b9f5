/*
 * Holds the one installed host pointer; Set replaces it without deleting the previous host.
 */
#include "game/profile/IProgressHost.h"

namespace Sexy {

namespace {

IProgressHost* gHost = nullptr;

}  // namespace

IProgressHost::~IProgressHost() = default;

IProgressHost* IProgressHost::Get()
{
    return gHost;
}

void IProgressHost::Set(IProgressHost* host)
{
    gHost = host;
}

}  // namespace Sexy

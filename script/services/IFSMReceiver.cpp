/*
 * Supplies the default hooks, so a receiver overrides just those it needs; with none overridden it
 * vetoes no transition and reacts to nothing.
 */
#include "script/services/IFSMReceiver.h"

namespace Sexy {

bool IFSMReceiver::OnCanEnter(AvString, AvString)
{
    return true;
}

bool IFSMReceiver::OnCanExit(AvString, AvString)
{
    return true;
}

void IFSMReceiver::OnEnter(AvString, AvString) {}

void IFSMReceiver::OnExit(AvString, AvString) {}

void IFSMReceiver::OnStateChanged() {}

void IFSMReceiver::OnHandle(AvString, AvString) {}

void IFSMReceiver::OnStateUpdate(AvString, int) {}

}  // namespace Sexy

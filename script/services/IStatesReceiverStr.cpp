/*
 * Supplies default hooks for a string state machine's owner: requested changes pass, enter and
 * exit are ignored.
 */
#include "script/services/IStatesReceiverStr.h"

namespace Sexy {

void IStatesReceiverStr::OnStateEnter(NStateStr*) {}

void IStatesReceiverStr::OnStateExit(NStateStr*) {}

bool IStatesReceiverStr::CanChangeState(NStateStr*, NStateStr*)
{
    return true;
}

}  // namespace Sexy

#pragma once
// The script class "Dialog_class": the user-interface scripts' hold on a script dialog (TPDialog).

namespace Sexy {

class NVm;

void RegisterDialogScriptClass(NVm* vm);

}  // namespace Sexy

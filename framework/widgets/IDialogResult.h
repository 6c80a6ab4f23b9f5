#pragma once
// What a component offers to hear the result of a dialog it asked for: the dialog reports the control
// or source that ended it and two texts. The script-driven dialogs and the profile manager take it.

#include <cstdint>
#include <string>

namespace Sexy {

class IDialogResult {
public:
    virtual ~IDialogResult() = default;
    virtual void OnDialogResult(int32_t source, const std::string& text1, const std::string& text2) = 0;
};

}  // namespace Sexy

#pragma once
// The stack walker of the script machine's guard around native calls: every line goes to the log as
// plain text.

#include "platform/StackWalker.h"

class TPStackWalker : public StackWalker {
public:
    TPStackWalker() : StackWalker(OptionsAll) {}

protected:
    void OnOutput(const char* line) override;
};

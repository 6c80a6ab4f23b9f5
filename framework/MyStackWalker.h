#pragma once
// The stack walker of the crash report: every line it produces goes to the engine log as plain text.

#include "platform/StackWalker.h"

namespace Sexy {

class MyStackWalker : public StackWalker {
public:
    MyStackWalker() : StackWalker(OptionsAll) {}

protected:
    void OnOutput(const char* line) override;
};

}  // namespace Sexy

#pragma once
// The stack walker of the counted pointer's null guard: every line goes to the log as plain text.

#include "platform/StackWalker.h"

class SexyStackWalkerPre : public StackWalker {
public:
    SexyStackWalkerPre() : StackWalker(OptionsAll) {}

protected:
    void OnOutput(const char* line) override;
};

/*
 * Hands out registers from the lowest free run and records for each whether it is free, a
 * temporary or a local. mCount only rises, so Free makes a register reusable without shrinking
 * what the scope needs.
 */
#include "script/lib/ScriptScope.h"

namespace tinypy {

int ScriptScope::Local(const std::string& name) const
{
    const auto it = mLocals.find(name);
    return it == mLocals.end() ? -1 : it->second;
}

void ScriptScope::Use(int reg, uint8_t kind)
{
    if (static_cast<size_t>(reg) >= mSlots.size()) mSlots.resize(static_cast<size_t>(reg) + 1, kFree);
    mSlots[static_cast<size_t>(reg)] = kind;
    if (reg + 1 > mCount) mCount = reg + 1;
}

int ScriptScope::AddLocal(const std::string& name)
{
    const int reg = Temps(1);
    if (reg < 0) return -1;
    // Temps counted the register as a temporary, but it becomes a local here.
    mTemps--;
    Use(reg, kLocal);
    mLocals[name] = reg;
    return reg;
}

int ScriptScope::Temps(int n)
{
    for (int first = 0; first + n <= kMaxRegisters; first++) {
        int k = 0;
        while (k < n &&
               (static_cast<size_t>(first + k) >= mSlots.size() || mSlots[static_cast<size_t>(first + k)] == kFree))
            k++;
        if (k == n) {
            for (int i = 0; i < n; i++) Use(first + i, kTemp);
            mTemps += n;
            return first;
        }
        // The run broke at first + k, so the search resumes just past it: with 1 free and 2 taken,
        // a request for two goes from first = 1 to 3.
        first += k;
    }
    return -1;
}

void ScriptScope::Free(int reg)
{
    if (!IsTemp(reg)) return;
    mSlots[static_cast<size_t>(reg)] = kFree;
    mTemps--;
}

bool ScriptScope::IsTemp(int reg) const
{
    return reg >= 0 && static_cast<size_t>(reg) < mSlots.size() && mSlots[static_cast<size_t>(reg)] == kTemp;
}

}  // namespace tinypy

#pragma once
// The encoder's state for one scope (the module, or a function while it is compiled): which registers
// hold locals and which hold temporaries, the names read as globals and declared global, the last line
// record, the loops that break and continue leave, and the REGS word to patch when the scope ends.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tinypy {

class ScriptScope {
public:
    // The REGS operand is one byte: registers 0 .. 254.
    static constexpr int kMaxRegisters = 255;

    struct Loop {
        int continueLabel;
        int breakLabel;
    };

    explicit ScriptScope(bool module) : mModule(module) {}

    bool IsModule() const { return mModule; }

    // The register of a local, or -1.
    int Local(const std::string& name) const;
    // A new local in the lowest free register; -1 when the scope is full.
    int AddLocal(const std::string& name);
    // The first of n consecutive free registers (the lowest such run), now temporaries; -1 when full.
    int Temps(int n);
    // Frees a temporary; locals and -1 are left alone.
    void Free(int reg);
    bool IsTemp(int reg) const;
    // Registers the scope needs: the highest used plus one.
    int Count() const { return mCount; }
    int TempsInUse() const { return mTemps; }

    void DeclareGlobal(const std::string& name) { mDeclared.insert(name); }
    bool IsDeclaredGlobal(const std::string& name) const { return mDeclared.count(name) != 0; }
    void NoteGlobalRead(const std::string& name) { mGlobalsRead.insert(name); }
    bool WasReadAsGlobal(const std::string& name) const { return mGlobalsRead.count(name) != 0; }

    int NextHiddenNumber() { return mHidden++; }

    int lastLine = 0;
    int32_t regsWord = 0;
    std::vector<Loop> loops;

private:
    enum : uint8_t { kFree, kTemp, kLocal };

    void Use(int reg, uint8_t kind);

    bool mModule;
    std::vector<uint8_t> mSlots;
    std::unordered_map<std::string, int> mLocals;
    std::set<std::string> mDeclared;
    std::set<std::string> mGlobalsRead;
    int mCount = 0;
    int mTemps = 0;
    int mHidden = 0;
};

}  // namespace tinypy

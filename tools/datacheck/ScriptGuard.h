#pragma once
// The game's own guard of a level's tasks, asked one purchase at a time: the scripts' tasks_kept_back (the
// run folder's res/scripts/common.py, the module the shop and the upgrades call) runs in a script machine of
// its own, over a stand-in of the map that answers what the tasks still need and what stands. So the data
// check proves the guard the game plays with, not a copy of it: a fault in the scripts' guard shows as one in
// a level's data does.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tinypy {
struct tp_machine;
}

namespace datacheck {

class ScriptGuard {
public:
    // Amounts by resource name ("food", "boards", ...).
    using Amounts = std::map<std::string, int32_t>;

    // One purchase asked about: the keep list, the building bought ("" for an upgrade), the stock and the
    // price, a sawmill's price, what each name of the keep list still costs (those paid left out) and the
    // buildings that stand.
    struct Purchase {
        std::vector<std::string> keep;
        std::string bought;
        Amounts stock;
        Amounts price;
        Amounts sawmill;
        std::map<std::string, Amounts> stillNeeded;
        std::set<std::string> standing;
    };

    // The machine with the script file compiled and imported; Error() says why when it cannot be.
    explicit ScriptGuard(const std::string& commonScript);
    ~ScriptGuard();
    ScriptGuard(const ScriptGuard&) = delete;
    ScriptGuard& operator=(const ScriptGuard&) = delete;

    // Whether the guard lets the purchase through (it keeps nothing back of it). False, with Error() set,
    // once the guard cannot be asked: the script missing, not compiling, or raising.
    bool Allows(const Purchase& purchase);
    // Empty while the guard answers.
    const std::string& Error() const { return mError; }

private:
    tinypy::tp_machine* mMachine = nullptr;
    // The compiled modules: the machine reads them in place for as long as it lives.
    std::string mCommonCode;
    std::string mDriverCode;
    std::string mError;
};

}  // namespace datacheck

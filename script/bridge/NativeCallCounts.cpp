#include "script/bridge/NativeCallCounts.h"

#include "engine/EngineLog.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace Sexy {

using namespace tinypy;

namespace {

// Every class and module of the game together has a few hundred native methods; the tests' own classes
// add more. A method beyond the last slot keeps its own function and goes uncounted (logged once).
constexpr size_t kCallSlots = 2048;

struct CallSlot {
    std::atomic<tp_native_fn> method{nullptr};
    std::atomic<uint64_t> calls{0};
};

std::atomic<bool> gCounting{false};
std::atomic<bool> gEverOn{false};
CallSlot gSlots[kCallSlots];

// The stand-in of slot I. The method is stored before the stand-in is handed to any machine.
template <size_t I>
tp_obj CountedCall(tp_machine* tp)
{
    CallSlot& slot = gSlots[I];
    if (gCounting.load(std::memory_order_relaxed)) slot.calls.fetch_add(1, std::memory_order_relaxed);
    return slot.method.load(std::memory_order_acquire)(tp);
}

template <size_t... I>
constexpr std::array<tp_native_fn, sizeof...(I)> MakeStandIns(std::index_sequence<I...>)
{
    return {&CountedCall<I>...};
}

constexpr std::array<tp_native_fn, kCallSlots> kStandIns = MakeStandIns(std::make_index_sequence<kCallSlots>());

using SlotKey = std::tuple<std::string, std::string, tp_native_fn>;

// Which slot holds which method; slots are handed out in order and never given back.
struct SlotTable {
    std::mutex lock;
    std::map<SlotKey, size_t> byKey;
    std::vector<std::pair<std::string, std::string>> names;  // owner and method of each slot in use
    std::unordered_map<tp_native_fn, size_t> byStandIn;
    bool fullLogged = false;

    SlotTable()
    {
        for (size_t i = 0; i < kCallSlots; ++i) byStandIn.emplace(kStandIns[i], i);
    }
};

SlotTable& CallSlotTable()
{
    // Never destroyed: machines freed during shutdown may still register or call.
    static SlotTable* table = new SlotTable();
    return *table;
}

// The stand-in for the method under (owner, name), or the method itself when no slot is left.
tp_native_fn StandInFor(SlotTable& table, const std::string& owner, const std::string& name, tp_native_fn method)
{
    const auto wrapped = table.byStandIn.find(method);
    if (wrapped != table.byStandIn.end()) method = gSlots[wrapped->second].method.load(std::memory_order_acquire);
    SlotKey key(owner, name, method);
    const auto found = table.byKey.find(key);
    if (found != table.byKey.end()) return kStandIns[found->second];
    const size_t slot = table.names.size();
    if (slot == kCallSlots) {
        if (!table.fullLogged)
            EngineLog("Script call counts: all %zu counters are in use; %s.%s and later methods are not counted",
                      kCallSlots, owner.c_str(), name.c_str());
        table.fullLogged = true;
        return method;
    }
    gSlots[slot].method.store(method, std::memory_order_release);
    table.names.emplace_back(owner, name);
    table.byKey.emplace(std::move(key), slot);
    return kStandIns[slot];
}

}  // namespace

void NativeCallCounts::SetCounting(bool on)
{
    if (on) gEverOn.store(true, std::memory_order_relaxed);
    gCounting.store(on, std::memory_order_relaxed);
}

bool NativeCallCounts::IsCounting()
{
    return gCounting.load(std::memory_order_relaxed);
}

bool NativeCallCounts::WasEverOn()
{
    return gEverOn.load(std::memory_order_relaxed);
}

void NativeCallCounts::CountCalls(tp_machine* tp, const char* owner, tp_obj dict)
{
    if (dict.type != TP_DICT) return;
    TpRootGuard keep(tp, dict);
    // The keys and functions first: the dict is changed below.
    std::vector<std::pair<tp_obj, tp_native_fn>> natives;
    tp_obj key, value;
    for (int32_t place = 0; tp_dict_next(dict, &place, &key, &value);) {
        if (key.type != TP_STRING || value.type != TP_FNC) continue;
        if ((value.flags & (TP_FNC_SCRIPT | TP_FNC_BOUND)) || !value.native) continue;
        natives.emplace_back(key, value.native);
    }
    SlotTable& table = CallSlotTable();
    const std::string ownerName(owner);
    for (const auto& [key, method] : natives) {
        tp_native_fn standIn;
        {
            const std::lock_guard<std::mutex> guard(table.lock);
            standIn = StandInFor(table, ownerName, std::string(key.chars, size_t(key.len)), method);
        }
        if (standIn != method) tp_set(tp, dict, key, tp_make_native_function(tp, standIn));
    }
}

std::vector<NativeCallCounts::Method> NativeCallCounts::Methods()
{
    SlotTable& table = CallSlotTable();
    std::map<std::pair<std::string, std::string>, uint64_t> sums;
    {
        const std::lock_guard<std::mutex> guard(table.lock);
        for (size_t i = 0; i < table.names.size(); ++i)
            sums[table.names[i]] += gSlots[i].calls.load(std::memory_order_relaxed);
    }
    std::vector<Method> methods;
    methods.reserve(sums.size());
    for (const auto& [names, calls] : sums) methods.push_back({names.first, names.second, calls});
    return methods;
}

std::string NativeCallCounts::ReportText()
{
    std::string text = "# Calls of the scripts' native methods while debug mode was on: class or module, method, "
                       "calls\n";
    for (const Method& method : Methods())
        text += method.owner + " " + method.name + " " + std::to_string(method.calls) + "\n";
    return text;
}

void NativeCallCounts::ResetCounts()
{
    for (CallSlot& slot : gSlots) slot.calls.store(0, std::memory_order_relaxed);
}

}  // namespace Sexy

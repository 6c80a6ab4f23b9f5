#include "platform/pathsearch/MicroPather.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <functional>

namespace micropather {

namespace {

constexpr uint32_t kMinSlots = 64;

bool IsPassableStep(const StateCost& step)
{
    // Written so that a not-a-number cost fails as well.
    return step.state != nullptr && step.cost >= 0.0f && step.cost < kImpassable;
}

}  // namespace

MicroPather::MicroPather(Graph* graph, uint32_t allocate, uint32_t typicalAdjacent)
    : mGraph(graph), mAllocate(allocate), mTypicalAdjacent(typicalAdjacent)
{
    assert(graph != nullptr);
    AllocateStorage();
}

void MicroPather::AllocateStorage()
{
    std::vector<Node>().swap(mNodes);
    std::vector<uint64_t>().swap(mOpen);
    std::vector<StateCost>().swap(mAdjacent);
    std::vector<Slot>().swap(mNumbered);
    mNodes.reserve(mAllocate);
    mOpen.reserve(mAllocate);
    mAdjacent.reserve(mTypicalAdjacent);

    uint32_t slots = kMinSlots;
    uint32_t bits = 6;
    while (slots < 2 * static_cast<uint64_t>(mAllocate) && bits < 31) {
        slots *= 2;
        ++bits;
    }
    std::vector<Slot>(slots, Slot{0, 0}).swap(mSlots);
    mSlotShift = 64 - bits;
    mGeneration = 0;
}

void MicroPather::Reset()
{
    AllocateStorage();
}

int MicroPather::Solve(void* startState, void* endState, std::vector<void*>* path, float* totalCost)
{
    if (path) path->clear();
    if (totalCost) *totalCost = 0.0f;
    if (startState == endState) return START_END_SAME;

    BeginSearch();
    bool added = false;
    const int32_t start = FindOrAddNode(startState, mGraph->StateIndex(startState), &added);
    mNodes[start].estimate = mGraph->LeastCostEstimate(startState, endState);
    Push(start);

    for (int32_t node = PopOpenNode(); node >= 0; node = PopOpenNode()) {
        if (!mOpen.empty()) {
            // The state on top is most likely the next to expand: start loading its first two cache
            // lines now, so that they have arrived when the graph lists its neighbours.
            const uintptr_t next = reinterpret_cast<uintptr_t>(mNodes[static_cast<uint32_t>(mOpen.front())].state);
            __builtin_prefetch(reinterpret_cast<const void*>(next));
            __builtin_prefetch(reinterpret_cast<const void*>(next + 64));
        }
        if (mNodes[node].state == endState) {
            BuildPath(node, path);
            if (totalCost) *totalCost = mNodes[node].cost;
            return SOLVED;
        }
        Expand(node, endState);
    }
    return NO_SOLUTION;
}

void MicroPather::BeginSearch()
{
    mNodes.clear();
    mOpen.clear();
    mHashed = 0;
    const int32_t count = mGraph->StateCount();
    mNumberCount = count > 0 ? static_cast<uint32_t>(count) : 0;
    if (mNumbered.size() < mNumberCount) {
        // A larger graph than any before: the new entries start free (generation 0 is never current).
        mNumbered.resize(mNumberCount, Slot{0, 0});
    }
    if (++mGeneration == 0) {
        // After 2^32 searches the stamps come round again: forget them all once.
        for (Slot& slot : mSlots) slot.generation = 0;
        for (Slot& slot : mNumbered) slot.generation = 0;
        mGeneration = 1;
    }
}

void MicroPather::Expand(int32_t node, void* endState)
{
    mAdjacent.clear();
    mGraph->AdjacentCost(mNodes[node].state, &mAdjacent);
    if (mNumberCount == 0) {
        // The hash table look-ups of the neighbours land all over the table; start their loads together.
        for (const StateCost& step : mAdjacent) __builtin_prefetch(&mSlots[SlotIndex(step.state)]);
    }
    const float base = mNodes[node].cost;
    for (const StateCost& step : mAdjacent) {
        if (!IsPassableStep(step)) continue;
        const float cost = base + step.cost;
        bool added = false;
        const int32_t next = FindOrAddNode(step.state, step.index, &added);
        if (added) {
            mNodes[next].estimate = mGraph->LeastCostEstimate(step.state, endState);
        } else if (!(cost < mNodes[next].cost)) {
            continue;
        }
        Node& reached = mNodes[next];
        reached.cost = cost;
        reached.parent = node;
        Push(next);  // also when it was expanded already: a cheaper way in opens it again
    }
}

inline uint32_t MicroPather::SlotIndex(void* state) const
{
    const uint64_t key = reinterpret_cast<uintptr_t>(state);
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> mSlotShift);
}

inline int32_t MicroPather::AddNode(void* state, bool hashed)
{
    const int32_t node = static_cast<int32_t>(mNodes.size());
    mNodes.push_back(Node{state, 0.0f, 0.0f, -1, false, hashed});
    return node;
}

inline int32_t MicroPather::FindOrAddNode(void* state, int32_t index, bool* added)
{
    if (static_cast<uint32_t>(index) < mNumberCount) {
        Slot& slot = mNumbered[static_cast<uint32_t>(index)];
        if (slot.generation != mGeneration) {
            const int32_t node = AddNode(state, false);
            slot = Slot{mGeneration, node};
            *added = true;
            return node;
        }
        if (mNodes[slot.node].state == state) {
            *added = false;
            return slot.node;
        }
        // Another state holds this number: this one lives in the hash table.
    }
    return FindOrAddHashed(state, added);
}

int32_t MicroPather::FindOrAddHashed(void* state, bool* added)
{
    const uint32_t mask = static_cast<uint32_t>(mSlots.size()) - 1;
    uint32_t index = SlotIndex(state);
    while (mSlots[index].generation == mGeneration) {
        if (mNodes[mSlots[index].node].state == state) {
            *added = false;
            return mSlots[index].node;
        }
        index = (index + 1) & mask;
    }

    const int32_t node = AddNode(state, true);
    mSlots[index] = Slot{mGeneration, node};
    if (++mHashed * 2 > mSlots.size()) GrowTable();
    *added = true;
    return node;
}

void MicroPather::GrowTable()
{
    mSlots.assign(mSlots.size() * 2, Slot{0, 0});
    --mSlotShift;
    const uint32_t mask = static_cast<uint32_t>(mSlots.size()) - 1;
    for (size_t node = 0; node < mNodes.size(); ++node) {
        if (!mNodes[node].hashed) continue;
        uint32_t index = SlotIndex(mNodes[node].state);
        while (mSlots[index].generation == mGeneration) index = (index + 1) & mask;
        mSlots[index] = Slot{mGeneration, static_cast<int32_t>(node)};
    }
}

uint64_t MicroPather::OpenKey(float total, int32_t node)
{
    // Adding +0 turns a -0 into +0, which compares equal to it. Then the bits of a float, with the
    // sign bit flipped for positive values and all bits flipped for negative ones, sort as the floats do.
    total += 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &total, sizeof(bits));
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    return (static_cast<uint64_t>(bits) << 32) | static_cast<uint32_t>(node);
}

void MicroPather::Push(int32_t node)
{
    Node& pushed = mNodes[node];
    pushed.open = true;
    mOpen.push_back(OpenKey(pushed.cost + pushed.estimate, node));
    std::push_heap(mOpen.begin(), mOpen.end(), std::greater<uint64_t>());
}

int32_t MicroPather::PopOpenNode()
{
    while (!mOpen.empty()) {
        std::pop_heap(mOpen.begin(), mOpen.end(), std::greater<uint64_t>());
        const int32_t node = static_cast<int32_t>(static_cast<uint32_t>(mOpen.back()));
        mOpen.pop_back();
        if (mNodes[node].open) {
            mNodes[node].open = false;
            return node;
        }
    }
    return -1;
}

void MicroPather::BuildPath(int32_t endNode, std::vector<void*>* path) const
{
    if (!path) return;
    size_t length = 0;
    for (int32_t node = endNode; node >= 0; node = mNodes[node].parent) ++length;
    path->resize(length);
    for (int32_t node = endNode; node >= 0; node = mNodes[node].parent) (*path)[--length] = mNodes[node].state;
}

}  // namespace micropather

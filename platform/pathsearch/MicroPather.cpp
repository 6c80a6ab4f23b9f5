#include "platform/pathsearch/MicroPather.h"

#include <cassert>
#include <cstddef>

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
    std::vector<int32_t>().swap(mOpen);
    std::vector<StateCost>().swap(mAdjacent);
    mNodes.reserve(mAllocate);
    mOpen.reserve(mAllocate);
    mAdjacent.reserve(mTypicalAdjacent);

    uint32_t slots = kMinSlots;
    uint32_t bits = 6;
    while (slots < 2 * static_cast<uint64_t>(mAllocate) && bits < 31) {
        slots *= 2;
        ++bits;
    }
    std::vector<Slot>(slots, Slot{nullptr, 0, 0}).swap(mSlots);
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
    const int32_t start = FindOrAddNode(startState, &added);
    Node& first = mNodes[start];
    first.cost = 0.0f;
    first.estimate = mGraph->LeastCostEstimate(startState, endState);
    first.total = first.estimate;
    first.parent = -1;
    Push(start);

    while (!mOpen.empty()) {
        const int32_t node = Pop();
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
    if (++mGeneration == 0) {
        // After 2^32 searches the stamps come round again: forget them all once.
        for (Slot& slot : mSlots) slot.generation = 0;
        mGeneration = 1;
    }
}

void MicroPather::Expand(int32_t node, void* endState)
{
    mAdjacent.clear();
    mGraph->AdjacentCost(mNodes[node].state, &mAdjacent);
    const float base = mNodes[node].cost;
    for (const StateCost& step : mAdjacent) {
        if (!IsPassableStep(step)) continue;
        const float cost = base + step.cost;
        bool added = false;
        const int32_t next = FindOrAddNode(step.state, &added);
        if (added) {
            const float estimate = mGraph->LeastCostEstimate(step.state, endState);
            Node& reached = mNodes[next];
            reached.cost = cost;
            reached.estimate = estimate;
            reached.total = cost + estimate;
            reached.parent = node;
            Push(next);
        } else if (cost < mNodes[next].cost) {
            Node& reached = mNodes[next];
            reached.cost = cost;
            reached.total = cost + reached.estimate;
            reached.parent = node;
            if (reached.heapPos == kClosed) {
                Push(next);
            } else {
                SiftUp(reached.heapPos);
            }
        }
    }
}

uint32_t MicroPather::SlotIndex(void* state) const
{
    const uint64_t key = reinterpret_cast<uintptr_t>(state);
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> mSlotShift);
}

int32_t MicroPather::FindOrAddNode(void* state, bool* added)
{
    const uint32_t mask = static_cast<uint32_t>(mSlots.size()) - 1;
    uint32_t index = SlotIndex(state);
    while (mSlots[index].generation == mGeneration) {
        if (mSlots[index].state == state) {
            *added = false;
            return mSlots[index].node;
        }
        index = (index + 1) & mask;
    }

    const int32_t node = static_cast<int32_t>(mNodes.size());
    mNodes.push_back(Node{state, 0.0f, 0.0f, 0.0f, -1, kClosed});
    mSlots[index] = Slot{state, node, mGeneration};
    if (mNodes.size() * 2 > mSlots.size()) GrowTable();
    *added = true;
    return node;
}

void MicroPather::GrowTable()
{
    mSlots.assign(mSlots.size() * 2, Slot{nullptr, 0, 0});
    --mSlotShift;
    const uint32_t mask = static_cast<uint32_t>(mSlots.size()) - 1;
    for (size_t node = 0; node < mNodes.size(); ++node) {
        uint32_t index = SlotIndex(mNodes[node].state);
        while (mSlots[index].generation == mGeneration) index = (index + 1) & mask;
        mSlots[index] = Slot{mNodes[node].state, static_cast<int32_t>(node), mGeneration};
    }
}

bool MicroPather::Before(int32_t a, int32_t b) const
{
    const float totalA = mNodes[a].total;
    const float totalB = mNodes[b].total;
    if (totalA != totalB) return totalA < totalB;
    return a < b;  // reached first leaves first
}

void MicroPather::Push(int32_t node)
{
    mOpen.push_back(node);
    mNodes[node].heapPos = static_cast<int32_t>(mOpen.size()) - 1;
    SiftUp(mNodes[node].heapPos);
}

int32_t MicroPather::Pop()
{
    const int32_t top = mOpen.front();
    const int32_t last = mOpen.back();
    mOpen.pop_back();
    if (!mOpen.empty()) {
        mOpen[0] = last;
        mNodes[last].heapPos = 0;
        SiftDown(0);
    }
    mNodes[top].heapPos = kClosed;
    return top;
}

void MicroPather::SiftUp(int32_t pos)
{
    const int32_t node = mOpen[pos];
    while (pos > 0) {
        const int32_t parentPos = (pos - 1) / 2;
        const int32_t parent = mOpen[parentPos];
        if (!Before(node, parent)) break;
        mOpen[pos] = parent;
        mNodes[parent].heapPos = pos;
        pos = parentPos;
    }
    mOpen[pos] = node;
    mNodes[node].heapPos = pos;
}

void MicroPather::SiftDown(int32_t pos)
{
    const int32_t count = static_cast<int32_t>(mOpen.size());
    const int32_t node = mOpen[pos];
    for (;;) {
        int32_t child = 2 * pos + 1;
        if (child >= count) break;
        if (child + 1 < count && Before(mOpen[child + 1], mOpen[child])) ++child;
        if (!Before(mOpen[child], node)) break;
        mOpen[pos] = mOpen[child];
        mNodes[mOpen[pos]].heapPos = pos;
        pos = child;
    }
    mOpen[pos] = node;
    mNodes[node].heapPos = pos;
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

#pragma once
// The graph a micropather::MicroPather searches. States are opaque pointers (the map hands in its cells);
// the search never looks behind them, it only compares them for identity.
//
// - LeastCostEstimate(a, b) guesses the cost from a to b. The search finds a cheapest path whenever the
//   guess never exceeds the true cost; a larger guess makes it faster and possibly not cheapest.
// - AdjacentCost(state, adjacent) appends one StateCost per neighbour of `state` (the vector arrives
//   empty). An entry without a state, or with a cost of kImpassable (3.4028235e38, the largest float) or
//   more, is a step that cannot be taken; such entries may stand in the list to keep its slots fixed.
//   Costs are not negative.
// - PrintStateInfo(state) describes a state for debugging; the search does not call it.
//
// A graph whose states can be numbered densely (a grid: row * columns + column) may say so: StateCount()
// answers how many numbers there are, StateIndex(state) and the `index` of its AdjacentCost entries give
// a state's number. The search then finds its record of a state by that number instead of hashing the
// pointer. A state must get the same number every time it is seen, or always -1 (not numbered: looked
// up by pointer); numbers outside 0..StateCount()-1 count as -1. Two states sharing a number are still
// told apart, only more slowly. The defaults number nothing.

#include <cfloat>
#include <cstdint>
#include <vector>

namespace micropather {

// The cost of a step that cannot be taken.
constexpr float kImpassable = FLT_MAX;

struct StateCost {
    void* state;         // the neighbour, or null for no step
    float cost;          // the cost of the step into it
    int32_t index = -1;  // the neighbour's number (see above), or -1
};

class Graph {
public:
    virtual ~Graph() {}

    virtual float LeastCostEstimate(void* stateStart, void* stateEnd) = 0;
    virtual void AdjacentCost(void* state, std::vector<StateCost>* adjacent) = 0;
    virtual void PrintStateInfo(void* state) = 0;

    virtual int32_t StateCount() { return 0; }
    virtual int32_t StateIndex(void*) { return -1; }
};

}  // namespace micropather

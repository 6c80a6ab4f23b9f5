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

#include <cfloat>
#include <vector>

namespace micropather {

// The cost of a step that cannot be taken.
constexpr float kImpassable = FLT_MAX;

struct StateCost {
    void* state;  // the neighbour, or null for no step
    float cost;   // the cost of the step into it
};

class Graph {
public:
    virtual ~Graph() {}

    virtual float LeastCostEstimate(void* stateStart, void* stateEnd) = 0;
    virtual void AdjacentCost(void* state, std::vector<StateCost>* adjacent) = 0;
    virtual void PrintStateInfo(void* state) = 0;
};

}  // namespace micropather

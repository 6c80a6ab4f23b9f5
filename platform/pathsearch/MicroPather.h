#pragma once
// A* search over a micropather::Graph: the cheapest path between two states.
//
// - Solve(start, end, path, totalCost) answers SOLVED with the states from start to end (both
//   included) and the path's cost, NO_SOLUTION when no path exists, or START_END_SAME when start is
//   end. In the last two cases the path is left empty and the cost 0. Every call searches afresh, so a
//   graph that changed since the last call is seen as it is now.
// - Results are reproducible: open states leave in order of (cost so far + estimate), lowest first,
//   and among equal values the state reached first leaves first; a state's way in is replaced only by
//   a strictly cheaper one, so among equally cheap ways the one found first stays. With the same graph
//   answering in the same order, the same call gives the same path.
// - Storage for `allocate` states is made up front and grows when a search reaches more; it is kept
//   for later searches, so repeated searches allocate nothing once it has grown to the largest one.
//   A graph that numbers its states (Graph::StateCount) gets a table of StateCount() entries, made at
//   the first search and kept while later searches need no more. Reset() gives the grown storage and
//   that table back and keeps the preallocation.
// - A state reached again through a cheaper way is searched again, even after it was expanded, so an
//   estimate that is not consistent still gives a cheapest path as long as it never overestimates.
// - Entries of AdjacentCost with a negative or not-a-number cost count as impassable, like those
//   without a state or at kImpassable; a negative step would let a search run without end.

#include "platform/pathsearch/Graph.h"

#include <cstdint>
#include <vector>

namespace micropather {

class MicroPather {
public:
    enum {
        SOLVED = 0,
        NO_SOLUTION = 1,
        START_END_SAME = 2,
    };

    // `graph` is not owned and must outlive the search. `typicalAdjacent` is the usual number of
    // entries AdjacentCost gives for one state.
    MicroPather(Graph* graph, uint32_t allocate, uint32_t typicalAdjacent);

    MicroPather(const MicroPather&) = delete;
    MicroPather& operator=(const MicroPather&) = delete;

    // `path` and `totalCost` may each be null when the caller does not want them.
    int Solve(void* startState, void* endState, std::vector<void*>* path, float* totalCost);

    void Reset();

private:
    // One reached state. Nodes are numbered in the order their states were first reached.
    struct Node {
        void* state;
        float cost;      // of the cheapest way in found so far
        float estimate;  // LeastCostEstimate from the state to the end
        int32_t parent;  // node of the previous state, -1 for the start
        bool open;       // waiting in the open list to be expanded
        bool hashed;     // found through the hash table, not through its state's number
    };

    // An entry of a state -> node table. Entries of earlier searches (other generation) are free, so a
    // new search starts without clearing the tables.
    struct Slot {
        uint32_t generation;
        int32_t node;
    };

    void AllocateStorage();
    void BeginSearch();
    int32_t FindOrAddNode(void* state, int32_t index, bool* added);
    int32_t FindOrAddHashed(void* state, bool* added);
    int32_t AddNode(void* state, bool hashed);
    uint32_t SlotIndex(void* state) const;
    void GrowTable();
    void Expand(int32_t node, void* endState);

    // The open list is a binary heap of 64-bit keys: the node's cost + estimate in the high half (its
    // bits made to sort like the float), the node number in the low half. The smallest key leaves
    // first, so among equal totals the state reached first does. A node made cheaper while open gets a
    // second key, which leaves before the first; the first is dropped when it comes out after its node
    // was expanded.
    static uint64_t OpenKey(float total, int32_t node);
    void Push(int32_t node);
    int32_t PopOpenNode();

    void BuildPath(int32_t endNode, std::vector<void*>* path) const;

    Graph* mGraph;
    uint32_t mAllocate;
    uint32_t mTypicalAdjacent;
    std::vector<Node> mNodes;
    std::vector<uint64_t> mOpen;  // binary heap of OpenKey, smallest on top
    std::vector<Slot> mSlots;     // states without a number: open addressing, size a power of two,
                                  // at most half full
    uint32_t mSlotShift = 0;      // 64 - log2(mSlots.size())
    uint32_t mHashed = 0;         // nodes of this search in mSlots
    std::vector<Slot> mNumbered;  // numbered states, by number; at least StateCount() long
    uint32_t mNumberCount = 0;    // the graph's StateCount() for this search
    uint32_t mGeneration = 0;
    std::vector<StateCost> mAdjacent;
};

}  // namespace micropather

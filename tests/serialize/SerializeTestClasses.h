#pragma once
// Small serializable classes for the serializer's tests and fuzz target, and stand-ins for the three
// classes that the serializer reads through their own id tables (the real ones live in the game's
// map, drawing and interface libraries, which these tests do not link).

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "serialize/ISerializeItem.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeRegistries.h"

#include <string>
#include <vector>

namespace Sexy {

// Map cell stand-in: a type and a plain link to another cell.
class MapCell : public ISerializeItem {
public:
    int type = 0;
    MapCell* link = nullptr;

    void Serialize(SerializeContainer* c) override
    {
        c->SerializeInt(&type);
        SerializeStaticPtr(c, &link);
    }
};

class TreeShearModifier : public ISerializeItem {
public:
    float shear = 0.0f;

    void Serialize(SerializeContainer* c) override { c->SerializeFloat(&shear); }
};

class MainWidget : public ISerializeItem {
public:
    int hud = 0;
    int pythonParts = 0;

    void Serialize(SerializeContainer* c) override { c->SerializeInt(&hud); }
    void DoPythonPart(SerializeContainer* c) override
    {
        ++pythonParts;
        int marker = 77;
        c->SerializeInt(&marker);
    }
};

}  // namespace Sexy

namespace serialize_test {

using namespace Sexy;

// A graph node: a value, a counted reference, a plain reference to an object held elsewhere.
class Node : public ISerializeItem {
public:
    inline static int sLive = 0;

    int value = 0;
    yasper::ptr<Node> next;
    Node* peer = nullptr;
    int beforeLoads = 0;
    int afterLoads = 0;
    std::vector<std::string>* calls = nullptr;  // hook order, when a test wants it

    Node() { ++sLive; }
    explicit Node(int v) : value(v) { ++sLive; }
    ~Node() override { --sLive; }

    void Serialize(SerializeContainer* c) override
    {
        if (calls) calls->push_back("Serialize");
        c->SerializeInt(&value);
        SerializeSharedPtr(c, &next);
        SerializeRawPtr(c, &peer);
    }
    void OnBeforeLoad() override
    {
        ++beforeLoads;
        if (calls) calls->push_back("OnBeforeLoad");
    }
    void OnAfterLoad() override
    {
        ++afterLoads;
        if (calls) calls->push_back("OnAfterLoad");
    }
};

// Something a node's class is mixed with, so that its ISerializeItem part is not at its own address.
class Mixin {
public:
    virtual ~Mixin() = default;
    long long padding[3] = {1, 2, 3};
};

class SpecialNode : public Mixin, public Node {
public:
    std::string label;

    void Serialize(SerializeContainer* c) override
    {
        Node::Serialize(c);
        c->SerializeStdString(&label);
    }
};

// An unrelated class, for references that name an id with the wrong class.
class Leaf : public ISerializeItem {
public:
    inline static int sLive = 0;
    std::string name;

    Leaf() { ++sLive; }
    ~Leaf() override { --sLive; }
    void Serialize(SerializeContainer* c) override { c->SerializeStdString(&name); }
};

// A root holding one field of every pointer kind and the pointer containers. An object is made as the
// class of the first record read for it, so the concrete class comes first.
class Holder : public ISerializeItem {
public:
    yasper::ptr<SpecialNode> special;
    yasper::ptr<Node> first;
    yasper::ptr<Node> second;
    Node* plain = nullptr;
    MapCell* cell = nullptr;
    AvArray<yasper::ptr<Node>> shared;
    AvArray<Node*> raw;
    AvArray<MapCell*> cells;
    AvHashDict<int, yasper::ptr<Node>> byId;

    void Serialize(SerializeContainer* c) override
    {
        SerializeSharedPtr(c, &special);
        SerializeSharedPtr(c, &first);
        SerializeSharedPtr(c, &second);
        SerializeRawPtr(c, &plain);
        SerializeStaticPtr(c, &cell);
        SerializeArrayOfSharedPtr(*c, shared);
        SerializeArrayOfRawPtr(*c, raw);
        SerializeArrayOfStaticPtr(*c, cells);
        SerializeDict(*c, byId);
    }
};

// Element of inline and fixed arrays.
class Entry : public ISerializeItem {
public:
    inline static int sAfterLoads = 0;
    std::string name;
    int amount = 0;
    bool loaded = false;

    Entry() = default;
    Entry(std::string n, int a) : name(std::move(n)), amount(a) {}

    void Serialize(SerializeContainer* c) override
    {
        c->SerializeStdString(&name);
        c->SerializeInt(&amount);
    }
    void OnAfterLoad() override
    {
        loaded = true;
        ++sAfterLoads;
    }
};

// Deletes the objects that loads made through the static form (their owners in the game free them),
// then empties every load registry.
inline void ClearLoadState()
{
    for (auto& entry : GetMapCellRegistry()) delete entry.second;
    for (auto& entry : GetTreeShearModifierRegistry()) delete entry.second;
    for (auto& entry : GetMainWidgetRegistry()) delete entry.second;
    ClearSerializeRegistries();
}

}  // namespace serialize_test

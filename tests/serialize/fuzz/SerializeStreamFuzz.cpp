// libFuzzer target for the saved-game reader: the input is taken as a saved game (object table, script
// stream, main stream) and read the way the level game reads one, into a graph of classes that use
// every record, pointer and container kind. Any input must either load or fail with SerializeError;
// crashes, leaks and undefined behaviour are findings. The script stream is read by a small
// interpreter that uses the record and position operations the level scripts' serializer uses.

#include "serialize/SavedGameStream.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeTestClasses.h"

#include "core/AvAssocVector.h"
#include "core/AvDictionary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace Sexy;
using namespace serialize_test;

namespace {

class FuzzNode : public ISerializeItem {
public:
    bool flag = false;
    unsigned int number = 0;
    float real = 0.0f;
    std::string text;
    AvString name;
    NCell cell;
    TPoint<int> point;
    TPoint<float> pointF;
    TRect<int> rect;
    AvArray<int> ints;
    yasper::ptr<FuzzNode> next;
    yasper::ptr<Leaf> leaf;
    FuzzNode* peer = nullptr;
    MapCell* mapCell = nullptr;
    TreeShearModifier* shear = nullptr;
    AvArray<yasper::ptr<FuzzNode>> children;
    AvArray<FuzzNode*> peers;
    AvArray<MapCell*> cells;
    AvArray<yasper::ptr<Entry>> inlineEntries;
    AvArray<Entry> fixedEntries = AvArray<Entry>(2, Entry());
    AvArray<AvString> names;
    AvArray<AvString> taggedNames;
    AvArray<NCell> cellList;
    AvHashDict<std::string, std::string> settings;
    AvHashDict<AvString, int> counts;
    AvHashDict<int, yasper::ptr<FuzzNode>> byLocation;
    AvHashDict<std::string, TRect<int>> rects;
    AvDictionary<unsigned int, int> amounts;
    AvDictionary<AvString, AvString> strings;
    AvAssocVector<int, yasper::ptr<FuzzNode>> variants;
    AvAssocVector<unsigned int, bool> flags;

    void Serialize(SerializeContainer* c) override
    {
        c->SerializeBool(&flag);
        c->SerializeUInt(&number);
        c->SerializeFloat(&real);
        c->SerializeStdString(&text);
        c->SerializeString(&name);
        c->SerializeCell(&cell);
        c->SerializePoint(&point);
        c->SerializePointF(&pointF);
        c->SerializeRect(&rect);
        c->SerializeIntArray(&ints);
        SerializeSharedPtr(c, &next);
        SerializeSharedPtr(c, &leaf);
        SerializeRawPtr(c, &peer);
        SerializeStaticPtr(c, &mapCell);
        SerializeStaticPtr(c, &shear);
        SerializeArrayOfSharedPtr(*c, children);
        SerializeArrayOfRawPtr(*c, peers);
        SerializeArrayOfStaticPtr(*c, cells);
        SerializeArrayOfPtr(*c, inlineEntries);
        SerializeFixedArray(*c, fixedEntries);
        SerializeArray(*c, names);
        SerializeTaggedStringArray(*c, taggedNames);
        SerializeCellArray(*c, cellList);
        SerializeDict(*c, settings);
        SerializeDict(*c, counts);
        SerializeDict(*c, byLocation);
        SerializeRectDict(*c, rects);
        SerializeOrderedDict(*c, amounts);
        SerializeOrderedDict(*c, strings);
        SerializeAssocVector(*c, variants);
        SerializeAssocVector(*c, flags);
    }

    // Drops every counted reference, so that cycles a crafted stream built can be freed.
    void DropReferences()
    {
        next = yasper::ptr<FuzzNode>();
        leaf = yasper::ptr<Leaf>();
        children.clear();
        byLocation.Clear();
        variants.clear();
    }
};

// The script stream: a sequence of operations chosen by the stream's own bytes.
void ReadScriptStream(SerializeContainer& s)
{
    int guard = 0;
    while (s.GetBytesLeft() > 0 && ++guard < 4096) {
        const unsigned char op = s.ReadByte();
        switch (op % 10) {
        case 0: {
            int v;
            s.SerializeInt(&v);
            break;
        }
        case 1: {
            float v;
            s.SerializeFloat(&v);
            break;
        }
        case 2: {
            std::string v;
            s.SerializeStdString(&v);
            break;
        }
        case 3: {
            bool v;
            s.SerializeBool(&v);
            break;
        }
        case 4: {
            AvHashDict<std::string, std::string> d;
            SerializeDict(s, d);
            break;
        }
        case 5: {
            AvArray<AvString> a;
            SerializeArray(s, a);
            break;
        }
        case 6: s.MoveReadPos(s.ReadInt() % 64); break;
        case 7: s.SetReadPos(s.ReadInt()); break;
        case 8: {
            char bytes[16];
            s.ReadBytes(bytes, s.ReadByte() % 17);
            break;
        }
        default: {
            int count;
            s.SerializeArrayHeader(&count);
            break;
        }
        }
    }
}

void ReadSavedGame(const uint8_t* data, size_t size, yasper::ptr<FuzzNode>* root, MainWidget** widget)
{
    SerializeContainer table, script, main;
    SplitSavedGame(data, size, &table, &script, &main);
    main.LinkObjectTable(&table);
    SerializeSharedPtr(&main, root);
    SerializeStaticPtr(&main, widget);
    if (root->IsValid()) root->get()->DoPythonPart(&main);
    if (*widget) (*widget)->DoPythonPart(&main);
    main.ExpectTag(15, "LBoardCore type error");
    main.ExpectTag(15, "LBoardCore type error 2");
    main.ReadInt();
    ReadScriptStream(script);
    main.CheckRawReferences();
}

void FreeLoadedGraph()
{
    for (auto& entry : GetSerializeItemRawRegistry())
        if (auto* node = dynamic_cast<FuzzNode*>(entry.second)) node->DropReferences();
    ClearLoadState();
}

// A small valid saved game of every kind of field, written by the serializer itself: the corpus seed.
AvArray<unsigned char> SeedGame()
{
    yasper::ptr<FuzzNode> root(new FuzzNode());
    yasper::ptr<FuzzNode> child(new FuzzNode());
    MapCell cellA, cellB;
    TreeShearModifier shear;
    MainWidget widget;
    cellA.link = &cellB;
    root->text = "root";
    root->ints.Add(3);
    root->next = child;
    root->leaf = yasper::ptr<Leaf>(new Leaf());
    root->peer = child.get();
    root->mapCell = &cellA;
    root->shear = &shear;
    root->children.Add(child);
    root->children.Add(yasper::ptr<FuzzNode>());
    root->peers.Add(child.get());
    root->cells.Add(&cellB);
    root->inlineEntries.Add(yasper::ptr<Entry>(new Entry("e", 1)));
    root->names.Add("n");
    root->taggedNames.Add("t");
    root->cellList.Add(NCell(1, 2));
    root->settings.Insert("k", "v");
    root->counts.Insert("c", 4);
    root->byLocation.Insert(0, child);
    root->rects.Insert("r", TRect<int>(1, 2, 3, 4));
    root->amounts.Insert(7u, 100);
    root->strings.Insert("s", "t");
    root->variants.Insert(1, child);
    root->flags.Insert(2u, true);
    child->peer = root.get();

    SerializeContainer main, script;
    MainWidget* hud = &widget;
    SerializeSharedPtr(&main, &root);
    SerializeRawPtr(&main, &hud);
    std::unique_ptr<SerializeContainer> table(main.BuildObjectTable());
    root->DoPythonPart(&main);
    hud->DoPythonPart(&main);
    main.WriteByte(15);
    main.WriteByte(15);
    main.WriteInt(1);
    int i = 5;
    script.WriteByte(0);
    script.SerializeInt(&i);
    AvArray<unsigned char> out;
    AssembleSavedGame(*table, script, main, &out);
    return out;
}

}  // namespace

// With HARROWIND_FUZZ_SEED_DIR set, writes the seed saved game into that folder first, after checking
// that it loads: a seed that fails would leave the fuzzer only the damaged paths.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* dir = std::getenv("HARROWIND_FUZZ_SEED_DIR")) {
        const AvArray<unsigned char> seed = SeedGame();
        yasper::ptr<FuzzNode> root;
        MainWidget* widget = nullptr;
        ReadSavedGame(seed.data(), seed.size(), &root, &widget);
        root->DropReferences();
        root = yasper::ptr<FuzzNode>();
        FreeLoadedGraph();
        std::ofstream file(std::string(dir) + "/seed-saved-game", std::ios::binary);
        file.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yasper::ptr<FuzzNode> root;
    MainWidget* widget = nullptr;
    try {
        ReadSavedGame(data, size, &root, &widget);
    } catch (const SerializeError&) {
        // The expected way for damaged input to end.
    }
    if (root.IsValid()) root->DropReferences();
    root = yasper::ptr<FuzzNode>();
    FreeLoadedGraph();
    return 0;
}

/*
 * Checks the reference-counted pointer: when its object is deleted, what happens on null, and how
 * it behaves in containers and between threads. Deaths are counted in a global by the destructors,
 * so a leak or a double delete shows as a wrong number. Null accesses are followed through two
 * global hooks, one for the log and one for the dump, which the fixture removes after each test.
 * The last test copies whole tables and checks that the destination owns its objects.
 */
#include "platform/yasper.h"

#include "core/AvArray.h"
#include "core/AvDictionary.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/CPool.h"
#include "core/LogHook.h"
#include "core/Pooled.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

int gDeaths = 0;

struct Base {
    virtual ~Base() { ++gDeaths; }
};

// The death of a Derived raises both counters, because the base destructor runs after its own. The
// reference must stay valid longer than the object.
struct Derived : Base {
    explicit Derived(int& mDerivedDeaths) : derivedDeaths(mDerivedDeaths) {}
    ~Derived() override { ++derivedDeaths; }
    int& derivedDeaths;
};

struct Item {
    explicit Item(int v = 0) : value(v) {}
    virtual ~Item() { ++gDeaths; }
    int value;
};

// Both hooks take plain functions, so their results are kept in globals that the fixture resets.
std::vector<std::string> gYasperLog;
void CollectYasper(const char* line)
{
    gYasperLog.emplace_back(line);
}
int gDumps = 0;
void Dump()
{
    ++gDumps;
}

class Yasper : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDeaths = 0;
        gYasperLog.clear();
        gDumps = 0;
    }
    void TearDown() override
    {
        Sexy::SetLogHook(nullptr);
        yasper::SetNullGuardDumpHook(nullptr);
    }
};

}  // namespace

TEST_F(Yasper, EmptyAndNullPointers)
{
    yasper::ptr<Item> empty;
    yasper::ptr<Item> copy(empty);
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(copy.GetCount(), 0);

    yasper::ptr<Item> fromNull(static_cast<Item*>(nullptr));
    EXPECT_FALSE(fromNull.IsValid());
    fromNull.release();
    EXPECT_EQ(gDeaths, 0);

    yasper::ptr<Item> owner(new Item(1));
    owner = static_cast<Item*>(nullptr);  // a null object pointer changes nothing
    ASSERT_TRUE(owner.IsValid());
    EXPECT_EQ(owner->value, 1);
    owner = owner.get();  // the same object again: no release
    EXPECT_EQ(gDeaths, 0);
    EXPECT_EQ(owner->value, 1);
}

TEST_F(Yasper, LastOfThreeCopiesDeletesTheObjectOnce)
{
    // The pointers themselves live on the heap, so each can be destroyed at a chosen moment.
    auto* a = new yasper::ptr<Item>(new Item(7));
    auto* b = new yasper::ptr<Item>(*a);
    yasper::ptr<Item> c;
    c = *b;
    EXPECT_EQ(c.GetCount(), 3);
    delete a;
    delete b;
    EXPECT_EQ(gDeaths, 0);
    EXPECT_EQ(c.GetCount(), 1);
    c.release();
    EXPECT_EQ(gDeaths, 1);
    EXPECT_FALSE(c.IsValid());
    // The reference names c itself, so the next line assigns the pointer to itself.
    const yasper::ptr<Item>& same = c;
    c = same;  // self-assignment of an empty pointer
    EXPECT_FALSE(c.IsValid());
}

TEST_F(Yasper, InterfacePointerDestroysTheObjectAsItsOwnClass)
{
    int derivedDeaths = 0;
    {
        yasper::ptr<Derived> derived(new Derived(derivedDeaths));
        // The converted pointer shares the counter of the original, so releasing the original
        // below must not delete the object.
        yasper::ptr<Base> base(derived);
        EXPECT_EQ(base.GetCount(), 2);
        derived.release();
        EXPECT_EQ(derivedDeaths, 0);
        yasper::ptr<Derived> back = yasper::dynamic_pointer_cast<Derived>(base);
        EXPECT_TRUE(back.IsValid());
        EXPECT_EQ(base.GetCount(), 2);
        // The temporary Base is not a Derived, so the cast gives an empty pointer. The temporary
        // dies at the end of this statement, which is the one death counted next.
        EXPECT_FALSE(yasper::dynamic_pointer_cast<Derived>(yasper::ptr<Base>(new Base())).IsValid());
        EXPECT_EQ(gDeaths, 1);
    }
    EXPECT_EQ(derivedDeaths, 1);
    // The temporary Base and the Derived object, which was deleted through its last pointer as the
    // block ended.
    EXPECT_EQ(gDeaths, 2);
}

TEST_F(Yasper, NullGuardLogsTheStackRunsTheDumpHookAndThrows)
{
    Sexy::SetLogHook(&CollectYasper);
    yasper::SetNullGuardDumpHook(&Dump);
    yasper::ptr<Item> empty;
    try {
        (void)empty->value;
        FAIL() << "no exception";
    } catch (const yasper::NullPointerException& e) {
        EXPECT_STREQ(e.what(), "[Yasper Exception] Attempted to dereference null pointer");
    }
    EXPECT_FALSE(gYasperLog.empty());
    EXPECT_EQ(gYasperLog[0].rfind("#0 ", 0), 0u) << gYasperLog[0];
    EXPECT_EQ(gDumps, 1);
    // Each kind of access runs the guard by itself, so the arrow, GetRawPointer and the star make
    // three dumps in all.
    EXPECT_THROW(empty.GetRawPointer(), yasper::NullPointerException);
    EXPECT_THROW(*empty, std::exception);
    EXPECT_EQ(gDumps, 3);
}

TEST_F(Yasper, ConvertingAssignmentFromAnEmptyPointerRunsTheGuard)
{
    Sexy::SetLogHook(&CollectYasper);
    yasper::ptr<Base> base(new Base());
    yasper::ptr<Derived> empty;
    // The old object is released before the guard throws, so after the exception the target is
    // empty and has not kept its value.
    EXPECT_THROW(base = empty, yasper::NullPointerException);
    EXPECT_EQ(gDeaths, 1);  // the old object was released first
    EXPECT_FALSE(base.IsValid());
}

TEST_F(Yasper, CountersComeFromTheCounterPool)
{
    yasper::ptr<Item> p(new Item());
    EXPECT_EQ(GetPtrCounterPool().BlocksPerSlab(), 48000);
    EXPECT_EQ(GetPtrCounterPool().BlockSize(), 4);
    // Objects that hold many pointers depend on this size of two raw pointers.
    EXPECT_EQ(sizeof(yasper::ptr<Item>), 2 * sizeof(void*));
}

TEST_F(Yasper, TwoThreadsCopyingOnePointerKeepTheCountExact)
{
    yasper::ptr<Item> shared(new Item(3));
    // Both threads copy from the same pointer without changing it, so the shared counter is the
    // only thing they write together. Every round takes two references and drops them again.
    auto work = [&shared] {
        for (int i = 0; i < 20000; ++i) {
            yasper::ptr<Item> copy(shared);
            yasper::ptr<Item> another;
            another = copy;
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(shared.GetCount(), 1);
    EXPECT_EQ(gDeaths, 0);
}

TEST_F(Yasper, ContainersHoldOneReferencePerElement)
{
    yasper::ptr<Item> item(new Item(1));
    {
        Sexy::AvArray<yasper::ptr<Item>> array;
        array.Add(item);
        array.Add(item);
        // The same object added twice counts twice: 1 + 2 = 3.
        EXPECT_EQ(item.GetCount(), 3);
        array.Clear();
        EXPECT_EQ(item.GetCount(), 1);

        Sexy::AvHashDict<int, yasper::ptr<Item>> dict;
        dict.Insert(1, yasper::ptr<Item>(new Item(2)));
        dict.Insert(2, item);
        dict.Remove(1);  // its object had no other reference
        EXPECT_EQ(gDeaths, 1);
        Sexy::AvHashDict<int, yasper::ptr<Item>> other;
        other.Insert(2, yasper::ptr<Item>(new Item(5)));
        // The key 2 exists in both tables. The item loses the reference held by dict and falls
        // back to 1, while the new object is now held by both tables.
        dict.Merge(other);  // drops the old reference, shares the new one
        EXPECT_EQ(item.GetCount(), 1);
        EXPECT_EQ(dict[2]->value, 5);
    }
    // One object died by Remove, the other with the two tables. The item itself is still held by
    // the outer pointer.
    EXPECT_EQ(gDeaths, 2);
}

namespace {

// A variant's attribute: copied field by field, taken from a pool of its own.
struct Attr : Sexy::Pooled<Attr, 64> {
    Attr(std::string mName, std::string mText) : name(std::move(mName)), text(std::move(mText)) {}
    // A deep copy needs this constructor to make the new objects.
    Attr(const Attr&) = default;
    virtual ~Attr() { ++gDeaths; }
    std::string name;
    std::string text;
};

}  // namespace

TEST_F(Yasper, AssignDeepGivesTheDestinationItsOwnCopies)
{
    using HashTable = Sexy::AvHashDict<std::string, yasper::ptr<Attr>>;
    HashTable source;
    source.Insert("a", yasper::ptr<Attr>(new Attr("a", "1")));
    source.Insert("b", yasper::ptr<Attr>(new Attr("b", "2")));
    // An empty pointer is a legal entry and has to arrive in the copy as an empty pointer, with
    // nothing to clone.
    source.Insert("none", yasper::ptr<Attr>());
    {
        HashTable copy;
        copy.Insert("stale", yasper::ptr<Attr>(new Attr("stale", "")));
        HashTable::AssignDeep(copy, source);
        EXPECT_EQ(gDeaths, 1);  // the stale entry went
        ASSERT_EQ(copy.size(), 3u);
        // A shared object would show the new text in the source too.
        copy["a"]->text = "changed";
        EXPECT_EQ(source["a"]->text, "1");
        EXPECT_EQ(copy["a"].GetCount(), 1);
        EXPECT_TRUE(Attr::GetPool().OwnsBlock(copy["b"].get()));
        EXPECT_FALSE(copy["none"].IsValid());
    }
    // The stale entry and the copies of "a" and "b" make three; the empty entry has no object to
    // count.
    EXPECT_EQ(gDeaths, 3);  // the copies died with the destination

    using Ordered = Sexy::AvDictionary<Sexy::AvString, yasper::ptr<Attr>>;
    Ordered images;
    images.Insert("img", yasper::ptr<Attr>(new Attr("img", "x")));
    Ordered copy;
    // The ordered dictionary has to copy its objects in the same way, here into an empty
    // destination.
    Ordered::AssignDeep(copy, images);
    EXPECT_NE(copy["img"].get(), images["img"].get());
    EXPECT_EQ(copy["img"]->text, "x");
}

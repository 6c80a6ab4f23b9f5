// The name and script-handle accessors of objects with a script twin.

#include "script/bridge/ScriptItemPtr.h"

#include <gtest/gtest.h>

using namespace Sexy;

namespace {

struct Twinned {
    AvString name;
    yasper::ptr<NVmItem> vmItem;
};

}  // namespace

TEST(ScriptItemPtr, NamesAndCountedHandles)
{
    Twinned object;
    object.name = "mill";
    EXPECT_EQ(CopyNameToAvString(&object), "mill");
    EXPECT_EQ(CopyNameToAvString<Twinned>(nullptr), "");
    EXPECT_FALSE(GetScriptItemPtr(object).IsValid());

    object.vmItem = yasper::ptr<NVmItem>(new NVmItem());
    yasper::ptr<NVmItem> handle = GetScriptItemPtr(object);
    ASSERT_EQ(handle.get(), object.vmItem.get());
    // The copy keeps the handle when the object lets it go.
    object.vmItem = yasper::ptr<NVmItem>();
    EXPECT_FALSE(handle->IsInitialized());
}

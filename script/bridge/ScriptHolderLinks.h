#pragma once
// The raw holders that hold one native object's address, so that they are cleared when that object dies:
// a script that keeps the object's twin (or a field instance such as its "Drawer") past the native
// object's death then meets an empty holder, which the accessors refuse with a script TypeError, instead
// of a dangling address. Every `Sexy::NVmItem` has one; other native objects that hand raw addresses to
// scripts may embed one and pass it to the wrapping functions.
//
// Links are made and broken on the machine's thread and by the collector's release callbacks; one
// process-wide lock keeps a holder's release and its native object's death apart.

#include <cstddef>
#include <vector>

namespace Sexy {

class NVmItem;
struct NativeHolder;

class ScriptHolderLinks {
public:
    ScriptHolderLinks() = default;
    // Clears every linked holder.
    ~ScriptHolderLinks();
    ScriptHolderLinks(const ScriptHolderLinks&) = delete;
    ScriptHolderLinks& operator=(const ScriptHolderLinks&) = delete;

    // Links a holder (moving it from the links it had, if any). A handle given is remembered in the
    // holder until these links are cleared: the holder of a script twin tells its handle when it goes.
    void Link(NativeHolder* holder, NVmItem* handle = nullptr);
    // Breaks the link of a holder to whatever links it has (the holder is being freed); returns the
    // handle it remembered, or null.
    static NVmItem* Unlink(NativeHolder* holder);
    // The native object dies: raw holders forget its address; every holder forgets these links.
    void ClearAll();
    // Holders linked now.
    size_t Count() const { return mHolders.size(); }

private:
    std::vector<NativeHolder*> mHolders;
};

}  // namespace Sexy

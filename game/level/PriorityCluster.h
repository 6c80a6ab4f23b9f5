#pragma once
// The build rules of one location: every building the level's settings declare for it, in file order,
// and the priority queue of those with a positive priority (ascending, equal priorities in file order).
// While the queue holds an open entry (not suspended, not a skip entry other than the exception) only
// its head, and the owner's exception template, may be built; otherwise each entry's own flags decide.
// Repairs, suspend counts and suspended events are mirrored into the player's current level info, from
// which Complete restores a cluster when its location is read again.
//
// A cluster without an owner (made blank for a saved game) behaves as if no exception were set, the
// shop were open and the script answered nothing.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "game/level/IPriorityClusterOwner.h"
#include "game/map/IPriorityCluster.h"
#include "game/profile/BuildingInfo.h"
#include "game/profile/DlgBuildingInfo.h"
#include "platform/yasper.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class PriorityCluster : public ISerializeItem, public IPriorityCluster {
public:
    PriorityCluster() = default;
    PriorityCluster(IPriorityClusterOwner* owner, int32_t key);
    ~PriorityCluster() override = default;

    // Filling, in the settings reader's order.
    void AddBuildingInfo(const BuildingInfoFields& fields) override;
    void AddBuildingInfo(const yasper::ptr<BuildingInfo>& entry);
    void Complete() override;
    void InheritFrom(IPriorityCluster* other) override;
    void Clear();

    // Queries by template name.
    yasper::ptr<BuildingInfo> GetInfo(const AvString& name) const;
    bool HasInfo(const AvString& name) const;
    AvString GetMaxVariant(const AvString& name) override;
    bool IsBuildable(const AvString& name);
    bool CanBuild(const AvString& name) override;
    bool CanBuildPriority(const AvString& name);
    bool CanBeRepaired(const AvString& name) override;
    bool HasBuildableNow();
    bool HasActiveEntries() const;
    bool HasAffordable();
    bool HasOpenEntry() const;
    // The first open queued entry; suspended entries are passed over, and so are skip entries other
    // than the exception unless stopAtSkip, where the first of them ends the walk with null.
    yasper::ptr<BuildingInfo> FirstOpenEntry(bool stopAtSkip) const;
    // The buildable entries in file order; entries whose template is missing are left out.
    void BuildDialogList(AvArray<yasper::ptr<DlgBuildingInfo>>& out);

    // Changes.
    bool ApplyRepaired(const AvString& name, const AvString& variant);
    void SuspendEntry(const AvString& name);
    void UnsuspendEntry(const AvString& name);
    void CheckAccessible();
    void UnlockAll();
    void AnnounceNew(const AvString& name);
    void RemoveFromQueue(const AvString& name);
    void RestoreFromLevelInfo();
    void UpdateCanBuildNow();

    // This cluster's part of the owner's walks over all clusters: the queued entries whose "remove_on"
    // is the event get their count raised, or lowered with no floor, and recorded in the level info.
    void SuspendQueuedByEvent(const AvString& event);
    void UnsuspendQueuedByEvent(const AvString& event);
    // The exception's reveal: a declared entry not yet visible is announced, and made visible.
    void RevealEntry(const AvString& name);
    // The build list's click on a name: it is no longer new.
    void ForgetNewName(const AvString& name);

    // can build now, ready, key, entries, by name, queue, new names, owner.
    void Serialize(SerializeContainer* container) override;

    void SetOwner(IPriorityClusterOwner* owner) { mOwner = owner; }
    IPriorityClusterOwner* GetOwner() const { return mOwner; }
    int32_t GetKey() const { return mKey; }
    bool GetCanBuildNow() const { return mCanBuildNow; }
    bool IsReady() const { return mReady; }
    const AvArray<yasper::ptr<BuildingInfo>>& GetEntries() const { return mEntries; }
    const AvArray<yasper::ptr<BuildingInfo>>& GetQueue() const { return mQueue; }
    bool IsNewName(const AvString& name) const { return mNewNames.count(name) != 0; }

private:
    void Enqueue(const yasper::ptr<BuildingInfo>& entry);
    bool IsForeignSkip(const BuildingInfo& entry) const;
    bool IsOpen(const BuildingInfo& entry) const;
    // The exception name is set, equals name, and this cluster declares it: its entry, else null.
    yasper::ptr<BuildingInfo> ExceptionEntry(const AvString& name) const;
    const AvString& ExceptionName() const;
    // The first queued entry with the name's hash; its queue index, or -1.
    int32_t FindQueued(const AvString& name) const;

    IPriorityClusterOwner* mOwner = nullptr;
    bool mCanBuildNow = false;
    bool mReady = false;
    int32_t mKey = 0;
    AvArray<yasper::ptr<BuildingInfo>> mEntries;
    AvHashDict<AvString, yasper::ptr<BuildingInfo>> mByName;
    AvArray<yasper::ptr<BuildingInfo>> mQueue;
    AvHashDict<AvString, bool> mNewNames;
};

}  // namespace Sexy

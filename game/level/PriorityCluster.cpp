/*
 * Files a location's building records and answers from them what may be built, repaired or listed.
 * Complete must follow the filing, since it builds the queue and then replays the saved progress
 * over it. The queries first ask HasOpenEntry: if it holds, the exception and the first open entry
 * decide, otherwise the record's own flags do. The file-order list, the name lookup and the queue
 * share the same records, so a flag or count changed through one is seen through the others.
 * Changes that can alter whose turn it is end in UpdateCanBuildNow.
 */
#include "game/level/PriorityCluster.h"

#include "core/SuperFastHash.h"
#include "game/profile/UserLevelInfo.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeRegistries.h"
#include "serialize/SerializeTags.h"

#include <vector>

namespace Sexy {

namespace {

constexpr int32_t kNewBuildingBlinks = 3;

// Must be the same hash that fills nameHash, because FindQueued compares hashes and not the names
// themselves.
uint32_t HashOf(const AvString& name)
{
    return SuperFastHash(name.data(), static_cast<int32_t>(name.size()));
}

UserLevelInfo* LevelInfo()
{
    return UserLevelInfo::Instance().get();
}

// Stores the count itself and not the change, so a restore can assign it back; call it after the
// count has changed.
void RecordSuspendCount(const BuildingInfo& entry)
{
    if (UserLevelInfo* info = LevelInfo()) info->levelCounters[entry.name] = entry.placedCount;
}

}  // namespace

// The cluster starts out not ready: repairs applied before the first restore are not written to
// the level info.
PriorityCluster::PriorityCluster(IPriorityClusterOwner* owner, int32_t key) : mOwner(owner), mKey(key) {}

void PriorityCluster::AddBuildingInfo(const BuildingInfoFields& fields)
{
    yasper::ptr<BuildingInfo> entry(new BuildingInfo());
    entry->name = fields.name;
    entry->nameHash = fields.nameHash;
    entry->max_variant = fields.max_variant;
    entry->is_buildable = fields.is_buildable;
    entry->can_build = fields.can_build;
    // InitState sees the fields set above it; those below are set afterwards so that it cannot
    // replace them.
    entry->InitState();
    entry->priority = fields.priority;
    if (fields.has_is_visible) entry->is_visible = fields.is_visible;
    entry->complete_event = fields.complete_event;
    entry->remove_on = fields.remove_on;
    entry->skip_suspend = fields.skip_suspend;
    AddBuildingInfo(entry);
}

// A name declared twice leaves both records in the file-order list, while the lookup answers with
// the later one. The queue is not touched here; Complete fills it.
void PriorityCluster::AddBuildingInfo(const yasper::ptr<BuildingInfo>& entry)
{
    mByName[entry->name] = entry;
    mEntries.Add(entry);
    if (entry->unlocked) UpdateCanBuildNow();
}

// The queue is rebuilt from empty, so a second call does not queue an entry twice. The restore has
// to come last because it takes repaired buildings out of the queue.
void PriorityCluster::Complete()
{
    mQueue.clear();
    for (const yasper::ptr<BuildingInfo>& entry : mEntries) Enqueue(entry);
    RestoreFromLevelInfo();
}

// Flags are only switched on here, so a right this cluster already grants is kept even where the
// other lacks it. A null cluster, one of another class and the cluster itself change nothing.
void PriorityCluster::InheritFrom(IPriorityCluster* other)
{
    const PriorityCluster* main = dynamic_cast<const PriorityCluster*>(other);
    if (!main || main == this) return;
    for (const yasper::ptr<BuildingInfo>& theirs : main->mEntries) {
        yasper::ptr<BuildingInfo> mine = GetInfo(theirs->name);
        if (!mine || !mine->is_buildable) continue;
        if (theirs->unlocked) mine->unlocked = true;
        if (theirs->can_build) mine->can_build = true;
        if (theirs->is_visible) mine->is_visible = true;
    }
}

// The new names are kept, so a building announced before is not announced again when the cluster
// is refilled.
void PriorityCluster::Clear()
{
    mEntries.clear();
    mByName.Clear();
    mQueue.clear();
    mCanBuildNow = false;
}

yasper::ptr<BuildingInfo> PriorityCluster::GetInfo(const AvString& name) const
{
    yasper::ptr<BuildingInfo> entry;
    mByName.TryGet(name, &entry);
    return entry;
}

bool PriorityCluster::HasInfo(const AvString& name) const
{
    return mByName.count(name) != 0;
}

AvString PriorityCluster::GetMaxVariant(const AvString& name)
{
    yasper::ptr<BuildingInfo> entry = GetInfo(name);
    return entry ? entry->max_variant : AvString();
}

const AvString& PriorityCluster::ExceptionName() const
{
    // The method returns a reference, so the case without an owner needs an empty name that
    // outlives the call.
    static const AvString kNone;
    return mOwner ? mOwner->GetExceptionName() : kNone;
}

yasper::ptr<BuildingInfo> PriorityCluster::ExceptionEntry(const AvString& name) const
{
    const AvString& exception = ExceptionName();
    if (exception.empty() || name != exception) return yasper::ptr<BuildingInfo>();
    return GetInfo(name);
}

// Without an owner the hash of an empty name is compared, which stands for having no exception.
bool PriorityCluster::IsForeignSkip(const BuildingInfo& entry) const
{
    const uint32_t exceptionHash = mOwner ? mOwner->GetExceptionHash() : HashOf(AvString());
    return entry.skip_suspend && entry.nameHash != exceptionHash;
}

// placedCount is the suspend count: an entry is open at exactly zero.
bool PriorityCluster::IsOpen(const BuildingInfo& entry) const
{
    return entry.placedCount == 0 && !IsForeignSkip(entry);
}

// With a queue of A suspended, B a foreign skip entry and C open, stopAtSkip false passes A and B
// and gives C, while true stops at B and gives null.
yasper::ptr<BuildingInfo> PriorityCluster::FirstOpenEntry(bool stopAtSkip) const
{
    for (const yasper::ptr<BuildingInfo>& entry : mQueue) {
        if (entry->placedCount != 0) continue;
        if (IsForeignSkip(*entry)) {
            if (stopAtSkip) break;
            continue;
        }
        return entry;
    }
    return yasper::ptr<BuildingInfo>();
}

// True exactly when FirstOpenEntry(false) finds an entry. The queries that use its result without
// a null test rely on this, so both must keep the same conditions.
bool PriorityCluster::HasOpenEntry() const
{
    for (const yasper::ptr<BuildingInfo>& entry : mQueue)
        if (IsOpen(*entry)) return true;
    return false;
}

// Wider than HasOpenEntry: a foreign skip entry counts here even though it is not open, so this
// can be true while nothing is open.
bool PriorityCluster::HasActiveEntries() const
{
    for (const yasper::ptr<BuildingInfo>& entry : mQueue)
        if (IsForeignSkip(*entry) || entry->placedCount == 0) return true;
    return false;
}

bool PriorityCluster::IsBuildable(const AvString& name)
{
    if (HasOpenEntry()) {
        // The exception goes by its own is_buildable flag, wherever it stands in the queue.
        if (yasper::ptr<BuildingInfo> exception = ExceptionEntry(name)) return exception->is_buildable;
        yasper::ptr<BuildingInfo> head = FirstOpenEntry(false);
        return !head->placed && head->name == name;
    }
    // With nothing open an undeclared name is refused here, whereas CanBuild and CanBuildPriority
    // let it through.
    yasper::ptr<BuildingInfo> entry = GetInfo(name);
    return entry && entry->unlocked;
}

bool PriorityCluster::CanBuild(const AvString& name)
{
    if (HasOpenEntry()) {
        if (yasper::ptr<BuildingInfo> exception = ExceptionEntry(name)) return exception->can_build;
        yasper::ptr<BuildingInfo> head = FirstOpenEntry(false);
        return head->name == name && head->can_build;
    }
    yasper::ptr<BuildingInfo> entry = GetInfo(name);
    // A name without a rule is not restricted.
    return entry ? entry->can_build : true;
}

bool PriorityCluster::CanBuildPriority(const AvString& name)
{
    // A closed shop refuses all but the exception, before the queue is looked at.
    if (mOwner && mOwner->IsShopDisabled() && name != ExceptionName()) return false;
    if (HasOpenEntry()) {
        yasper::ptr<BuildingInfo> exception = ExceptionEntry(name);
        // An exception that fails one of these conditions is not refused outright: it can still
        // pass below as the first open entry.
        if (exception && exception->is_buildable && exception->unlocked && exception->placedCount == 0 &&
            !exception->placed)
            return true;
        yasper::ptr<BuildingInfo> head = FirstOpenEntry(false);
        return head->name == name && !head->placed;
    }
    yasper::ptr<BuildingInfo> entry = GetInfo(name);
    return entry ? entry->is_buildable && entry->unlocked : true;
}

bool PriorityCluster::CanBeRepaired(const AvString& name)
{
    if (!HasInfo(name)) return true;
    if (HasOpenEntry()) {
        if (name == ExceptionName()) return true;
        // The walk stops at a foreign skip entry, so one standing ahead of the first open entry
        // holds back the repair of everything but the exception and undeclared names.
        yasper::ptr<BuildingInfo> first = FirstOpenEntry(true);
        return first && first->name == name;
    }
    // Nothing is open, so what can still block repairs is a foreign skip entry left in the queue.
    return !HasActiveEntries();
}

bool PriorityCluster::HasBuildableNow()
{
    if (HasOpenEntry()) {
        const AvString& exceptionName = ExceptionName();
        yasper::ptr<BuildingInfo> exception =
            exceptionName.empty() ? yasper::ptr<BuildingInfo>() : GetInfo(exceptionName);
        // An unlocked exception counts even when the first open entry is already placed.
        if (exception && exception->is_buildable && exception->unlocked) return true;
        return !FirstOpenEntry(false)->placed;
    }
    for (const yasper::ptr<BuildingInfo>& entry : mEntries)
        if (entry->is_buildable && entry->unlocked) return true;
    return false;
}

bool PriorityCluster::HasAffordable()
{
    for (const yasper::ptr<BuildingInfo>& entry : mEntries)
        if (entry->is_buildable && entry->unlocked && mOwner && mOwner->IsAffordable(entry->name)) return true;
    return false;
}

void PriorityCluster::BuildDialogList(AvArray<yasper::ptr<DlgBuildingInfo>>& out)
{
    if (!mOwner) return;
    for (const yasper::ptr<BuildingInfo>& entry : mEntries) {
        if (!entry->is_buildable) continue;
        yasper::ptr<DlgBuildingInfo> item = mOwner->MakeDlgBuildingInfo(entry->name);
        if (!item) continue;
        // The dialog gets the answer of IsBuildable and not the record's own can_build, so the
        // list follows the queue's current turn.
        item->can_build = IsBuildable(entry->name);
        item->is_visible = entry->is_visible;
        item->is_new = IsNewName(entry->name);
        out.Add(item);
    }
}

// Entries without a positive priority, such as the default -1, stay out of the queue. Passing
// equal priorities keeps file order: with 1 and 2 queued, another 1 lands between them and another
// 2 at the end.
void PriorityCluster::Enqueue(const yasper::ptr<BuildingInfo>& entry)
{
    if (entry->priority <= 0) return;
    auto place = mQueue.begin();
    while (place != mQueue.end() && (*place)->priority <= entry->priority) ++place;
    mQueue.insert(place, entry);
}

int32_t PriorityCluster::FindQueued(const AvString& name) const
{
    const uint32_t hash = HashOf(name);
    for (size_t i = 0; i < mQueue.size(); ++i)
        if (mQueue[i]->nameHash == hash) return static_cast<int32_t>(i);
    return -1;
}

// Takes out the first match; the record itself stays in the list and the lookup, so its flags go
// on answering queries.
void PriorityCluster::RemoveFromQueue(const AvString& name)
{
    const int32_t index = FindQueued(name);
    if (index >= 0) mQueue.erase(mQueue.begin() + index);
}

// A name is announced once until ForgetNewName drops it. It is noted even when undeclared or not
// buildable, but then the button does not blink.
void PriorityCluster::AnnounceNew(const AvString& name)
{
    if (mNewNames.count(name)) return;
    mNewNames[name] = true;
    yasper::ptr<BuildingInfo> entry = GetInfo(name);
    if (entry && entry->is_buildable && mOwner) mOwner->BlinkBuildButton(kNewBuildingBlinks);
}

void PriorityCluster::RevealEntry(const AvString& name)
{
    yasper::ptr<BuildingInfo> entry = GetInfo(name);
    if (!entry) return;
    // Tested before the flag is set, so only the change from hidden to visible announces the name.
    if (!entry->is_visible) AnnounceNew(name);
    entry->is_visible = true;
}

void PriorityCluster::ForgetNewName(const AvString& name)
{
    mNewNames.erase(name);
}

bool PriorityCluster::ApplyRepaired(const AvString& name, const AvString& variant)
{
    // Written even for a name this cluster does not declare, but not while a restore is replaying
    // these same records.
    if (mReady)
        if (UserLevelInfo* info = LevelInfo()) info->buildingRecords[name] = variant;
    yasper::ptr<BuildingInfo> entry = GetInfo(name);
    if (!entry || !entry->is_buildable) return false;
    // Removed before UpdateCanBuildNow runs, so that the next entry in the queue is already the
    // one it judges.
    RemoveFromQueue(name);
    // A lower level takes the building out of the queue and reveals it; reaching the highest level
    // is what unlocks it.
    if (variant == entry->max_variant) {
        entry->can_build = true;
        entry->unlocked = true;
    }
    RevealEntry(name);
    UpdateCanBuildNow();
    return true;
}

// Works on queued entries; a name outside the queue is ignored.
void PriorityCluster::SuspendEntry(const AvString& name)
{
    const int32_t index = FindQueued(name);
    if (index < 0) return;
    yasper::ptr<BuildingInfo> entry = mQueue[static_cast<size_t>(index)];
    const AvString event = entry->complete_event;
    if (!event.empty()) {
        if (UserLevelInfo* info = LevelInfo()) info->AddSuspendedName(event);
        if (mOwner) mOwner->SuspendByEvent(event);
        // An entry waiting on its own event is counted by the owner's walk through
        // SuspendQueuedByEvent. Counting it here too would turn one suspension into 2.
        if (entry->remove_on == event) return;
    }
    ++entry->placedCount;
    if (mOwner) mOwner->RequestRefresh();
    RecordSuspendCount(*entry);
}

void PriorityCluster::UnsuspendEntry(const AvString& name)
{
    const int32_t index = FindQueued(name);
    if (index < 0) return;
    yasper::ptr<BuildingInfo> entry = mQueue[static_cast<size_t>(index)];
    const AvString event = entry->complete_event;
    if (!event.empty()) {
        if (UserLevelInfo* info = LevelInfo()) info->RemoveSuspendedName(event);
        if (mOwner) mOwner->UnsuspendByEvent(event);
        // The mirror of SuspendEntry: the owner's walk lowers the count of such an entry.
        if (entry->remove_on == event) return;
    }
    // At zero there is nothing to undo, and the level info is left as it is.
    if (entry->placedCount > 0) {
        --entry->placedCount;
        RecordSuspendCount(*entry);
    }
}

void PriorityCluster::SuspendQueuedByEvent(const AvString& event)
{
    for (const yasper::ptr<BuildingInfo>& entry : mQueue) {
        // The test for empty keeps an empty event from matching every entry that has no remove_on.
        if (entry->remove_on.empty() || entry->remove_on != event) continue;
        ++entry->placedCount;
        RecordSuspendCount(*entry);
    }
}

void PriorityCluster::UnsuspendQueuedByEvent(const AvString& event)
{
    for (const yasper::ptr<BuildingInfo>& entry : mQueue) {
        if (entry->remove_on.empty() || entry->remove_on != event) continue;
        // Each call undoes one earlier suspension by the same event, so the two walks have to be
        // paired.
        --entry->placedCount;
        RecordSuspendCount(*entry);
    }
}

// Refreshes the placed flags of the queued entries; mCanBuildNow keeps its value until
// UpdateCanBuildNow runs.
void PriorityCluster::CheckAccessible()
{
    // The walk goes over a copy, so a change to the queue during the owner's call cannot
    // invalidate it.
    const AvArray<yasper::ptr<BuildingInfo>> queue = mQueue;
    for (const yasper::ptr<BuildingInfo>& entry : queue)
        entry->placed = mOwner ? mOwner->HasAccessibleBuilding(mKey, entry->name) : false;
}

void PriorityCluster::UnlockAll()
{
    // With the queue empty nothing is open, and from here on each record's own flags decide.
    mQueue.clear();
    for (const yasper::ptr<BuildingInfo>& entry : mEntries) {
        if (!entry->is_buildable) continue;
        entry->unlocked = true;
        entry->can_build = true;
        RevealEntry(entry->name);
    }
    UpdateCanBuildNow();
}

void PriorityCluster::RestoreFromLevelInfo()
{
    // Not ready means ApplyRepaired does not write back the records it is being fed.
    mReady = false;
    if (UserLevelInfo* info = LevelInfo()) {
        // Copies: the owner's walks write into the level info while these run.
        const AvDictionary<AvString, AvString> repaired = info->buildingRecords;
        for (const auto& record : repaired) ApplyRepaired(record.first, record.second);
        const AvArray<AvString> events = info->suspendedNames;
        if (mOwner)
            for (const AvString& event : events) mOwner->SuspendByEvent(event);
        // Copied after the events have run, so it includes the counts their walks have just
        // recorded as well as those of entries suspended directly.
        const AvDictionary<AvString, int> counts = info->levelCounters;
        for (const auto& count : counts)
            if (yasper::ptr<BuildingInfo> entry = GetInfo(count.first)) entry->placedCount = count.second;
    }
    mReady = true;
}

void PriorityCluster::UpdateCanBuildNow()
{
    if (HasOpenEntry()) {
        const AvString& exceptionName = ExceptionName();
        if (!exceptionName.empty()) {
            yasper::ptr<BuildingInfo> exception = GetInfo(exceptionName);
            if (exception && exception->unlocked) {
                mCanBuildNow = true;
                return;
            }
        }
        yasper::ptr<BuildingInfo> head = FirstOpenEntry(false);
        // The building whose turn it is already stands on the map, so there is nothing to build
        // until it leaves the queue or is suspended.
        if (head->placed) {
            mCanBuildNow = false;
            return;
        }
        mCanBuildNow = true;
        // An unlocked entry that was still hidden is shown and announced when its turn comes.
        if (head->unlocked && !head->is_visible) {
            AnnounceNew(head->name);
            head->is_visible = true;
        }
        return;
    }
    // With nothing open the flag is only ever raised here: one unlocked entry is enough, and a
    // true value is kept.
    if (mCanBuildNow) return;
    for (const yasper::ptr<BuildingInfo>& entry : mEntries) {
        if (entry->unlocked) {
            mCanBuildNow = true;
            return;
        }
    }
}

// Reading and writing share this sequence, so its order is the saved format: moving a line would
// make earlier saves unreadable.
void PriorityCluster::Serialize(SerializeContainer* container)
{
    container->SerializeBool(&mCanBuildNow);
    container->SerializeBool(&mReady);
    container->SerializeInt(&mKey);
    SerializeArrayOfSharedPtr(*container, mEntries);
    SerializeDict(*container, mByName);
    SerializeArrayOfSharedPtr(*container, mQueue);
    SerializeDict(*container, mNewNames);

    // The owner is a plain-pointer record of the manager, which the saved game holds elsewhere.
    if (container->IsWriting()) {
        SerializeDetail::WritePointerRecord(container, kSerializeTagRawPtr, dynamic_cast<ISerializeItem*>(mOwner));
    } else if (container->IsReading()) {
        const int id = SerializeDetail::ReadPointerRecord(container, kSerializeTagRawPtr, "NOT SPTR 2");
        // Cleared first, so both early returns leave the cluster without an owner and not with a
        // stale pointer.
        mOwner = nullptr;
        if (id == 0) return;
        ISerializeItem* item = nullptr;
        if (!GetSerializeItemRawRegistry().TryGet(id, &item)) return;  // the manager sets itself after reading
        mOwner = dynamic_cast<IPriorityClusterOwner*>(item);
        if (!mOwner) ThrowSerializeError("Serialized object %d is not of the class the stream refers to it as", id);
    }
}

}  // namespace Sexy

#pragma once
// The level reader's test world: a board with a map, an item cluster and a build-priority cluster per
// location, made on first use, that records the items handed to it (and can run a step after each); the
// player's game-mode folder; and a game-mode folder of the test's own below res/xml.

#include "MapFixtures.h"
#include "StubProgress.h"
#include "engine/TestFiles.h"
#include "game/map/IPriorityCluster.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace worldtest {

// The rules filed, and the cluster's other calls as text ("Complete", "InheritFrom 0").
class FakeCluster : public Sexy::IPriorityCluster {
public:
    explicit FakeCluster(std::map<int32_t, std::unique_ptr<FakeCluster>>* all) : mAll(all) {}
    void AddBuildingInfo(const BuildingInfoFields& fields) override
    {
        rules.push_back(fields);
        calls.push_back("Add " + fields.name);
    }
    void Complete() override { calls.push_back("Complete"); }
    void InheritFrom(Sexy::IPriorityCluster* other) override
    {
        for (const auto& entry : *mAll)
            if (entry.second.get() == other) calls.push_back("InheritFrom " + std::to_string(entry.first));
    }
    bool CanBeRepaired(const Sexy::AvString&) override { return true; }
    Sexy::AvString GetMaxVariant(const Sexy::AvString&) override { return Sexy::AvString(); }
    bool CanBuild(const Sexy::AvString&) override { return true; }
    std::vector<BuildingInfoFields> rules;
    std::vector<std::string> calls;

private:
    std::map<int32_t, std::unique_ptr<FakeCluster>>* mAll;
};

// A board with a map, an item cluster and a priority cluster per location, made on first use.
class ReaderBoard : public FakeBoard {
public:
    void CreateUnit(const yasper::ptr<Sexy::Unit>& unit) override
    {
        FakeBoard::CreateUnit(unit);
        if (afterCreate) afterCreate();
    }
    void CreateBuilding(const yasper::ptr<Sexy::CoreItem>& item, bool placeOnMap) override
    {
        FakeBoard::CreateBuilding(item, placeOnMap);
        if (afterCreate) afterCreate();
    }
    yasper::ptr<Sexy::PassMap> GetPassMap(int32_t index) override
    {
        yasper::ptr<Sexy::PassMap>& slot = maps[index < 0 ? current : index];
        if (!slot.IsValid()) slot = yasper::ptr<Sexy::PassMap>(new Sexy::PassMap(this));
        return slot;
    }
    yasper::ptr<Sexy::MapCluster> GetCluster(int32_t index) override
    {
        yasper::ptr<Sexy::MapCluster>& slot = clusters[index < 0 ? current : index];
        if (!slot.IsValid()) slot = yasper::ptr<Sexy::MapCluster>(new Sexy::MapCluster(false));
        return slot;
    }
    int32_t GetCurrentLocation() const override { return current; }
    void SetCurrentLocation(int32_t index) override
    {
        current = index;
        GetPassMap(index);
        GetCluster(index);
        FakeBoard::SetCurrentLocation(index);
    }
    Sexy::IPriorityCluster* GetPriorityCluster(int32_t index) override { return Priority(index); }
    FakeCluster* Priority(int32_t index)
    {
        std::unique_ptr<FakeCluster>& slot = priorities[index];
        if (!slot) slot.reset(new FakeCluster(&priorities));
        return slot.get();
    }

    int32_t current = 0;
    std::map<int32_t, yasper::ptr<Sexy::PassMap>> maps;
    std::map<int32_t, yasper::ptr<Sexy::MapCluster>> clusters;
    std::map<int32_t, std::unique_ptr<FakeCluster>> priorities;
    // Runs after each item handed over.
    std::function<void()> afterCreate;
};

// The profile's game-mode folder.
class FolderProfile : public StubProgress {
public:
    explicit FolderProfile(const std::string& name) : folder(name) {}
    Sexy::AvString GetGameModeFolder() override { return folder; }
    Sexy::AvString folder;
};

// A game-mode folder of this process below res/xml, with an empty map file "map.xml".
class LevelFolder {
public:
    LevelFolder() : mFolder("res/xml/levels"), profile(mFolder.path().substr(8))
    {
        mFolder.write("map.xml", "<root/>");
    }
    void write(const std::string& name, const std::string& text) const { mFolder.write(name, text); }
    Sexy::AvString MapPath() const { return mFolder / "map.xml"; }
    std::string Path(const std::string& name) const { return mFolder / name; }

private:
    enginetest::ScratchFolder mFolder;

public:
    FolderProfile profile;
};

}  // namespace worldtest

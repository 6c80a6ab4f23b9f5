#pragma once
// Shared pieces of the profile tests: whole saved games through the serializer, a recording progress
// host standing in for the level board and the game application, and the global events a test drains.

#include "game/profile/IProgressHost.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/services/EventsManager.h"
#include "script/services/IMsgListener.h"
#include "script/services/NMsgSystem.h"
#include "serialize/SavedGameRoundTrip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace profiletest {

using savedgametest::SaveGame;
// Reads the roots, then empties the load registries as the end of a load does.
constexpr auto LoadGame = savedgametest::LoadGameAndClear;

// The third block (the main stream) of an assembled saved game.
inline std::vector<unsigned char> MainStream(const Sexy::AvArray<unsigned char>& bytes)
{
    size_t at = 0;
    for (int block = 0; block < 2; ++block) {
        const uint32_t length = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                                uint32_t(bytes[at + 3]) << 24;
        at += 4 + length;
    }
    return std::vector<unsigned char>(bytes.begin() + long(at) + 4, bytes.end());
}

// Records what the progress code asks of the board and the game; "board:" and "global:" lines share
// one log so that tests can check their order.
class FakeHost : public Sexy::IProgressHost, public Sexy::IMsgListener {
public:
    FakeHost()
    {
        Sexy::IProgressHost::Set(this);
        new Sexy::EventsManager();
        manager = Sexy::EventsManager::Instance();
        queue.AddListener(this);
        manager->AddMsgSystem(&queue);
    }
    ~FakeHost() override
    {
        manager->RemoveMsgSystem(&queue);
        manager = yasper::ptr<Sexy::EventsManager>();
        Sexy::EventsManager::Release();
        Sexy::IProgressHost::Set(nullptr);
    }

    bool HasLevelBoard() const override { return board; }
    void SendLevelEvent(const Sexy::AvString& name) override { log.push_back("board:" + name); }
    void ApplyRedGemBonus() override { log.push_back("bonus"); }
    void TimeIsUp() override { log.push_back("time_up"); }
    int GetBoardEpisode() const override { return episode; }
    int GetBoardLevel() const override { return level; }
    bool IsLevelGameRegistered() const override { return registered; }
    bool IsLevelGameRunning() const override { return registered && running; }
    Sexy::AvString GetUserInfo(const Sexy::AvString& key) const override
    {
        return key == "game_mode" ? gameMode : Sexy::AvString();
    }

    void OnMsg(const Sexy::AvString& name, const Sexy::AvString& param1, const Sexy::AvString& param2,
               const Sexy::NMsgSystem::Params& params) override
    {
        std::string line = name == "global_event" ? "global:" + param1 : "msg:" + name + ":" + param1;
        if (!param2.empty()) line += "," + param2;
        auto second = params.find("param2");
        if (second != params.end() && !second->second.empty()) line += " param2=" + second->second;
        auto slot = params.find("slot");
        if (slot != params.end()) line += " slot=" + slot->second;
        log.push_back(line);
    }

    // Delivers the pending global events, then hands back the log and empties it.
    std::vector<std::string> Drain()
    {
        manager->Update(0);
        queue.Update(0);
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    bool board = true;
    bool running = true;
    bool registered = true;
    int episode = 2;
    int level = 3;
    Sexy::AvString gameMode = "normal";
    std::vector<std::string> log;
    yasper::ptr<Sexy::EventsManager> manager;
    Sexy::NMsgSystem queue;
};

// The recording host over the player's level info and stock, made fresh for every test and released
// after it.
class PlayerStatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info = Sexy::UserLevelInfo::Create();
        stat = Sexy::UserStat::Create();
        host.Drain();
    }
    void TearDown() override
    {
        stat = yasper::ptr<Sexy::UserStat>();
        info = yasper::ptr<Sexy::UserLevelInfo>();
        Sexy::UserStat::ReleaseInstance();
        Sexy::UserLevelInfo::ReleaseInstance();
    }

    FakeHost host;
    yasper::ptr<Sexy::UserLevelInfo> info;
    yasper::ptr<Sexy::UserStat> stat;
};

}  // namespace profiletest

/*
 * Keeps the player's stock, level clock, letters and gem records, and sends events when the stock
 * changes. A reservation lowers the stock at once and keeps the earlier amounts in a backup; later
 * additions and subtractions go to both, so undoing gives back only the price. StartLevelTime sets
 * up the clock and UpdateTime moves it one step per call, first filling it and then counting down.
 * When time ends, chosen stock amounts are copied into the current UserLevelInfo. Gems gather in a
 * current record, which is either applied to the stored list or dropped.
 */
#include "game/profile/UserStat.h"

#include "engine/EngineLog.h"
#include "game/profile/IProgressHost.h"
#include "game/profile/ProgressEvents.h"
#include "game/profile/UserLevelInfo.h"
#include "script/lib/NPlayer.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializePointers.h"

#include <cstdint>
#include <cstdio>

namespace Sexy {

namespace {

const char* const kGems[] = {"gem_red", "gem_green", "gem_blue"};

// Each pair is a stock name and the level value that receives its amount in SaveExpertResources.
// The first target, "expert_food", also marks that the snapshot exists, so it must stay in the
// table.
const char* const kExpertPairs[][2] = {
    {"food", "expert_food"},      {"boards", "expert_boards"},    {"bricks", "expert_bricks"},
    {"coins", "expert_coins"},    {"gold", "expert_gold"},        {"_wood", "expert_wood"},
    {"_stones", "expert_stones"}, {"_granite", "expert_granite"}, {"_flour", "expert_flour"},
    {"_bread", "expert_bread"},   {"_ore", "expert_ore"},         {"_berries", "expert_berries"},
    {"_fish", "expert_fish"},     {"_fish_sm", "expert_fish_sm"},
};

// Episode and level of each record the constructor creates. ReplaceLevelStat only swaps existing
// entries, so a pair absent from the list gets no record there.
const int kLevelStatNumbers[][2] = {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5},
                                    {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}};

bool IsGem(const std::string& name)
{
    for (const char* gem : kGems)
        if (name == gem) return true;
    return false;
}

int StatWrapAdd(int a, int b)
{
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Negation that wraps: -2147483648 stays as it is, where a plain minus would be signed overflow.
int WrapNeg(int a)
{
    return static_cast<int>(0u - static_cast<uint32_t>(a));
}

// Sets the amounts to 0 but keeps the names in the map.
void ZeroAmounts(NRes& res)
{
    for (auto& entry : res.amounts) entry.second = 0;
}

// The stock's amount of the name moved by delta; the name is inserted when absent.
void AddToAmount(NRes& res, const std::string& name, int delta)
{
    res.SetValue(name, StatWrapAdd(res.GetValue(name), delta));
}

}  // namespace

UserStat::UserStat()
{
    Instance() = this;
    stock = yasper::ptr<NRes>(new NRes());
    inventory = yasper::ptr<Inventory>(new Inventory());
    for (const auto& numbers : kLevelStatNumbers)
        levelStats.Add(yasper::ptr<LevelStat>(new LevelStat(numbers[0], numbers[1])));
    ResetLettersUnread();
    IProgressHost* host = IProgressHost::Get();
    // Without a host the mode counts as not relaxed.
    relaxMode = host && host->GetUserInfo("game_mode") == "relax";
}

UserStat::~UserStat() = default;

yasper::ptr<UserStat> UserStat::Create()
{
    new UserStat();
    return Instance();
}

yasper::ptr<UserStat>& UserStat::Instance()
{
    static yasper::ptr<UserStat> instance;
    return instance;
}

void UserStat::ReleaseInstance()
{
    // Drops only this pointer's reference; the object lives on while another counted pointer holds
    // it.
    Instance() = yasper::ptr<UserStat>();
}

void UserStat::ResetForLevel()
{
    timeLeft = 0;
    timeElapsed = 0;
    levelTime = 0;
    timeRefilling = false;
    timeOver = false;
    timeStopped = false;
    timeRanOut = false;
    // The reservation is dropped without giving its price back, since the stock is zeroed just
    // below.
    reserved = yasper::ptr<NRes>();
    reserveBackup = yasper::ptr<NRes>();
    ZeroAmounts(*stock);
    inventory->Clear();
    letters.Clear();
    unreadLetters = 0;
}

// Takes the price out of the stock without checking that it is covered. With 100 in stock and a
// price of 30, the backup holds 100 and the stock 70; UndoReserve returns to 100, ApplyReserve
// leaves 70. A name absent from the stock is inserted with the negative price.
void UserStat::Reserve(const yasper::ptr<NRes>& cost)
{
    // One price is set aside at a time (build mode places one building): a second replaces the first,
    // whose amounts come back first, or they would be lost with the first backup.
    if (reserved.IsValid()) stock->AssignAmounts(*reserveBackup);
    // A clone, so later changes to the caller's set do not alter the reservation.
    reserved = cost->Clone();
    // Must be taken before the loop lowers the stock, or undoing would restore the reduced
    // amounts.
    reserveBackup = stock->Clone();
    for (const auto& entry : cost->amounts) {
        auto found = stock->amounts.find(entry.first);
        if (found == stock->amounts.end())
            stock->amounts[entry.first] = WrapNeg(entry.second);
        else
            found->second = StatWrapAdd(found->second, WrapNeg(entry.second));
    }
    NotifyResourcesChanged();
}

yasper::ptr<NRes> UserStat::GetResWithoutReserve() const
{
    // Hands out the live object, not a copy; GetCurrentRes is the one that clones.
    return reserveBackup.IsValid() ? reserveBackup : stock;
}

void UserStat::UndoReserve()
{
    if (!reserved.IsValid()) {
        EngineLog("UserStat::UndoReserve Resource was not reserved");
    } else {
        stock->AssignAmounts(*reserveBackup);
        reserved = yasper::ptr<NRes>();
        reserveBackup = yasper::ptr<NRes>();
    }
    NotifyResourcesChanged();
}

void UserStat::ApplyReserve()
{
    if (!reserved.IsValid()) {
        EngineLog("UserStat::ApplyReserve Resource was not reserved");
        return;
    }
    // The price already left the stock in Reserve, so forgetting the backup is all that makes it
    // final, and no change is announced.
    reserved = yasper::ptr<NRes>();
    reserveBackup = yasper::ptr<NRes>();
}

void UserStat::AddRes(const yasper::ptr<NRes>& amounts)
{
    // One positive gem amount is enough; the break keeps it to a single gem event per call.
    for (const char* gem : kGems) {
        if (amounts->GetValue(gem) > 0) {
            NotifyGemsChanged();
            break;
        }
    }
    *stock += *amounts;
    stock->FixFood();
    // The backup gets the same gain, or an undo would lose it: with stock 70 and backup 100,
    // adding 5 gives 75 and 105, and undoing then leaves 105.
    if (reserveBackup.IsValid()) {
        *reserveBackup += *amounts;
        reserveBackup->FixFood();
    }
    NotifyResourcesChanged();
}

void UserStat::SubRes(const yasper::ptr<NRes>& amounts)
{
    *stock -= *amounts;
    if (reserveBackup.IsValid()) *reserveBackup -= *amounts;
    NotifyResourcesChanged();
}

void UserStat::AddResValue(const std::string& name, int delta)
{
    // Unlike AddRes, this looks only at the name, so a negative or zero delta for a gem also sends
    // the event.
    if (IsGem(name)) NotifyGemsChanged();
    AddToAmount(*stock, name, delta);
    stock->FixFood();
    if (reserveBackup.IsValid()) {
        AddToAmount(*reserveBackup, name, delta);
        reserveBackup->FixFood();
    }
    NotifyResourcesChanged();
}

void UserStat::SubResValue(const std::string& name, int amount)
{
    AddToAmount(*stock, name, WrapNeg(amount));
    if (reserveBackup.IsValid()) AddToAmount(*reserveBackup, name, WrapNeg(amount));
    NotifyResourcesChanged();
}

int UserStat::GetResValue(const std::string& name) const
{
    return stock->GetValue(name);
}

yasper::ptr<NRes> UserStat::GetCurrentRes() const
{
    return stock->Clone();
}

void UserStat::FixFood(const yasper::ptr<NRes>& res)
{
    res->FixFood();
}

void UserStat::NotifyResourcesChanged()
{
    SendLevelEvent("resources_changed");
    PostGlobalEvent("resources_changed");
    // Both events go out even without a host or board; only the bonus depends on them.
    IProgressHost* host = IProgressHost::Get();
    if (host && host->HasLevelBoard()) host->ApplyRedGemBonus();
}

void UserStat::NotifyGemsChanged()
{
    SendLevelEvent("gems_changed");
}

bool UserStat::IsUntimedLevel() const
{
    if (relaxMode) return true;
    IProgressHost* host = IProgressHost::Get();
    // Episode 0 is accepted as well as 1, as long as the level number is 1.
    return host && host->HasLevelBoard() && host->GetBoardEpisode() <= 1 && host->GetBoardLevel() == 1;
}

void UserStat::StartLevelTime(int ms)
{
    timeElapsed = 0;
    timeLeft = 0;
    // The requested length is kept even for an untimed level, where levelTime becomes 0;
    // UpdateTime compares the elapsed time with it there.
    normTime = ms;
    levelTime = IsUntimedLevel() ? 0 : ms;
    timeRefilling = true;
}

// Advances the clock by one step of kStepMs while the level game runs. Elapsed time keeps growing
// during BONUS_TIME, which holds back only the countdown, while timeStopped halts both.
void UserStat::UpdateTime()
{
    IProgressHost* host = IProgressHost::Get();
    if (!host || !host->IsLevelGameRunning()) return;
    if (timeRefilling) {
        // Fills the clock by a hundredth per call, cut to whole milliseconds: 120000 rises by 1200
        // and is full after 100 calls. An untimed level has levelTime 0 and finishes on the first
        // call.
        timeLeft = StatWrapAdd(timeLeft, static_cast<int>(levelTime / 100.0));
        if (timeLeft >= levelTime) {
            timeLeft = levelTime;
            timeRefilling = false;
        }
        return;
    }
    if (!timeStopped) timeElapsed = StatWrapAdd(timeElapsed, kStepMs);
    // An untimed level ends quietly: timeOver is set and the snapshot taken, but the host is not
    // told and timeRanOut stays unset.
    if (IsUntimedLevel()) {
        if (!timeOver && timeElapsed >= normTime) {
            timeOver = true;
            SaveExpertResources();
        }
        return;
    }
    const yasper::ptr<UserLevelInfo>& info = UserLevelInfo::Instance();
    const int bonusTime = info.IsValid() ? info->GetLevelValue("BONUS_TIME") : 0;
    if (timeStopped || timeOver || bonusTime > 0) return;
    timeLeft -= kStepMs;
    // Reaching exactly 0 is not yet the end: with 10 left, one step gives 0 and the next ends the
    // level. timeOver then blocks further steps, so this runs once.
    if (timeLeft < 0) {
        timeOver = true;
        if (host->HasLevelBoard()) host->TimeIsUp();
        EngineLog("__TIME IS UP!__");
        SaveExpertResources();
        timeRanOut = true;
    }
}

float UserStat::GetTimeLeftRatio() const
{
    // Untimed levels have levelTime 0, so this test must come before the division.
    if (levelTime == 0) return 0.0f;
    if (timeRefilling) return 1.0f;
    return static_cast<float>(timeLeft) / static_cast<float>(levelTime);
}

float UserStat::GetTimeElapsedRatio() const
{
    if (levelTime == 0) return 0.0f;
    if (timeRefilling) return 1.0f;
    // Worked out from timeLeft rather than timeElapsed, so bonus time does not move it. With 30000
    // of 120000 left it gives 0.75.
    return static_cast<float>(levelTime - timeLeft) / static_cast<float>(levelTime);
}

void UserStat::SaveExpertResources()
{
    const yasper::ptr<UserLevelInfo>& info = UserLevelInfo::Instance();
    if (!info.IsValid()) {
        EngineLog("UserStat::SaveExpertResources no level info");
        return;
    }
    // The first snapshot wins: once it is stored, further calls change nothing until the level
    // values are cleared.
    if (info->HasLevelValue("expert_food")) return;
    for (const auto& pair : kExpertPairs) info->SetLevelValue(pair[1], stock->GetValue(pair[0]));
}

void UserStat::AppendLetter(const yasper::ptr<LetterItem>& letter)
{
    // Letters are added at the end, so index 0 is the oldest; removing it keeps the list at no
    // more than kMaxLetters.
    if (letters.Count() >= kMaxLetters) {
        letters.EraseAt(0);
        --unreadLetters;
    }
    letters.Add(letter);
    NPlayer::Instance()->PlaySound("SND_MESSAGE_IN", false, 0);
    ++unreadLetters;
}

void UserStat::ResetLettersUnread()
{
    unreadLetters = 0;
    for (yasper::ptr<LetterItem>& letter : letters) letter->unread = false;
}

// Starts a fresh record; one still in progress is replaced without being applied.
void UserStat::BeginLevelStat(int episode, int level)
{
    currentLevelStat = yasper::ptr<LevelStat>(new LevelStat(episode, level));
}

void UserStat::AppendGem(const AvString& gem)
{
    // Gems count only between BeginLevelStat and ApplyLevelStat or DropLevelStat; outside that
    // span there is neither record nor event.
    if (!currentLevelStat.IsValid()) return;
    currentLevelStat->gems.Add(gem);
    SendLevelEvent("gems_changed");
}

void UserStat::ApplyLevelStat()
{
    if (!currentLevelStat.IsValid()) return;
    // A counted reference of its own keeps the record alive while it moves into the list and the
    // current pointer is cleared.
    const yasper::ptr<LevelStat> record = currentLevelStat;
    ReplaceLevelStat(record->episode, record->level, record);
    currentLevelStat = yasper::ptr<LevelStat>();
}

void UserStat::DropLevelStat()
{
    currentLevelStat = yasper::ptr<LevelStat>();
}

void UserStat::ReplaceLevelStat(int episode, int level, const yasper::ptr<LevelStat>& record)
{
    for (yasper::ptr<LevelStat>& entry : levelStats) {
        if (entry->episode == episode && entry->level == level) {
            entry = record;
            return;
        }
    }
}

// Appends to out without clearing it. While a level is being played, its current record stands in
// for the stored one, so gems from an earlier play of that level are not counted as well.
void UserStat::GetAllGems(AvArray<AvString>& out) const
{
    for (const yasper::ptr<LevelStat>& entry : levelStats) {
        const yasper::ptr<LevelStat>& record = currentLevelStat.IsValid() &&
                                                       currentLevelStat->episode == entry->episode &&
                                                       currentLevelStat->level == entry->level
                                                   ? currentLevelStat
                                                   : entry;
        for (const AvString& gem : record->gems) out.Add(gem);
    }
}

std::u16string UserStat::GetDebugText() const
{
    std::u16string text;
    for (const AvString& name : NRes::AllNames()) {
        char line[96];
        std::snprintf(line, sizeof line, "%s: %d\n", name.c_str(), stock->GetValue(name));
        // Widens byte by byte; going through unsigned char keeps bytes from 0x80 up from being
        // sign-extended, so 0xE9 becomes 0x00E9 and not 0xFFE9.
        for (const char* c = line; *c; ++c) text += static_cast<char16_t>(static_cast<unsigned char>(*c));
    }
    return text;
}

// The same calls read and write, so their order is the saved layout. The reservation is stored
// along with the stock, which lets it still be undone after loading.
void UserStat::Serialize(SerializeContainer* container)
{
    SerializeSharedPtr(container, &reserved);
    SerializeSharedPtr(container, &reserveBackup);
    container->SerializeBool(&timeRefilling);
    container->SerializeInt(&timeLeft);
    container->SerializeInt(&timeElapsed);
    container->SerializeInt(&levelTime);
    container->SerializeInt(&normTime);
    container->SerializeBool(&timeOver);
    container->SerializeBool(&timeStopped);
    container->SerializeBool(&timeRanOut);
    container->SerializeInt(&needGold);
    container->SerializeBool(&relaxMode);
    container->SerializeInt(&unreadLetters);
    SerializeSharedPtr(container, &stock);
    SerializeSharedPtr(container, &currentLevelStat);
    SerializeSharedPtr(container, &inventory);
    if (container->IsReading()) letters.Clear();
    SerializeArrayOfSharedPtr(*container, letters);
    // Removes the records made by the constructor before the saved ones are read.
    if (container->IsReading()) levelStats.Clear();
    SerializeArrayOfSharedPtr(*container, levelStats);
}

}  // namespace Sexy

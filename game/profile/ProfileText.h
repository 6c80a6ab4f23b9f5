#pragma once
// A player's statistics text ("key=value" lines, as the profile script writes them) checked before the
// script reads it. The scripts convert every value but the game mode with the script machine's number
// conversion, which raises on a text of more than 31 characters and takes any other text as it stands
// ("-5", "2147483647", "nan" as 0). So every value is checked against what the game writes, and a value
// the game cannot take is damage, mended here:
// - a count is a decimal number from 0 to kMaxCount; one outside that range is brought into it (an
//   infinite one to its end), one that reads as no number is 0;
// - a flag ("done_", "story_", "ending_" of a level, "tutorial_seen", "saved_below") is 0 or 1, and the
//   game only ever writes 1: a damaged flag is kept set unless it reads as 0, so a win the file still
//   shows is never dropped;
// - the game mode is one of the modes' names; another is dropped (the player's mode is then "normal");
// - a zero byte ends its line (what comes before it on the line is checked as above); the lines after it
//   are read as usual.
// A line without '=' is left as it stands (the script passes over it).
//
// A profile written before the per-colour gem records holds only a level's total ("gems_1_1"): its colours
// are carried over (green for the win, one blue, the rest red, as the level gave them then), so the gems of
// that level come with the foreman into the next. That is no damage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Sexy {

class ProfileText {
public:
    // The largest count a value may hold.
    static constexpr int32_t kMaxCount = 999;

    // Reads the whole file's bytes (zero bytes included).
    ProfileText(const char* data, size_t length);

    // The text the script reads: the lines as they were, the damaged values mended, the carried gem records
    // added at the end.
    const std::string& Text() const { return mText; }
    // One line per damaged value, for the log: the key and what its value is read as.
    const std::vector<std::string>& Damage() const { return mDamage; }
    bool IsDamaged() const { return !mDamage.empty(); }
    // The levels whose gem totals were carried over into per-colour records ("1_1").
    const std::vector<std::string>& CarriedGemLevels() const { return mCarriedGemLevels; }

private:
    void ReadLine(std::string line, bool cutAtZero);
    void CarryOldGemRecords();
    bool HasKey(const std::string& key) const;
    void Append(const std::string& key, const std::string& value);
    void NoteDamage(const std::string& key, const std::string& readAs);

    std::string mText;
    std::vector<std::pair<std::string, std::string>> mValues;
    std::vector<std::string> mDamage;
    std::vector<std::string> mCarriedGemLevels;
};

}  // namespace Sexy

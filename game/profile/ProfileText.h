#pragma once
// A player's statistics text ("key=value" lines, as the profile script writes them) checked before the
// script reads it. The script keeps the last line of a key, and converts every value but the game mode
// with the script machine's number conversion, which raises on a text of more than 31 characters, reads a
// leading zero as octal and takes any other text as it stands ("-5", "2147483647", "nan" as 0). So every
// value is read as the decimal number the game writes, and handed to the script in the game's own form:
// - a key is the text before the first '=', without the spaces around it; a UTF-8 byte-order mark before
//   the first line is no part of it;
// - a count is a decimal number from 0 to kMaxCount, a flag ("done_", "story_", "ending_" of a level,
//   "tutorial_seen", "saved_below") 0 or 1, the game mode one of the modes' names; spaces and a carriage
//   return around a value, a '+' and leading zeros are read past ("+007 " is 7).
// What is read as written is no damage, even where its form changes. A value the game cannot take as it
// is written is damage, mended here:
// - a count outside its range is brought into it (an infinite one to its end), one that reads as no
//   number is 0; a value of more than 31 characters is read as its number;
// - the game only ever writes 1 for a flag: a damaged flag is kept set unless it reads as 0, so a win the
//   file still shows is never dropped;
// - an unknown game mode is dropped (the player's mode is then "normal");
// - a key given twice is kept once, where it first stands: a flag set on either line stays set, another
//   value is the last line's, as the script would read it;
// - a zero byte ends its line (what comes before it on the line is checked as above); the lines after it
//   are read as usual.
// A line without a key before its '=' is left as it stands (the script passes over it).
//
// A profile written before the per-colour gem records holds only a level's total ("gems_1_1"): its colours
// are carried over (green for the win, one blue, the rest red, as the level gave them then), so the gems of
// that level come with the foreman into the next. That is no damage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Sexy {

class ProfileText {
public:
    // The largest count a value may hold.
    static constexpr int32_t kMaxCount = 999;

    // Reads the whole file's bytes (zero bytes included).
    ProfileText(const char* data, size_t length);

    // The text the script reads: the file's bytes when every line is as the game writes it; otherwise the
    // lines in the game's form, the damaged values mended, the carried gem records added at the end.
    const std::string& Text() const { return mText; }
    // One line per damaged value, for the log: the key and what its value is read as.
    const std::vector<std::string>& Damage() const { return mDamage; }
    bool IsDamaged() const { return !mDamage.empty(); }
    // The levels whose gem totals were carried over into per-colour records ("1_1").
    const std::vector<std::string>& CarriedGemLevels() const { return mCarriedGemLevels; }

private:
    void ReadLine(std::string line, bool cutAtZero);
    void KeepValue(const std::string& key, const std::string& value);
    void CarryOldGemRecords();
    bool HasKey(const std::string& key) const;
    void Append(const std::string& key, const std::string& value);
    void NoteDamage(const std::string& key, const std::string& readAs);

    std::string mText;
    std::vector<std::pair<std::string, std::string>> mValues;
    // Where each key's line stands in mValues.
    std::unordered_map<std::string, size_t> mKeyLines;
    // Whether a line was read in another form than it was written (damaged or not).
    bool mReshaped = false;
    std::vector<std::string> mDamage;
    std::vector<std::string> mCarriedGemLevels;
};

}  // namespace Sexy

#include "game/profile/ProfileText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Sexy {

namespace {

const char* const kFlagPrefixes[] = {"done_", "story_", "ending_"};
const char* const kFlagKeys[] = {"tutorial_seen", "saved_below"};
const char* const kModeKey = "game_mode";
const char* const kByteOrderMark = "\xEF\xBB\xBF";
// The longest text the script machine's number conversion reads.
constexpr size_t kMaxScriptNumberText = 31;
const char* const kGameModes[] = {"normal", "relax", "hard", "easy"};
// The per-colour gem records of a level, in the order a level's total is carried over into them.
const char* const kGemKinds[] = {"gem_green", "gem_blue", "gem_red"};

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsFlagKey(const std::string& key)
{
    for (const char* prefix : kFlagPrefixes)
        if (StartsWith(key, prefix)) return true;
    return std::any_of(std::begin(kFlagKeys), std::end(kFlagKeys), [&](const char* flag) { return key == flag; });
}

std::string Trimmed(const std::string& value)
{
    const char* const space = " \t\r\n\v\f";
    const size_t first = value.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    return value.substr(first, value.find_last_not_of(space) - first + 1);
}

// The value as a decimal number of any length: an optional sign, digits, an optional fraction (dropped),
// nothing else. The magnitude stops growing past any count's range.
bool ReadDecimal(const std::string& value, int64_t& number)
{
    size_t at = 0;
    const bool negative = !value.empty() && value[0] == '-';
    if (!value.empty() && (value[0] == '-' || value[0] == '+')) ++at;
    int64_t magnitude = 0;
    const size_t digits = at;
    for (; at < value.size() && IsDigit(value[at]); ++at)
        magnitude = std::min<int64_t>(magnitude * 10 + (value[at] - '0'), int64_t(ProfileText::kMaxCount) + 1);
    bool any = at > digits;
    if (at < value.size() && value[at] == '.') {
        const size_t fraction = ++at;
        while (at < value.size() && IsDigit(value[at])) ++at;
        any = any || at > fraction;
    }
    if (!any || at != value.size()) return false;
    number = negative ? -magnitude : magnitude;
    return true;
}

// Whether the value names an infinity ("inf", "-Infinity"); its sign.
bool ReadInfinity(const std::string& value, bool& negative)
{
    std::string word = value;
    negative = !word.empty() && word[0] == '-';
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.erase(0, 1);
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word == "inf" || word == "infinity";
}

// The key as a log line may show it: printable, and not too long.
std::string Printable(const std::string& key)
{
    constexpr size_t kShown = 40;
    std::string shown;
    for (size_t i = 0; i < key.size() && i < kShown; ++i) shown += key[i] >= 0x20 && key[i] < 0x7F ? key[i] : '?';
    if (key.size() > kShown) shown += "...";
    return shown;
}

// "<episode>_<level>" after the total's "gems_", or empty.
std::string GemTotalLevel(const std::string& key)
{
    if (!StartsWith(key, "gems_")) return std::string();
    const std::string level = key.substr(5);
    const size_t bar = level.find('_');
    if (bar == 0 || bar == std::string::npos || bar + 1 == level.size()) return std::string();
    for (size_t i = 0; i < level.size(); ++i)
        if (i != bar && !IsDigit(level[i])) return std::string();
    return level;
}

}  // namespace

ProfileText::ProfileText(const char* data, size_t length)
{
    const std::string bytes(data ? data : "", data ? length : 0);
    // A byte-order mark some editors write before the first line.
    const size_t first = StartsWith(bytes, kByteOrderMark) ? std::strlen(kByteOrderMark) : 0;
    mReshaped = first > 0;
    size_t start = first;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        const size_t zero = line.find('\0');
        const bool cut = zero != std::string::npos;
        if (cut) line.resize(zero);
        ReadLine(line, cut);
        start = end + 1;
    }
    CarryOldGemRecords();
    if (!IsDamaged() && !mReshaped && mCarriedGemLevels.empty()) {
        mText = bytes;
        return;
    }
    for (const auto& entry : mValues)
        mText += entry.first.empty() && entry.second.empty() ? std::string() : entry.first + entry.second + "\n";
    // A last line without its end keeps that form.
    const bool ended = bytes.size() == first || bytes.back() == '\n';
    if (!ended && mCarriedGemLevels.empty() && !mText.empty() && mText.back() == '\n') mText.pop_back();
}

// Each line is kept as a pair: the key with its '=' and the value; a line without a key is all key.
void ProfileText::ReadLine(std::string line, bool cutAtZero)
{
    const size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? std::string() : Trimmed(line.substr(0, equals));
    if (key.empty()) {
        if (cutAtZero) NoteDamage(line, "a line cut at a zero byte");
        mValues.emplace_back(line, std::string());
        return;
    }
    if (key.size() != equals) mReshaped = true;
    const std::string value = line.substr(equals + 1);
    const std::string trimmed = Trimmed(value);
    std::string mended;
    // Whether the game reads the value as it is written.
    bool asWritten = true;
    if (key == kModeKey) {
        const bool known = std::any_of(std::begin(kGameModes), std::end(kGameModes),
                                       [&](const char* mode) { return trimmed == mode; });
        if (!known) {
            // An unknown mode is dropped: the player's mode is then the default one.
            NoteDamage(key, "not given (the default mode)");
            mValues.emplace_back(std::string(), std::string());
            return;
        }
        mended = trimmed;
    } else {
        int64_t number = 0;
        bool negative = false;
        const bool read = ReadDecimal(trimmed, number);
        const bool whole = read && trimmed.find('.') == std::string::npos;
        const bool infinite = !read && ReadInfinity(trimmed, negative);
        asWritten = value.size() <= kMaxScriptNumberText;
        if (IsFlagKey(key)) {
            // The game writes only 1: whatever else the file shows is set, unless it reads as 0.
            mended = read && number == 0 ? "0" : "1";
            asWritten = asWritten && whole && (number == 0 || number == 1);
        } else if (read) {
            mended = std::to_string(std::clamp<int64_t>(number, 0, kMaxCount));
            asWritten = asWritten && whole && number >= 0 && number <= kMaxCount;
        } else {
            mended = infinite && !negative ? std::to_string(kMaxCount) : "0";
            asWritten = false;
        }
    }
    if (!asWritten || cutAtZero) NoteDamage(key, mended);
    if (mended != value) mReshaped = true;
    KeepValue(key, mended);
}

// A key met again is damage: its line stays where it first stood, with the value the game keeps.
void ProfileText::KeepValue(const std::string& key, const std::string& value)
{
    const auto known = mKeyLines.find(key);
    if (known == mKeyLines.end()) {
        mKeyLines.emplace(key, mValues.size());
        mValues.emplace_back(key + "=", value);
        return;
    }
    std::string& kept = mValues[known->second].second;
    // A flag set on either line stays set; any other value is the last one, as the script reads it.
    kept = IsFlagKey(key) && kept == "1" ? kept : value;
    NoteDamage(key, kept + " (the key is given twice)");
}

void ProfileText::CarryOldGemRecords()
{
    const size_t lines = mValues.size();
    for (size_t i = 0; i < lines; ++i) {
        if (mValues[i].first.empty() || mValues[i].first.back() != '=') continue;
        const std::string key = mValues[i].first.substr(0, mValues[i].first.size() - 1);
        const std::string level = GemTotalLevel(key);
        if (level.empty()) continue;
        const bool recorded = std::any_of(std::begin(kGemKinds), std::end(kGemKinds),
                                          [&](const char* kind) { return HasKey(std::string(kind) + "_" + level); });
        const int64_t total = std::atoll(mValues[i].second.c_str());
        if (recorded || total <= 0 || total > kMaxCount) continue;
        // The win's green gem, a blue one for time to spare, the rest found in the level.
        const int64_t green = 1;
        const int64_t blue = std::min<int64_t>(total - green, 1);
        const int64_t counts[] = {green, blue, total - green - blue};
        for (size_t kind = 0; kind < 3; ++kind)
            Append(std::string(kGemKinds[kind]) + "_" + level, std::to_string(counts[kind]));
        mCarriedGemLevels.push_back(level);
    }
}

bool ProfileText::HasKey(const std::string& key) const
{
    return mKeyLines.count(key) != 0;
}

void ProfileText::Append(const std::string& key, const std::string& value)
{
    mKeyLines.emplace(key, mValues.size());
    mValues.emplace_back(key + "=", value);
}

void ProfileText::NoteDamage(const std::string& key, const std::string& readAs)
{
    mDamage.push_back("'" + Printable(key) + "' read as " + readAs);
}

}  // namespace Sexy

#pragma once
// Watches the characters typed into the script dialogs and answers when the last five form the cheat
// sequence. The sequence is a setting: the build's HARROWIND_CHEAT_KEYS (default "KrtwP"); in the test build
// only, a non-empty environment variable of that name replaces it at run time. A value that is not five
// characters long keeps the default (logged). Neither the sequence nor the typed characters are ever logged.

#include "platform/yasper.h"

#include <cstdint>
#include <string>

namespace Sexy {

class CheatDetector {
public:
    static constexpr int32_t kCapacity = 20;
    static constexpr int32_t kSequenceLength = 5;

    CheatDetector() = default;
    virtual ~CheatDetector() = default;

    static yasper::ptr<CheatDetector> Instance();
    static void ReleaseInstance();
    // The sequence in force (the setting, read once).
    static const std::u16string& Sequence();
    // The sequence a value gives: the value when it is five characters long, else the built-in default.
    static std::u16string SequenceFrom(const char* value);

    // Appends a typed character; the buffer keeps the last 19 (index 0 is never compared).
    void Feed(char16_t character);
    // Compares the last five characters with the sequence; a match clears the buffer, plays
    // "SND_BUILDING_SET" and answers true. Only meaningful once five characters were fed.
    bool Check();
    int32_t GetCount() const { return mCount; }

private:
    char16_t mBuffer[kCapacity] = {};
    int32_t mCount = 0;
    int32_t mCapacity = kCapacity;
};

}  // namespace Sexy

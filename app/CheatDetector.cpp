/*
 * Keeps a sliding window of typed characters and tests whether its tail spells a configured
 * sequence. Feed adds one character and Check compares, so Check has to run after each Feed or a
 * match can be pushed past the tail unseen. The window belongs to the shared instance, while the
 * sequence is fixed for the process on first use.
 */
#include "app/CheatDetector.h"

#include "engine/EngineLog.h"
#include "script/lib/NPlayer.h"

#include <cstdlib>
#include <cstring>

#ifndef HARROWIND_CHEAT_KEYS
#define HARROWIND_CHEAT_KEYS "KrtwP"
#endif

namespace Sexy {

namespace {

yasper::ptr<CheatDetector>& Slot()
{
    static yasper::ptr<CheatDetector> instance;
    return instance;
}

std::u16string Widen(const char* text)
{
    std::u16string wide;
    // Without the unsigned cast, a byte such as 0xE9 could sign-extend to 0xFFE9 instead of
    // 0x00E9.
    for (const char* c = text; *c; ++c) wide.push_back(char16_t(static_cast<unsigned char>(*c)));
    return wide;
}

}  // namespace

yasper::ptr<CheatDetector> CheatDetector::Instance()
{
    if (!Slot().IsValid()) Slot() = yasper::ptr<CheatDetector>(new CheatDetector());
    return Slot();
}

void CheatDetector::ReleaseInstance()
{
    Slot() = yasper::ptr<CheatDetector>();
}

std::u16string CheatDetector::SequenceFrom(const char* value)
{
    static const std::u16string builtIn = [] {
        std::u16string text = Widen(HARROWIND_CHEAT_KEYS);
        // Guarantees five characters whatever the build defines, which Check's indexing relies on.
        return text.size() == size_t(kSequenceLength) ? text : std::u16string(u"KrtwP");
    }();
    if (!value || !*value) return builtIn;
    const std::u16string text = Widen(value);
    if (text.size() != size_t(kSequenceLength)) {
        EngineLog("CheatDetector: the sequence given is not five characters long; the default stays");
        return builtIn;
    }
    return text;
}

const std::u16string& CheatDetector::Sequence()
{
#ifdef HARROWIND_TEST_SEAMS
    static const std::u16string sequence = SequenceFrom(std::getenv("HARROWIND_CHEAT_KEYS"));
#else
    static const std::u16string sequence = SequenceFrom(nullptr);
#endif
    return sequence;
}

void CheatDetector::Feed(char16_t character)
{
    ++mCount;
    if (mCount < mCapacity) {
        mBuffer[mCount] = character;
        return;
    }
    mCount = mCapacity - 1;
    // At 19 stored characters, slots 2 to 19 move down to 1 to 18, dropping the oldest and freeing
    // slot 19.
    std::memmove(&mBuffer[1], &mBuffer[2], sizeof(char16_t) * size_t(mCapacity - 2));
    mBuffer[mCapacity - 1] = character;
}

bool CheatDetector::Check()
{
    if (mCount < kSequenceLength) return false;
    const std::u16string& sequence = Sequence();
    for (int32_t i = 0; i < kSequenceLength; ++i)
        if (mBuffer[mCount - i] != sequence[size_t(kSequenceLength - 1 - i)]) return false;
    // Restarting the count means five new characters are needed before another match.
    mCount = 0;
    std::memset(mBuffer, 0, sizeof(mBuffer));
    NPlayer::Instance()->PlaySound("SND_BUILDING_SET");
    return true;
}

}  // namespace Sexy

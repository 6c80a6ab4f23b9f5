#pragma once
// Helpers shared by the serializer's tests: byte lists, reading containers, error capture and whole
// saved-game round trips.

#include "serialize/SavedGameRoundTrip.h"
#include "serialize/SavedGameStream.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeTestClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace serialize_test {

using Bytes = std::vector<int>;

inline Bytes BytesOf(const SerializeContainer& c)
{
    return Bytes(c.GetBuffer().begin(), c.GetBuffer().end());
}

inline Bytes BytesOf(const AvArray<unsigned char>& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

inline AvArray<unsigned char> ToBuffer(const Bytes& bytes)
{
    AvArray<unsigned char> out;
    for (int b : bytes) out.push_back(static_cast<unsigned char>(b));
    return out;
}

// Switches a container to reading and fills it with the bytes.
inline void FillForReading(SerializeContainer& c, const Bytes& bytes)
{
    c.SetWriting(false);
    c.SetReading(true);
    c.GetBuffer() = ToBuffer(bytes);
    c.SetReadPos(0);
}

// The SerializeError message that the call raises, or "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SerializeError& error) {
        return error.what();
    }
    return "";
}

using savedgametest::LoadGame;
using savedgametest::SaveGame;

// Every test starts and ends with empty load registries.
class SerializeGraphTest : public ::testing::Test {
protected:
    void SetUp() override { ClearLoadState(); }
    void TearDown() override { ClearLoadState(); }
};

}  // namespace serialize_test

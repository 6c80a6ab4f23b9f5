#pragma once
// The record of one level of the game: its episode and level numbers and the gems collected in it, in
// the order of collection.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class LevelStat : public ISerializeItem {
public:
    LevelStat() = default;
    LevelStat(int episodeNumber, int levelNumber) : episode(episodeNumber), level(levelNumber) {}
    ~LevelStat() override = default;

    void Serialize(SerializeContainer* container) override;

    int episode = 0;
    int level = 0;
    AvArray<AvString> gems;
    int reserved0 = 0;
};

}  // namespace Sexy

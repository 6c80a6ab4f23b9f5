#pragma once
// The ground of a generated level-sized map for the world benchmarks: earth with patches of stones, slow
// ground and water, and roads across it, all drawn from the caller's seeded generator.

#include "game/map/MapCell.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

// The cell codes, row by row.
inline std::vector<int32_t> GenerateTerrain(int32_t rows, int32_t columns, std::mt19937& rng)
{
    std::vector<int32_t> codes(static_cast<size_t>(rows) * static_cast<size_t>(columns), Sexy::CELL_FREE_EARTH);
    std::uniform_int_distribution<int32_t> rowOf(0, rows - 1);
    std::uniform_int_distribution<int32_t> colOf(0, columns - 1);
    auto patch = [&](int32_t code, int32_t count, int32_t size) {
        for (int32_t n = 0; n < count; ++n) {
            const int32_t r0 = rowOf(rng), c0 = colOf(rng);
            for (int32_t r = r0; r < std::min(rows, r0 + size * 2); ++r)
                for (int32_t c = c0; c < std::min(columns, c0 + size); ++c)
                    codes[static_cast<size_t>(r * columns + c)] = code;
        }
    };
    patch(Sexy::CELL_FREE_STONES, rows * columns / 400, 4);
    patch(Sexy::CELL_FREE_SLOW, rows * columns / 600, 4);
    patch(Sexy::CELL_WATER, rows * columns / 1500, 5);
    for (int32_t n = 0; n < rows / 10; ++n) {
        const int32_t r = rowOf(rng);
        std::fill(codes.begin() + r * columns, codes.begin() + (r + 1) * columns, Sexy::CELL_FREE_ROAD);
    }
    return codes;
}

}  // namespace bench

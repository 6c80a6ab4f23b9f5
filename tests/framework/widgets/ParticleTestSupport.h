#pragma once
// Shared pieces of the particle device tests: an effect file held in memory behind the library's file
// interface, the sample effects read from the data folder, and the batches a recording batch was given
// (triangles between each begin and end).

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fakes/render/FakeBatch.h"
#include "platform/particles/IPyroFileIO.h"

namespace widgets_test {

class BytesFile : public PyroParticles::IPyroFileIO {
public:
    explicit BytesFile(std::string bytes) : mBytes(std::move(bytes)) {}
    int Read(void* dst, int n) override
    {
        if (n < 0 || mPosition + n > int(mBytes.size())) return -1;
        std::memcpy(dst, mBytes.data() + mPosition, size_t(n));
        mPosition += n;
        return n;
    }
    int Write(const void*, int) override { return -1; }
    int Seek(int offset, int origin) override
    {
        const int size = int(mBytes.size());
        const int target = origin == 0 ? offset : origin == 1 ? mPosition + offset : size - offset;
        if (target < 0 || target > size) return -1;
        mPosition = target;
        return 0;
    }
    int Tell() override { return mPosition; }

private:
    std::string mBytes;
    int mPosition = 0;
};

inline std::string ReadSampleEffect(const std::string& name)
{
    std::ifstream in(std::string(HARROWIND_SOURCE_DIR) + "/data/res/fx/" + name + ".pyro", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The triangle count of every begin .. end pair in the batch's log, in order.
inline std::vector<int> BatchSizes(const fakes::FakeBatch& batch)
{
    std::vector<int> sizes;
    int current = -1;
    for (const std::string& call : batch.log.calls) {
        if (call.rfind("beginBatch(", 0) == 0) current = 0;
        if (call.rfind("addColouredTriangle(", 0) == 0 && current >= 0) ++current;
        if (call.rfind("endBatch(", 0) == 0 && current >= 0) {
            sizes.push_back(current);
            current = -1;
        }
    }
    return sizes;
}

}  // namespace widgets_test

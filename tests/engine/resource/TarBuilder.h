#pragma once
// Writes tar archives byte by byte, so tests control every header (long names, odd sizes, trailing data).

#include <cstdio>
#include <cstring>
#include <string>

namespace enginetest {

class TarBuilder {
public:
    // A ustar header; size is written as given (it may disagree with the data on purpose).
    TarBuilder& header(const std::string& name, std::size_t size, char type = '0', const std::string& prefix = "",
                       const char* sizeField = nullptr)
    {
        char block[512] = {};
        std::strncpy(block, name.c_str(), 100);
        std::snprintf(block + 100, 8, "%07o", 0644);
        std::snprintf(block + 108, 8, "%07o", 0);
        std::snprintf(block + 116, 8, "%07o", 0);
        if (sizeField)
            std::memcpy(block + 124, sizeField, std::min<std::size_t>(12, std::strlen(sizeField)));
        else
            std::snprintf(block + 124, 12, "%011zo", size);
        std::snprintf(block + 136, 12, "%011o", 1600000000u);
        block[156] = type;
        std::memcpy(block + 257, "ustar", 6);
        std::memcpy(block + 263, "00", 2);
        std::strncpy(block + 345, prefix.c_str(), 155);
        std::memset(block + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : block) sum += c;
        std::snprintf(block + 148, 8, "%06o", sum);
        mBytes.append(block, 512);
        return *this;
    }
    // Data padded to whole blocks.
    TarBuilder& data(const std::string& text)
    {
        mBytes += text;
        mBytes.append((512 - text.size() % 512) % 512, '\0');
        return *this;
    }
    TarBuilder& file(const std::string& name, const std::string& text, const std::string& prefix = "")
    {
        return header(name, text.size(), '0', prefix).data(text);
    }
    TarBuilder& longName(const std::string& name)
    {
        std::string text = name + '\0';
        return header("././@LongLink", text.size(), 'L').data(text);
    }
    TarBuilder& zeroBlock()
    {
        mBytes.append(512, '\0');
        return *this;
    }
    const std::string& bytes() const { return mBytes; }

private:
    std::string mBytes;
};

}  // namespace enginetest

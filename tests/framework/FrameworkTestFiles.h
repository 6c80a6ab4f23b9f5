#pragma once
// Helpers of the framework tests: byte strings of files and wide paths in scratch folders.

#include "engine/TestFiles.h"
#include "framework/widgets/TextConversion.h"

#include <string>
#include <vector>

namespace frameworktest {

inline std::u16string Wide(const std::string& text)
{
    return Sexy::StringToWString(text);
}

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace frameworktest

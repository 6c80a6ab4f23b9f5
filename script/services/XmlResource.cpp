#include "script/services/XmlResource.h"

#include <cstring>

#include "engine/resource/KResource.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Sexy {

bool LoadXmlResource(const char* path, pugi::xml_document& doc)
{
    return LoadXmlResource(path, doc, pugi::parse_default, nullptr);
}

namespace {

bool Fail(pugi::xml_parse_status status, std::string* description)
{
    if (description) {
        pugi::xml_parse_result failed;
        failed.status = status;
        *description = failed.description();
    }
    return false;
}

}  // namespace

bool LoadXmlResource(const char* path, pugi::xml_document& doc, unsigned int options, std::string* description)
{
    doc.reset();
    // The file is read in one piece straight into storage of the parser's allocator, which the document
    // parses where it lies and keeps: no copy of the bytes is made.
    KResource file;
    int32_t size = 0;
    if (!path || file.open(path) != K_RES_OK || file.seek(K_RES_SEEK_END, 0) != K_RES_OK ||
        file.tell(size) != K_RES_OK || size < 0 || file.seek(K_RES_SEEK_SET, 0) != K_RES_OK)
        return Fail(pugi::status_file_not_found, description);
    void* owned = pugi::get_memory_allocation_function()(size > 0 ? std::size_t(size) : 1);
    if (!owned) return Fail(pugi::status_out_of_memory, description);
    if (size > 0 && file.read(owned, uint32_t(size)) != K_RES_OK) {
        pugi::get_memory_deallocation_function()(owned);
        return Fail(pugi::status_io_error, description);
    }
    file.close();
    const pugi::xml_parse_result result = doc.load_buffer_inplace_own(owned, std::size_t(size), options);
    if (!result) {
        if (description) *description = result.description();
        doc.reset();
        return false;
    }
    return true;
}

int32_t ParseXmlInteger(const char* text)
{
    if (!text) return 0;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 0);
    // long is 64 bits here: keep the 32-bit range the values are used in.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool ParseStrictDecimal(const char* text, double& out)
{
    out = 0.0;
    if (!text) return false;
    // Check the form first: from_chars alone would also take exponents, "inf" and "nan".
    const char* p = text;
    if (*p == '-') ++p;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) digits = true;
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p) digits = true;
    }
    if (*p != '\0' || !digits) return false;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text, p, value);
    if (result.ec != std::errc() || result.ptr != p) return false;  // out of the double range
    out = value;
    return true;
}

float ParseXmlFloat(const char* text)
{
    double value = 0.0;
    ParseStrictDecimal(text, value);
    return static_cast<float>(value);
}

bool ParseXmlFlag(const char* text)
{
    if (!text) return false;
    switch (text[0]) {
    case '1':
    case 't':
    case 'T':
    case 'y':
    case 'Y': return true;
    default: return false;
    }
}

}  // namespace Sexy

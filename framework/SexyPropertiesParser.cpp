/*
 * Turns a properties file into typed entries of a SexyProperties table, choosing the reader by the
 * path's extension. For XML, ParsePropertiesFile loads the document, ParseXmlDocument walks its
 * elements and StoreValue checks and converts the single values; a bad value goes to Fail and ends
 * the parse. Any other extension goes to the binary reader, which checks a four-byte mark and then
 * reads groups of entries. Entries are stored as they are met, so a parse that fails midway leaves
 * the earlier ones in the table. Without a table the file is still read through, but nothing is
 * stored.
 */
#include "framework/SexyPropertiesParser.h"

#include "engine/EngineLog.h"
#include "framework/Buffer.h"
#include "framework/FileUtils.h"
#include "framework/SexyProperties.h"
#include "framework/XmlEntityText.h"
#include "framework/widgets/NumberText.h"
#include "framework/widgets/TextConversion.h"
#include "script/services/XmlResource.h"

#include <pugixml.hpp>

#include <cstring>
#include <string_view>

namespace Sexy {

namespace {

// These five numbers are the type words of the binary format, so changing one changes how existing
// files are read. The range check there relies on kTypeStringVector being the highest.
constexpr int32_t kTypeString = 0;
constexpr int32_t kTypeBoolean = 1;
constexpr int32_t kTypeInteger = 2;
constexpr int32_t kTypeDouble = 3;
constexpr int32_t kTypeStringVector = 4;

bool IsXmlPath(const std::u16string& path)
{
    return WStringToLower(GetFileExtension(path)) == u"xml";
}

// The parser is run without pugixml's own entity decoding, so that the XML entities, character
// references and the program's "&cr;" and "&nbsp;" are all decoded here in one pass: "&amp;cr;" then
// stays the literal text "&cr;". Unknown entities stay as they stand, as pugixml leaves them.
//
// The text is walked once: the next ';' is found again only once the walk has passed it, and a name is
// looked at in place (its digits up to the first that is not one), so a text of many '&' takes time in
// proportion to its length.
std::u16string DecodeXmlText(const char* raw)
{
    std::string out;
    const char* semicolon = raw;
    for (const char* p = raw; *p;) {
        if (*p != '&') {
            out += *p++;
            continue;
        }
        // The pointer starts equal to raw, so the first '&' leads to a search. Once strchr finds
        // nothing, the null pointer stops further searches and each later '&' is copied as it is.
        if (semicolon && semicolon <= p) semicolon = std::strchr(p + 1, ';');
        const char* end = semicolon;
        if (!end) {
            out += *p++;
            continue;
        }
        const std::string_view name(p + 1, size_t(end - p - 1));
        std::string replacement;
        bool known = true;
        if (name == "lt") {
            replacement = "<";
        } else if (name == "gt") {
            replacement = ">";
        } else if (name == "amp") {
            replacement = "&";
        } else if (name == "quot") {
            replacement = "\"";
        } else if (name == "apos") {
            replacement = "'";
        } else if (name == "cr") {
            replacement = "\n";
        } else if (name == "nbsp") {
            // The result is an ordinary space, not the no-break space U+00A0.
            replacement = " ";
        } else if (name.size() > 1 && name[0] == '#') {
            // The digits of "&#x41;" start at index 2 of the name and those of "&#65;" at index 1;
            // both give 65, the letter A. A reference without digits, such as "&#x;", counts as
            // unknown.
            const bool hex = name[1] == 'x';
            const size_t first = hex ? 2 : 1;
            uint32_t value = 0;
            known = name.size() > first;
            for (size_t i = first; known && i < name.size(); ++i) {
                const char c = name[i];
                int digit = -1;
                if (c >= '0' && c <= '9') digit = c - '0';
                if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                // The value is tested before it grows: from 0x10FFFF one more hex digit gives at
                // most 0x10FFFFF, which fits 32 bits, and the next turn or the check after the
                // loop refuses it.
                known = digit >= 0 && value <= 0x10FFFF;
                value = value * (hex ? 16 : 10) + uint32_t(digit);
            }
            // Zero, surrogates and numbers beyond the last Unicode code point are refused, so such
            // a reference stays as literal text.
            known = known && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
            if (known) AppendUtf8(replacement, value);
        } else {
            known = false;
        }
        if (known) {
            out += replacement;
            p = end + 1;
        } else {
            // Only the '&' is copied, so an entity further on is still found: in "&x &lt;" the
            // first name is "x &lt", which is unknown, and the walk then reaches "&lt;" and
            // decodes it.
            out += *p++;
        }
    }
    return StringToWString(out);
}

// Only the first child is read, so text after a nested node is left out; an element without
// children gives an empty string.
std::u16string ElementText(const pugi::xml_node& element)
{
    const pugi::xml_node first = element.first_child();
    return first ? DecodeXmlText(first.value()) : std::u16string();
}

}  // namespace

SexyPropertiesParser::SexyPropertiesParser(SexyProperties* properties) : mProperties(properties) {}

SexyPropertiesParser::~SexyPropertiesParser() = default;

// Keeps the first error's text and ignores later ones. The flag is needed beside the text because
// that may be empty, as it is for a missing root element.
void SexyPropertiesParser::Fail(const std::u16string& text)
{
    if (!mFailed) mErrorText = text;
    mFailed = true;
}

bool SexyPropertiesParser::ParsePropertiesFile(const std::u16string& path)
{
    if (!IsXmlPath(path)) return ParsePropertiesFileBinary(path);
    mDocument = yasper::ptr<pugi::xml_document>(new pugi::xml_document);
    // Only the first three characters decide: "res/xml/languages.xml" goes to the resource loader,
    // a path that begins otherwise is read from disk.
    const bool fromResources = path.compare(0, 3, u"res") == 0;
    const std::string narrow = WStringToString(path);
    // parse_ws_pcdata_single keeps white space that is an element's only content, so a String
    // holding one space is not read as empty.
    const unsigned int options = (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_escapes;
    std::string description;
    bool loaded;
    if (fromResources) {
        loaded = LoadXmlResource(narrow.c_str(), *mDocument, options, &description);
    } else {
        // Read as a regular file only: pugixml's own file reading takes a folder's end (the largest
        // offset) for its size and would wait on a named pipe.
        Buffer bytes;
        pugi::xml_parse_result result;
        if (ReadBufferFromFile(path, bytes, true, 0))
            result = mDocument->load_buffer(bytes.GetDataPtr(), size_t(bytes.GetDataLen()), options);
        else
            result.status = pugi::status_file_not_found;
        loaded = bool(result);
        if (!loaded) description = result.description();
    }
    if (!loaded) {
        if (fromResources) {
            EngineLog("Sexy::SexyPropertiesParser::ParsePropertiesFile :Warning: Properties File cannot be parsed: "
                      "\"%s\", because of \"%s\".",
                      narrow.c_str(), description.c_str());
        } else {
            EngineLog("Sexy::SexyPropertiesParser::ParsePropertiesFile :Warning: Properties File cannot be parsed: "
                      "\"unicode_string\", because of \"%s\".",
                      description.c_str());
        }
        return false;
    }
    // A missing table is only reported: parsing goes on, and the result still tells whether the
    // content is valid.
    if (!mProperties) {
        if (fromResources) {
            EngineLog("Sexy::SexyPropertiesParser::ParsePropertiesFile :Warning: Attempting to Parse Properties File "
                      "\"%s\" with NULL Properties Pointer.",
                      narrow.c_str());
        } else {
            EngineLog("Sexy::SexyPropertiesParser::ParsePropertiesFile :Warning: Attempting to Parse Properties File "
                      "\"unicode_string\" with NULL Properties Pointer.");
        }
    }
    return ParseXmlDocument();
}

// Elements of unknown kinds are passed over, while the first bad value ends the walk. A key that
// appears twice in one kind keeps its last value, since the setters overwrite.
bool SexyPropertiesParser::ParseXmlDocument()
{
    const pugi::xml_node root = mDocument->child("Properties");
    if (!root) {
        Fail(u"");
        return false;
    }
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::u16string kind = StringToWString(child.name());
        const std::u16string key = DecodeXmlText(child.attribute("id").value());
        if (kind == u"StringVector") {
            SexyProperties::StringVector elements;
            for (pugi::xml_node item = child.child("String"); item; item = item.next_sibling("String"))
                elements.push_back(ElementText(item));
            if (mProperties) mProperties->SetStringVector(key, elements);
            continue;
        }
        if (kind != u"Boolean" && kind != u"Integer" && kind != u"String" && kind != u"Double") continue;
        if (!StoreValue(kind, key, ElementText(child))) return false;
    }
    return !mFailed;
}

// Boolean words are matched in upper case, so "Yes" is true and "off" is false; other text, an
// empty one included, fails. A String takes any text. Values are checked even when mProperties is
// null.
bool SexyPropertiesParser::StoreValue(const std::u16string& kind, const std::u16string& key, const std::u16string& text)
{
    if (kind == u"Boolean") {
        const std::u16string upper = WStringToUpper(text);
        bool value;
        if (upper == u"1" || upper == u"YES" || upper == u"ON" || upper == u"TRUE") {
            value = true;
        } else if (upper == u"0" || upper == u"NO" || upper == u"OFF" || upper == u"FALSE") {
            value = false;
        } else {
            Fail(u"Invalid Boolean Value: '" + upper + u"'");
            return false;
        }
        if (mProperties) mProperties->SetBoolean(key, value);
    } else if (kind == u"Integer") {
        int32_t value = 0;
        if (!WStringToInt(text, value)) {
            Fail(u"Invalid Integer Value: '" + text + u"'");
            return false;
        }
        if (mProperties) mProperties->SetInteger(key, value);
    } else if (kind == u"Double") {
        double value = 0.0;
        if (!WStringToDouble(text, value)) {
            Fail(u"Invalid Double Value: '" + text + u"'");
            return false;
        }
        if (mProperties) mProperties->SetDouble(key, value);
    } else if (mProperties) {
        mProperties->SetString(key, text);
    }
    return true;
}

// After the four-byte mark the file holds groups: a 32-bit type, a 32-bit count and that many
// entries, each a key followed by its value.
bool SexyPropertiesParser::ParsePropertiesFileBinary(const std::u16string& path)
{
    const std::string narrow = WStringToString(path);
    if (!mProperties) {
        EngineLog("Sexy::SexyPropertiesParser::ParsePropertiesFileBinary :Warning: Attempting to Parse Properties "
                  "File \"%s\" with NULL Properties Pointer.",
                  narrow.c_str());
    }
    Buffer buffer;
    if (!ReadBufferFromFile(path, buffer, true, 0)) return false;
    uint8_t magic[4] = {};
    buffer.ReadBytes(magic, 4);
    if (std::memcmp(magic, "skbp", 4) != 0) {
        EngineLog("Sexy::SexyPropertiesParser::ParsePropertiesFileBinary :Error: Failed to Parse Binary Properties "
                  "File \"%s\" with Bad Header.",
                  narrow.c_str());
        return false;
    }
    bool truncated = false;
    // Reads that would run past the end give zeros, as the format allows; they mark the file truncated.
    auto need = [&](int32_t bytes) {
        if (buffer.BytesLeft() < bytes) truncated = true;
    };
    auto readString = [&]() {
        bool whole = false;
        std::u16string text = buffer.ReadUTF8String(whole);
        if (!whole) truncated = true;
        return text;
    };
    while (!buffer.AtEnd() && !truncated) {
        need(4);
        const uint32_t type = static_cast<uint32_t>(buffer.ReadLong());
        // The unsigned type makes negative words large, so this one test refuses them too. Only
        // the type word is skipped, and the next four bytes are tried as a type.
        if (type > uint32_t(kTypeStringVector)) continue;
        need(4);
        const int32_t count = buffer.ReadLong();
        for (int32_t entry = 0; entry < count; ++entry) {
            // Without this test a damaged count in the millions would go on making entries out of
            // zeros after the data has ended. A negative count makes no turns at all.
            if (buffer.AtEnd()) {
                truncated = true;
                break;
            }
            const std::u16string key = readString();
            switch (type) {
            case kTypeString: {
                const std::u16string value = XMLDecodeString(readString());
                if (mProperties) mProperties->SetString(key, value);
                break;
            }
            case kTypeBoolean: {
                need(1);
                const bool value = buffer.ReadByte() != 0;
                if (mProperties) mProperties->SetBoolean(key, value);
                break;
            }
            case kTypeInteger: {
                need(4);
                const int32_t value = buffer.ReadLong();
                if (mProperties) mProperties->SetInteger(key, value);
                break;
            }
            case kTypeDouble: {
                need(8);
                uint8_t bytes[8] = {};
                buffer.ReadBytes(bytes, 8);
                uint64_t bits = 0;
                // The file holds the lowest byte first, and shifting from index 7 down rebuilds
                // the number whatever the machine's byte order: 00 00 00 00 00 00 F0 3F gives
                // 0x3FF0000000000000, which is 1.0.
                for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
                double value;
                std::memcpy(&value, &bits, sizeof value);
                if (mProperties) mProperties->SetDouble(key, value);
                break;
            }
            case kTypeStringVector: {
                need(4);
                const int32_t elements = buffer.ReadLong();
                SexyProperties::StringVector vector;
                for (int32_t i = 0; i < elements; ++i) {
                    if (buffer.AtEnd()) {
                        truncated = true;
                        // This leaves only the element loop: the elements read so far are still
                        // stored, and the truncated flag then ends the outer loop.
                        break;
                    }
                    vector.push_back(XMLDecodeString(readString()));
                }
                if (mProperties) mProperties->SetStringVector(key, vector);
                break;
            }
            default: break;
            }
        }
    }
    // A file that is cut off still counts as parsed: the caller gets true, and only the log tells
    // of the loss.
    if (truncated) {
        EngineLog("Sexy::SexyPropertiesParser::ParsePropertiesFileBinary :Warning: Binary Properties File \"%s\" "
                  "ends inside a record; the values before its end were read.",
                  narrow.c_str());
    }
    return true;
}

}  // namespace Sexy

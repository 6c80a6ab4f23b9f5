/*
 * Turns one property set into a file, as XML text or as a binary block. WritePropertiesFile
 * chooses by the extension and either drives a local XMLWriter or hands over to
 * WritePropertiesFileBinary, which fills a Buffer. Both walk the set kind by kind in the same
 * order and touch the disk only at the end. A missing property set is reported through Fail, which
 * returns false so that callers can return its result directly.
 */
#include "framework/SexyPropertiesWriter.h"

#include "engine/EngineLog.h"
#include "framework/Buffer.h"
#include "framework/FileUtils.h"
#include "framework/SexyProperties.h"
#include "framework/XMLWriter.h"
#include "framework/XmlEntityText.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/TextFormat.h"

#include <cstring>

namespace Sexy {

// A second call leaves both the text and the log as they are. Nothing here clears mFailed, but the
// write methods do not test it, so a later write with a set in place still runs.
bool SexyPropertiesWriter::Fail(const std::u16string& text)
{
    if (mFailed) return false;
    mFailed = true;
    mErrorText = text;
    EngineLog("Sexy::SexyPropertiesWriter::Fail :Error: %s", WStringToString(text).c_str());
    return false;
}

bool SexyPropertiesWriter::WritePropertiesFile(const std::u16string& path)
{
    if (!mProperties) return Fail(u"Error: Cannot write NULL Properties Pointer.");
    if (WStringToLower(GetFileExtension(path)) != u"xml") return WritePropertiesFileBinary(path);
    XMLWriter writer;
    if (!writer.OpenFile(path)) return false;
    // The results of the calls below need no checks: once the writer fails it refuses to end
    // elements too, so this root stays open and CloseFile returns false.
    writer.StartElement(u"Properties");
    for (const auto& entry : mProperties->Integers()) {
        writer.StartElement(u"Integer");
        writer.WriteAttribute(u"id", entry.first);
        writer.WriteElementText(FormatWString(u"%d", int(entry.second)));
    }
    for (const auto& entry : mProperties->Booleans()) {
        writer.StartElement(u"Boolean");
        writer.WriteAttribute(u"id", entry.first);
        writer.WriteElementText(entry.second ? u"true" : u"false");
    }
    for (const auto& entry : mProperties->Doubles()) {
        writer.StartElement(u"Double");
        writer.WriteAttribute(u"id", entry.first);
        writer.WriteElementText(FormatWString(u"%f", entry.second));
    }
    for (const auto& entry : mProperties->Strings()) {
        writer.StartElement(u"String");
        writer.WriteAttribute(u"id", entry.first);
        // WriteElementText puts text out as given, so the value is encoded here. The id is passed
        // raw because WriteAttribute encodes it; doing it twice would turn "&" into "&amp;amp;".
        writer.WriteElementText(XMLEncodeString(entry.second));
    }
    for (const auto& entry : mProperties->StringVectors()) {
        writer.StartElement(u"StringVector");
        writer.WriteAttribute(u"id", entry.first);
        for (const std::u16string& element : entry.second) {
            writer.StartElement(u"String");
            writer.WriteElementText(XMLEncodeString(element));
        }
        // The String children were ended by WriteElementText, so this ends the StringVector. With
        // no elements its start tag is still open and becomes a self-closing tag.
        writer.StopElement();
    }
    writer.StopElement();
    return writer.CloseFile();
}

// After the four signature bytes come five sections, each a kind number, an entry count and the
// entries. An empty kind still writes its number and a count of 0. The null test is repeated
// because this method can be called directly.
bool SexyPropertiesWriter::WritePropertiesFileBinary(const std::u16string& path)
{
    if (!mProperties) return Fail(u"Error: Cannot write NULL Properties Pointer.");
    Buffer buffer;
    buffer.WriteBytes(reinterpret_cast<const uint8_t*>("skbp"), 4);
    buffer.WriteLong(2);
    buffer.WriteLong(int32_t(mProperties->Integers().size()));
    for (const auto& entry : mProperties->Integers()) {
        buffer.WriteUTF8String(entry.first);
        buffer.WriteLong(entry.second);
    }
    buffer.WriteLong(1);
    buffer.WriteLong(int32_t(mProperties->Booleans().size()));
    for (const auto& entry : mProperties->Booleans()) {
        buffer.WriteUTF8String(entry.first);
        buffer.WriteByte(entry.second ? 1 : 0);
    }
    buffer.WriteLong(3);
    buffer.WriteLong(int32_t(mProperties->Doubles().size()));
    for (const auto& entry : mProperties->Doubles()) {
        buffer.WriteUTF8String(entry.first);
        uint64_t bits = 0;
        // The bits are copied, not converted, and go out lowest byte first whatever the machine's
        // byte order: 1.0 is 0x3FF0000000000000 and gives six zero bytes, then F0 and 3F.
        std::memcpy(&bits, &entry.second, sizeof bits);
        for (int i = 0; i < 8; ++i) buffer.WriteByte(int32_t((bits >> (8 * i)) & 0xFF));
    }
    buffer.WriteLong(0);
    buffer.WriteLong(int32_t(mProperties->Strings().size()));
    for (const auto& entry : mProperties->Strings()) {
        buffer.WriteUTF8String(entry.first);
        // Here the key goes out raw and only the value is encoded, unlike the text form, where
        // both are.
        buffer.WriteUTF8String(XMLEncodeString(entry.second));
    }
    buffer.WriteLong(4);
    buffer.WriteLong(int32_t(mProperties->StringVectors().size()));
    for (const auto& entry : mProperties->StringVectors()) {
        buffer.WriteUTF8String(entry.first);
        // Each vector carries its own element count, so an empty one is just its key and a 0.
        buffer.WriteLong(int32_t(entry.second.size()));
        for (const std::u16string& element : entry.second) buffer.WriteUTF8String(XMLEncodeString(element));
    }
    return WriteBufferToFile(path, buffer);
}

}  // namespace Sexy

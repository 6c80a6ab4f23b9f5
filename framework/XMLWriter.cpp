/*
 * Builds an XML document in memory and saves it when closed. Text is converted to UTF-8 in a small
 * pending array, which spills into the output buffer and reaches the file in CloseFile. A stack of
 * open element names supplies the end tags and the indent, and a flag tells whether the last start
 * tag still lacks its closing bracket. Elements must be ended in reverse order of their start, and
 * attributes must come before any child or text.
 */
#include "framework/XMLWriter.h"

#include "framework/XmlEntityText.h"

namespace Sexy {

XMLWriter::XMLWriter()
{
    // The byte-order mark goes into the pending bytes before any text, and flushing keeps the
    // order, so it ends up first in the file.
    mPending[0] = 0xEF;
    mPending[1] = 0xBB;
    mPending[2] = 0xBF;
    mPendingCount = 3;
}

XMLWriter::~XMLWriter()
{
    CloseFile();
}

bool XMLWriter::IsValidName(const std::u16string& name)
{
    for (char16_t unit : name) {
        const bool letter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
        const bool digit = unit >= u'0' && unit <= u'9';
        if (!letter && !digit && unit != u'_') return false;
    }
    return true;
}

void XMLWriter::Fail(const std::u16string& text)
{
    mFailed = true;
    mErrorText = text;
}

void XMLWriter::Warn(const std::u16string& text)
{
    // Warnings wait in a queue because a comment cannot stand inside a start tag. One raised by an
    // attribute comes out at the next StartElement or StopElement, once the tag is closed.
    mPendingWarnings.push_back(u"WARNING: " + text);
}

void XMLWriter::WritePendingWarnings()
{
    while (!mPendingWarnings.empty()) {
        WriteText(u"<!--  " + mPendingWarnings.back() + u" -->\n");
        mPendingWarnings.pop_back();
    }
}

void XMLWriter::FlushPending()
{
    mOutput.WriteBytes(mPending, mPendingCount);
    mPendingCount = 0;
}

void XMLWriter::WriteText(const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // One character takes at most four bytes, so room is made before encoding: with 251 bytes
        // pending it still fits and gives 255, with 252 the array is flushed first.
        if (mPendingCount + 4 > 255) FlushPending();
        uint32_t unit = text[i];
        // A whole surrogate pair becomes one four-byte character, which every XML reader takes; a lone
        // surrogate keeps the three-byte form of its value.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For the pair D83D DE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below
            // as F0 9F 98 80. The extra step of i skips the second half.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        uint8_t* out = mPending + mPendingCount;
        if (unit < 0x80) {
            out[0] = uint8_t(unit);
            mPendingCount += 1;
        } else if (unit < 0x800) {
            out[0] = uint8_t(0xC0 | (unit >> 6));
            out[1] = uint8_t(0x80 | (unit & 0x3F));
            mPendingCount += 2;
        } else if (unit < 0x10000) {
            out[0] = uint8_t(0xE0 | (unit >> 12));
            out[1] = uint8_t(0x80 | ((unit >> 6) & 0x3F));
            out[2] = uint8_t(0x80 | (unit & 0x3F));
            mPendingCount += 3;
        } else {
            out[0] = uint8_t(0xF0 | (unit >> 18));
            out[1] = uint8_t(0x80 | ((unit >> 12) & 0x3F));
            out[2] = uint8_t(0x80 | ((unit >> 6) & 0x3F));
            out[3] = uint8_t(0x80 | (unit & 0x3F));
            mPendingCount += 4;
        }
    }
}

bool XMLWriter::OpenFile(const std::u16string& path)
{
    mFileName = path;
    mFailed = false;
    return true;
}

bool XMLWriter::StartElement(const std::u16string& name)
{
    if (mFailed) return false;
    // The parent's start tag must be closed before warnings or the child are written. The flag
    // stays set, as it then stands for the new tag.
    if (mAttributesOpen) WriteText(u">\n");
    if (!IsValidName(name)) Warn(name + u" is an Invalid Node Name.");
    WritePendingWarnings();
    mOpenElements.push_back(name);
    // Counting from 1 after the push leaves the root without a tab and gives its children one.
    // StopElement gets the same number by counting from 0 after its pop.
    for (size_t i = 1; i < mOpenElements.size(); ++i) WriteText(u"\t");
    WriteText(u"<" + name);
    mAttributesOpen = true;
    return true;
}

bool XMLWriter::WriteAttribute(const std::u16string& name, const std::u16string& value)
{
    if (mFailed) return false;
    if (!mAttributesOpen) {
        if (!mOpenElements.empty()) {
            Fail(u"Attributes Section already closed for " + mOpenElements.back());
        } else {
            Fail(u"No Element Nodes Open for Writing Attributes.");
        }
        return false;
    }
    if (!IsValidName(name)) Warn(name + u" is an invalid Attribute Name.");
    WriteText(u" " + name + u"=\"" + XMLEncodeString(value) + u"\"");
    return true;
}

bool XMLWriter::WriteElementText(const std::u16string& text)
{
    if (mFailed) return false;
    if (mOpenElements.empty()) {
        Fail(u"No Element Nodes Open for Writing Element Text.");
        return false;
    }
    if (mAttributesOpen) {
        WriteText(u">");
        mAttributesOpen = false;
    }
    // The name is copied because pop_back destroys the string that back() refers to.
    const std::u16string name = mOpenElements.back();
    mOpenElements.pop_back();
    WriteText(text);
    WriteText(u"</" + name + u">\n");
    return true;
}

bool XMLWriter::StopElement()
{
    if (mFailed) return false;
    if (mOpenElements.empty()) {
        Fail(u"Stop Element Calls do not match StartElement Calls.");
        return false;
    }
    const std::u16string name = mOpenElements.back();
    mOpenElements.pop_back();
    // A start tag still open means the element had neither children nor text, so it is closed in
    // place without an end tag.
    if (mAttributesOpen) {
        WriteText(u"/>\n");
    } else {
        for (size_t i = 0; i < mOpenElements.size(); ++i) WriteText(u"\t");
        WriteText(u"</" + name + u">\n");
    }
    // Without this reset the next StartElement would write a stray closing bracket, and
    // WriteAttribute would accept attributes for an element already ended.
    mAttributesOpen = false;
    WritePendingWarnings();
    return true;
}

bool XMLWriter::CloseFile()
{
    if (mClosed) return true;
    // Set before the work, so the destructor does not write again after an explicit call. A failed
    // attempt is not repeated either, and only the first call reports its result.
    mClosed = true;
    // A failed writer cannot end its elements: the document would be cut short, so none is written.
    if (mFailed && !mOpenElements.empty()) return false;
    while (!mOpenElements.empty()) StopElement();
    // The last bytes of the document are still in the pending array and would be lacking in the
    // file without this flush.
    FlushPending();
    if (mFileName.empty()) {
        Fail(u"File not Open");
        return false;
    }
    return WriteBufferToFile(mFileName, mOutput);
}

}  // namespace Sexy

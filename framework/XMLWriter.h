#pragma once
// Writes an XML document element by element into memory and saves it as a UTF-8 file (with a leading
// byte-order mark, without declaration) when it is closed. Elements nest with one tab of indent per
// level; an element that holds only text keeps it on its start tag's line. Names that are not made of
// ASCII letters, digits and '_' are written anyway, with a warning comment before them. The first
// failure is kept as the error text and every later writing operation refuses to work.

#include "framework/Buffer.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Sexy {

class XMLWriter {
public:
    XMLWriter();
    // Closes the document (writing the file when it was opened).
    virtual ~XMLWriter();

    // Remembers the file name (nothing is opened yet) and clears the failed flag.
    bool OpenFile(const std::u16string& path);
    bool StartElement(const std::u16string& name);
    // Adds an attribute to the start tag still open; the value is entity-encoded.
    bool WriteAttribute(const std::u16string& name, const std::u16string& value);
    // Ends the innermost element with the text (written as given) as its content.
    bool WriteElementText(const std::u16string& text);
    bool StopElement();
    // Ends the open elements and writes the file. A writer that failed with elements still open writes
    // nothing and returns false. Returns true at once the second time.
    bool CloseFile();

    bool HasFailed() const { return mFailed; }
    const std::u16string& GetErrorText() const { return mErrorText; }

private:
    void Fail(const std::u16string& text);
    void Warn(const std::u16string& text);
    void WritePendingWarnings();
    void WriteText(const std::u16string& text);
    void FlushPending();
    static bool IsValidName(const std::u16string& name);

    int32_t mPendingCount = 0;
    uint8_t mPending[256] = {};
    Buffer mOutput;
    std::u16string mFileName;
    std::u16string mErrorText;
    bool mFailed = false;
    bool mAttributesOpen = false;
    bool mClosed = false;
    std::deque<std::u16string> mOpenElements;
    std::deque<std::u16string> mPendingWarnings;
};

}  // namespace Sexy

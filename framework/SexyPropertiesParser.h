#pragma once
// Reads a property file into a property set. The form follows the extension of the file-name part:
// "xml" (any letter case) is the XML text form, anything else the binary form ("skbp"). Values already
// in the set stay; values read overwrite equal keys of the same kind. Files are outside input: every read
// is bounded by the bytes present and no count from a file sizes an allocation.
//
// Text form: root "Properties" with children "Boolean", "Integer", "Double", "String" (attribute "id",
// the value as the element's text) and "StringVector" (attribute "id", one "String" child per element).
// The first invalid value fails the parse; values before it stay. Paths beginning with "res" are read
// through the resource layer, others from disk.
//
// The failed flag only goes from false to true; a parser that failed once reports failure for every
// later text parse.

#include "platform/yasper.h"

#include <string>

namespace pugi {
class xml_document;
}

namespace Sexy {

class SexyProperties;

class SexyPropertiesParser {
public:
    explicit SexyPropertiesParser(SexyProperties* properties);
    virtual ~SexyPropertiesParser();

    virtual SexyProperties* GetProperties() const { return mProperties; }
    virtual void SetProperties(SexyProperties* properties) { mProperties = properties; }

    bool ParsePropertiesFile(const std::u16string& path);
    bool ParsePropertiesFileBinary(const std::u16string& path);

    bool HadError() const { return mFailed; }
    const std::u16string& GetErrorText() const { return mErrorText; }

private:
    void Fail(const std::u16string& text);
    bool ParseXmlDocument();
    bool StoreValue(const std::u16string& kind, const std::u16string& key, const std::u16string& text);

    yasper::ptr<pugi::xml_document> mDocument;
    std::u16string mErrorText;
    bool mFailed = false;
    SexyProperties* mProperties;
};

}  // namespace Sexy

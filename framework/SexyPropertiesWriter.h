#pragma once
// Writes a whole property set to a file, in the XML text form when the extension is "xml" (any letter
// case), otherwise in the binary form ("skbp"). The file is replaced whole, through a temporary file, so
// a failed write keeps the old one. The first failure is kept as the error text and logged.

#include <string>

namespace Sexy {

class SexyProperties;

class SexyPropertiesWriter {
public:
    explicit SexyPropertiesWriter(SexyProperties* properties) : mProperties(properties) {}
    virtual ~SexyPropertiesWriter() = default;

    virtual SexyProperties* GetProperties() const { return mProperties; }
    virtual void SetProperties(SexyProperties* properties) { mProperties = properties; }
    virtual bool WritePropertiesFile(const std::u16string& path);
    virtual bool WritePropertiesFileBinary(const std::u16string& path);
    virtual std::u16string GetErrorText() const { return mErrorText; }
    virtual bool HadError() const { return mFailed; }
    // Records the first failure (later ones change nothing); always false.
    virtual bool Fail(const std::u16string& text);

private:
    SexyProperties* mProperties;
    std::u16string mErrorText;
    bool mFailed = false;
};

}  // namespace Sexy

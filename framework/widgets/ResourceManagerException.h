#pragma once
// Raised by the resource getters when a resource is unknown or not loaded. The message is the resource
// manager's last error at the time of the throw.

#include <stdexcept>
#include <string>

namespace Sexy {

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(const std::u16string& message);
    const char* what() const noexcept override { return mNarrow.c_str(); }
    const std::u16string& GetMessage() const { return mMessage; }

private:
    std::u16string mMessage;
    std::string mNarrow;
};

}  // namespace Sexy

// The one error the particle library throws: loading an effect file, preparing its textures or creating an
// emitter failed. The message says which file and what was wrong; the library stays usable afterwards.
#pragma once

#include <string>

namespace PyroParticles {

class CPyroException {
public:
    explicit CPyroException(std::string message);

    const char* GetExceptionMessage() const;

private:
    std::string mMessage;
};

}  // namespace PyroParticles

/*
 * Owns its message text, so the returned pointer is valid only while the exception lives.
 */
#include "platform/particles/CPyroException.h"

#include <utility>

namespace PyroParticles {

CPyroException::CPyroException(std::string message) : mMessage(std::move(message)) {}

const char* CPyroException::GetExceptionMessage() const
{
    return mMessage.c_str();
}

}  // namespace PyroParticles

#pragma once
// The one error of the serializer. A saved game is outside input: a wrong tag, a length or count that
// does not fit the bytes, an object id of the wrong class or without a body all raise it, and so does
// an object graph that cannot be written consistently. The load or save that meets it fails as a whole;
// its caller logs what() and tells the player that the saved game cannot be loaded (or was not saved).

#include <stdexcept>
#include <string>

namespace Sexy {

class SerializeError : public std::runtime_error {
public:
    explicit SerializeError(const std::string& message);
};

// Throws a SerializeError with the text built from a printf-style format.
[[noreturn]] void ThrowSerializeError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Sexy

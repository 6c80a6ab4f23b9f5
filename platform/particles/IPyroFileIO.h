// The program's side of reading an effect file: the library reads the whole file through this interface
// during the load call and keeps nothing of it afterwards.
#pragma once

namespace PyroParticles {

class IPyroFileIO {
public:
    // Copies n bytes from the current position; returns n, or -1 (and copies nothing) when they are not all there.
    virtual int Read(void* dst, int n) = 0;
    virtual int Write(const void* src, int n) = 0;
    // origin 0: from the start, 1: from the current position, 2: back from the end. Returns 0 on success.
    virtual int Seek(int offset, int origin) = 0;
    virtual int Tell() = 0;
    virtual ~IPyroFileIO() = default;
};

}  // namespace PyroParticles

#pragma once
// The traditional PKWARE zip encryption ("ZipCrypto"): three 32-bit keys initialised from the password
// and updated with every plain byte. Each encrypted member starts with a 12-byte header whose last plain
// byte must match the member's check byte (high byte of its CRC, or of its DOS time when the CRC follows
// the data). The game decrypts; the data packer encrypts.

#include <cstddef>
#include <cstdint>

class KZipCipher {
public:
    static constexpr std::size_t kHeaderSize = 12;

    explicit KZipCipher(const char* password);

    // Decrypts the 12-byte header; true when its last byte equals the check byte (a wrong password fails
    // this test with a probability of 255 in 256; the CRC check after inflating catches the rest).
    bool openHeader(const unsigned char* header, uint8_t checkByte);
    // Decrypts data in place.
    void decrypt(unsigned char* data, std::size_t size);

    // Encrypts a member's header in place: the caller fills its first 11 bytes with random bytes, the
    // last becomes the check byte. Then the member's data follows through encrypt().
    void sealHeader(unsigned char* header, uint8_t checkByte);
    // Encrypts data in place.
    void encrypt(unsigned char* data, std::size_t size);

private:
    void updateKeys(uint8_t plain);
    uint8_t keyStreamByte() const;

    uint32_t mKeys[3];
};

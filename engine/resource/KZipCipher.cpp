#include "engine/resource/KZipCipher.h"

#include <zlib.h>

namespace {

// One step of the CRC-32 used by zip (reflected polynomial 0xEDB88320) over one byte.
uint32_t crcStep(uint32_t crc, uint8_t byte)
{
    static const z_crc_t* table = get_crc_table();
    return static_cast<uint32_t>(table[(crc ^ byte) & 0xFFu]) ^ (crc >> 8);
}

}  // namespace

KZipCipher::KZipCipher(const char* password) : mKeys{0x12345678u, 0x23456789u, 0x34567890u}
{
    for (const char* p = password; p && *p; ++p) updateKeys(static_cast<uint8_t>(*p));
}

void KZipCipher::updateKeys(uint8_t plain)
{
    mKeys[0] = crcStep(mKeys[0], plain);
    mKeys[1] = (mKeys[1] + (mKeys[0] & 0xFFu)) * 134775813u + 1u;
    mKeys[2] = crcStep(mKeys[2], static_cast<uint8_t>(mKeys[1] >> 24));
}

uint8_t KZipCipher::keyStreamByte() const
{
    uint32_t temp = (mKeys[2] | 2u) & 0xFFFFu;
    return static_cast<uint8_t>((temp * (temp ^ 1u)) >> 8);
}

void KZipCipher::decrypt(unsigned char* data, std::size_t size)
{
    // The same steps as updateKeys and keyStreamByte, with the keys and the table in locals: the bytes
    // written through data may alias the members, which would make every byte reload and store all
    // three keys. Whole archive members go through here, so this loop is much of a member's read.
    const z_crc_t* table = get_crc_table();
    uint32_t key0 = mKeys[0], key1 = mKeys[1], key2 = mKeys[2];
    for (std::size_t i = 0; i < size; ++i) {
        const uint32_t temp = (key2 | 2u) & 0xFFFFu;
        const uint8_t plain = static_cast<uint8_t>(data[i] ^ static_cast<uint8_t>((temp * (temp ^ 1u)) >> 8));
        key0 = static_cast<uint32_t>(table[(key0 ^ plain) & 0xFFu]) ^ (key0 >> 8);
        key1 = (key1 + (key0 & 0xFFu)) * 134775813u + 1u;
        key2 = static_cast<uint32_t>(table[(key2 ^ (key1 >> 24)) & 0xFFu]) ^ (key2 >> 8);
        data[i] = plain;
    }
    mKeys[0] = key0;
    mKeys[1] = key1;
    mKeys[2] = key2;
}

bool KZipCipher::openHeader(const unsigned char* header, uint8_t checkByte)
{
    unsigned char plain[kHeaderSize];
    for (std::size_t i = 0; i < kHeaderSize; ++i) plain[i] = header[i];
    decrypt(plain, kHeaderSize);
    return plain[kHeaderSize - 1] == checkByte;
}

void KZipCipher::encrypt(unsigned char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        uint8_t plain = data[i];
        data[i] = static_cast<uint8_t>(plain ^ keyStreamByte());
        updateKeys(plain);
    }
}

void KZipCipher::sealHeader(unsigned char* header, uint8_t checkByte)
{
    header[kHeaderSize - 1] = checkByte;
    encrypt(header, kHeaderSize);
}

/*
 * Decrypts password-protected zip data in place with the traditional zip stream cipher. The
 * password seeds three 32-bit keys, and each recovered plain byte advances them. The keys carry
 * over between calls, so an entry's encrypted header goes through openHeader first and its data
 * then through decrypt in stored order.
 */
#include "engine/KZipCipher.h"

#include <zlib.h>

namespace {

// One step of the CRC-32 used by zip (reflected polynomial 0xEDB88320) over one byte.
std::uint32_t crcStep(std::uint32_t crc, std::uint8_t byte) {
    static const z_crc_t* table = get_crc_table();
    return static_cast<std::uint32_t>(table[(crc ^ byte) & 0xFFu]) ^ (crc >> 8);
}

} // namespace

KZipCipher::KZipCipher(const char* password) : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
    for (const char* p = password; p && *p; ++p) updateKeys(static_cast<std::uint8_t>(*p));
}

void KZipCipher::updateKeys(std::uint8_t plain) {
    keys_[0] = crcStep(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFFu)) * 134775813u + 1u;
    keys_[2] = crcStep(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

std::uint8_t KZipCipher::keyStreamByte() const {
    std::uint32_t temp = (keys_[2] | 2u) & 0xFFFFu;
    return static_cast<std::uint8_t>((temp * (temp ^ 1u)) >> 8);
}

void KZipCipher::decrypt(unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t plain = static_cast<std::uint8_t>(data[i] ^ keyStreamByte());
        // The key stream depends on the plain bytes, so the keys advance with the decrypted value,
        // not the stored one.
        updateKeys(plain);
        data[i] = plain;
    }
}

bool KZipCipher::openHeader(const unsigned char* header, std::uint8_t checkByte) {
    unsigned char plain[kHeaderSize];
    for (std::size_t i = 0; i < kHeaderSize; ++i) plain[i] = header[i];
    decrypt(plain, kHeaderSize);
    return plain[kHeaderSize - 1] == checkByte;
}

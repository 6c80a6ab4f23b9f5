#pragma once
// Key hashing of the hash dictionaries, and their bucket sizes. These fix the order in which a
// dictionary visits its entries, and saved games and scripts see that order, so they must not change.

#include "core/AvString.h"

#include <cstdint>
#include <string>

namespace Sexy {

template <class K>
struct AvHash;  // integers, 64-bit integers, pointers and strings below

template <>
struct AvHash<int> {
    uint32_t operator()(int key) const { return static_cast<uint32_t>(key); }
};

template <>
struct AvHash<unsigned int> {
    uint32_t operator()(unsigned int key) const { return key; }
};

// 64-bit keys hash to their low half.
template <>
struct AvHash<unsigned long> {
    uint32_t operator()(unsigned long key) const { return static_cast<uint32_t>(key); }
};

template <>
struct AvHash<unsigned long long> {
    uint32_t operator()(unsigned long long key) const { return static_cast<uint32_t>(key); }
};

// Pointers hash to their address (its low 32 bits).
template <class T>
struct AvHash<T*> {
    uint32_t operator()(const T* key) const { return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(key)); }
};

// h = 5h + c over every byte, each byte taken as a signed 8-bit value.
inline uint32_t AvHashText(const std::string& text)
{
    uint32_t h = 0;
    for (char c : text) h = 5u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h;
}

template <>
struct AvHash<std::string> {
    uint32_t operator()(const std::string& key) const { return AvHashText(key); }
};

template <>
struct AvHash<AvString> {
    uint32_t operator()(const AvString& key) const { return AvHashText(key); }
};

// The smallest listed prime that is not below n; the last prime for anything larger.
uint32_t AvHashNextBucketCount(uint64_t n);

}  // namespace Sexy

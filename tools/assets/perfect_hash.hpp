#pragma once
// The hash shared by the asset generator and the lookup it emits: both sides must agree bit for
// bit, so it lives in one header. Keys go to one of a few buckets; each bucket carries a pair of
// displacements that sends its keys to distinct slots of a table exactly as long as the key list.
#include <cstdint>
#include <string_view>

namespace assets_gen {

struct Displacement {
    std::uint32_t d1;
    std::uint32_t d2;
};

// FNV-1a over the key, started from the seed and finished with a 64-bit avalanche.
constexpr std::uint64_t key_hash(std::string_view key, std::uint64_t seed) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
    for (char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

constexpr std::uint64_t second_hash(std::uint64_t h) {
    h += 0x9e3779b97f4a7c15ULL;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

constexpr std::size_t bucket_of(std::uint64_t h, std::size_t buckets) { return static_cast<std::size_t>(h % buckets); }

constexpr std::size_t slot_of(std::uint64_t h, Displacement d, std::size_t slots) {
    const std::uint64_t g = second_hash(h);
    const std::uint64_t f1 = (g & 0xffffffffULL) % slots;
    const std::uint64_t f2 = (g >> 32) % slots;
    return static_cast<std::size_t>((f1 + d.d1 * f2 + d.d2) % slots);
}

}  // namespace assets_gen

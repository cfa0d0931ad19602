// Keys in files for the catalogue answer table (FirstRowTable), and the plain answer it is
// checked against: a map of each key to its first row, file after file. Used by the table's
// tests and its fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Classes/EquipmentList/FirstRowTable.h"

namespace zentatest::firstrows {

// How keys are hashed: as the catalogue answers hash them, all to one value, or from their
// first eight bytes (the first byte picks the partition), so a fuzzer can place them.
enum class Hashing { Standard, One, Leading };

// Files of keys, as a FirstRowTable source.
class KeySource
{
public:
    explicit KeySource(bool oneHash) : m_hashing(oneHash ? Hashing::One : Hashing::Standard) {}
    explicit KeySource(Hashing hashing) : m_hashing(hashing) {}

    void addFile(std::vector<std::string> keys)
    {
        std::vector<uint64_t> hashes;
        for (const std::string& key : keys)
            hashes.push_back(hashOf(key));
        m_keys.push_back(std::move(keys));
        m_hashes.push_back(std::move(hashes));
    }

    uint64_t hashOf(std::string_view key) const
    {
        switch (m_hashing) {
        case Hashing::One:
            return 0x9E3779B97F4A7C15ull;
        case Hashing::Leading: {
            uint64_t hash = 0;
            for (size_t i = 0; i < 8; ++i)
                hash = (hash << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
            return hash;
        }
        case Hashing::Standard:
            break;
        }
        return std::hash<std::string_view>()(key);
    }

    size_t files() const { return m_keys.size(); }
    size_t rows(size_t file) const { return m_keys[file].size(); }
    uint64_t hash(size_t file, size_t row) const { return m_hashes[file][row]; }
    std::string_view key(size_t file, size_t row) const { return m_keys[file][row]; }

    // Every key stored, each once.
    std::vector<std::string> storedKeys() const
    {
        std::set<std::string> seen;
        std::vector<std::string> keys;
        for (const auto& file : m_keys)
            for (const std::string& key : file)
                if (seen.insert(key).second)
                    keys.push_back(key);
        return keys;
    }

    // Per key asked, the (file, row) of its first row; (-1, -1) when none.
    std::vector<std::pair<long, long>> referenceAnswers(const std::vector<std::string>& asked) const
    {
        std::map<std::string, std::pair<long, long>> first;
        for (size_t f = 0; f < m_keys.size(); ++f)
            for (size_t r = 0; r < m_keys[f].size(); ++r)
                first.emplace(m_keys[f][r], std::make_pair(long(f), long(r)));
        std::vector<std::pair<long, long>> answers;
        for (const std::string& key : asked) {
            const auto found = first.find(key);
            answers.push_back(found == first.end() ? std::make_pair(-1L, -1L) : found->second);
        }
        return answers;
    }

    // The table's answers to the same keys.
    std::vector<std::pair<long, long>> tableAnswers(const std::vector<std::string>& asked,
                                                    size_t threads) const
    {
        zenta::equipmentlist::FirstRowTable table;
        table.fill(*this, threads);
        std::vector<std::pair<long, long>> answers;
        for (const std::string& key : asked) {
            zenta::equipmentlist::FirstRowTable::Place place;
            if (table.find(*this, hashOf(key), key, place))
                answers.emplace_back(long(place.file), long(place.row));
            else
                answers.emplace_back(-1, -1);
        }
        return answers;
    }

private:
    Hashing m_hashing;
    std::vector<std::vector<std::string>> m_keys;
    std::vector<std::vector<uint64_t>> m_hashes;
};

// `count` different keys, some holding NUL, whose standard hashes fall in `partition` of the
// table (-1: any) and have `lowByte` as their lowest byte (-1: any), so they crowd one run of
// slots whatever the partition's size.
inline std::vector<std::string> keysOf(size_t count, int partition, int lowByte,
                                       const std::string& prefix)
{
    using zenta::equipmentlist::FirstRowTable;
    std::vector<std::string> keys;
    for (uint64_t i = 0; keys.size() < count; ++i) {
        std::string key = prefix + ":" + std::to_string(i);
        if (i % 7 == 0)
            key += std::string("\0n", 2);
        const uint64_t hash = std::hash<std::string_view>()(key);
        if (partition >= 0 && FirstRowTable::partitionOf(hash) != size_t(partition))
            continue;
        if (lowByte >= 0 && (hash & 0xff) != uint64_t(lowByte))
            continue;
        keys.push_back(std::move(key));
    }
    return keys;
}

// The first `size` keys spread over three files in an order set by `seed`, about one row in
// four repeating a key given before (in its file or an earlier one).
inline void spread(KeySource& source, const std::vector<std::string>& keys, size_t size,
                   unsigned seed)
{
    uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    std::vector<std::vector<std::string>> files(3);
    std::vector<std::string> given;
    for (size_t i = 0; i < size; ++i) {
        const size_t file = std::min<size_t>(files.size() - 1, i * files.size() / size + next(2));
        if (!given.empty() && next(4) == 0)
            files[file].push_back(given[next(uint32_t(given.size()))]);
        files[file].push_back(keys[i]);
        given.push_back(keys[i]);
    }
    for (auto& file : files)
        source.addFile(std::move(file));
}

} // namespace zentatest::firstrows

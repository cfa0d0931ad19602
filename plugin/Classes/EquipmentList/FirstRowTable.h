#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "Classes/Platform/PageAdvice.h"
#include "Classes/Platform/Workers.h"

namespace zenta::equipmentlist {

// Where the first row of each key lies among rows given file after file, row after row: an
// open-addressed table in partitions of the hashes, filled side by side, one thread per
// partition, each in folder and table order. A partition has room for twice the rows hashed
// into it, counted before it is filled, so it never fills: every insert and look-up meets an
// empty slot, whatever the keys.
//
// A source gives: size_t files() const; size_t rows(size_t file) const;
// uint64_t hash(size_t file, size_t row) const; std::string_view key(size_t file, size_t row)
// const. Equal keys have equal hashes. Look-ups may come from several threads at once.
class FirstRowTable
{
public:
    // A row: its file and its place in that file.
    struct Place
    {
        size_t file = 0;
        size_t row = 0;
    };

    static constexpr int kPartitionBits = 4;
    static constexpr size_t kPartitions = size_t(1) << kPartitionBits;
    // The fewest slots of a partition.
    static constexpr size_t kSmallest = 16;

    static size_t partitionOf(uint64_t hash)
    {
        return static_cast<size_t>(hash >> (64 - kPartitionBits));
    }

    template <class Source>
    void fill(const Source& source, size_t threads)
    {
        // Rows are numbered across the files, from 1 (0: an empty slot).
        m_fileStarts.assign(1, 0);
        for (size_t f = 0; f < source.files(); ++f) {
            if (source.rows(f) > kMostRows - m_fileStarts.back())
                throw std::length_error("too many catalogue rows");
            m_fileStarts.push_back(m_fileStarts.back() + source.rows(f));
        }
        // Rows per partition, counted file by file side by side.
        std::vector<std::array<size_t, kPartitions>> counts(source.files()); // zeros
        RunOnWorkers(source.files(), threads, [&source, &counts](size_t f) {
            std::array<size_t, kPartitions>& own = counts[f];
            const size_t rows = source.rows(f);
            for (size_t r = 0; r < rows; ++r)
                ++own[partitionOf(source.hash(f, r))];
        });
        size_t capacity = 0;
        for (size_t p = 0; p < kPartitions; ++p) {
            size_t rows = 0;
            for (const auto& file : counts)
                rows += file[p];
            size_t room = kSmallest;
            while (room < 2 * rows)
                room *= 2;
            m_partitions[p] = {capacity, room - 1};
            capacity += room;
        }
        // Some megabytes for the catalogues of a real installation, new memory on a first list:
        // a slot holds only part of the hash and the row's number. Each partition's pages are
        // touched by the thread that fills it.
        const size_t bytes = capacity * sizeof(Slot);
        m_slots = std::unique_ptr<Slot, FreeSlots>(
            static_cast<Slot*>(zenta::allocateInHugePages(bytes)), FreeSlots{bytes});
        RunOnWorkers(kPartitions, threads, [this, &source](size_t partition) {
            const Partition& part = m_partitions[partition];
            Slot* const own = m_slots.get() + part.base;
            std::uninitialized_value_construct_n(own, part.mask + 1);
            for (size_t f = 0; f < source.files(); ++f) {
                const size_t rows = source.rows(f);
                for (size_t r = 0; r < rows; ++r) {
                    // Slots lie far apart: each is asked for some rows before it is needed.
                    constexpr size_t kAhead = 16;
                    if (r + kAhead < rows) {
                        const uint64_t ahead = source.hash(f, r + kAhead);
                        if (partitionOf(ahead) == partition)
                            __builtin_prefetch(own + (ahead & part.mask));
                    }
                    const uint64_t hash = source.hash(f, r);
                    if (partitionOf(hash) != partition)
                        continue;
                    // The row's key is read only when a slot's tag matches its hash.
                    Slot* slot =
                        slotFor(source, hash, [&source, f, r] { return source.key(f, r); });
                    if (!slot) // cannot be: the partition has room for all its rows
                        throw std::length_error("catalogue answer table full");
                    if (slot->row == 0)
                        *slot = {tagOf(hash), static_cast<uint32_t>(m_fileStarts[f] + r + 1)};
                }
            }
        });
    }

    // The first row with this key; false when none.
    template <class Source>
    bool find(const Source& source, uint64_t hash, std::string_view key, Place& place) const
    {
        if (!m_slots)
            return false;
        const Slot* slot = slotFor(source, hash, [key] { return key; });
        if (!slot || slot->row == 0)
            return false;
        place = placeOf(slot->row);
        return true;
    }

private:
    // Part of a row's hash, told apart from the bits that place it, and the row's number.
    struct Slot
    {
        uint32_t tag = 0;
        uint32_t row = 0; // from 1; 0: empty
    };
    static constexpr size_t kMostRows = UINT32_MAX - 1;

    static uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

    struct Partition
    {
        size_t base = 0;
        size_t mask = 0; // its slots less one
    };
    struct FreeSlots
    {
        FreeSlots() noexcept : bytes(0) {}
        explicit FreeSlots(size_t size) noexcept : bytes(size) {}
        void operator()(Slot* table) const { zenta::freeInHugePages(table, bytes); }
        size_t bytes;
    };

    // The file and place of the row numbered `number`.
    Place placeOf(uint32_t number) const
    {
        const size_t index = number - 1;
        // The last file that starts at or before it: files without rows start where the next
        // one does.
        const auto next = std::upper_bound(m_fileStarts.begin(), m_fileStarts.end(), index);
        const size_t file = static_cast<size_t>(next - m_fileStarts.begin()) - 1;
        return {file, index - m_fileStarts[file]};
    }

    // The slot holding the key keyOf() gives, or the empty slot where it would go; null only when
    // every slot of its partition was met, which the sizing rules out.
    template <class Source, class Key>
    Slot* slotFor(const Source& source, uint64_t hash, Key keyOf) const
    {
        const Partition& part = m_partitions[partitionOf(hash)];
        Slot* const own = m_slots.get() + part.base;
        const uint32_t tag = tagOf(hash);
        size_t i = hash & part.mask;
        for (size_t probes = 0; probes <= part.mask; ++probes, i = (i + 1) & part.mask) {
            Slot& slot = own[i];
            if (slot.row == 0)
                return &slot;
            if (slot.tag == tag) {
                const Place place = placeOf(slot.row);
                if (source.key(place.file, place.row) == keyOf())
                    return &slot;
            }
        }
        return nullptr;
    }

    std::array<Partition, kPartitions> m_partitions{};
    // Where each file's rows start in the numbering, and where they end.
    std::vector<size_t> m_fileStarts;
    std::unique_ptr<Slot, FreeSlots> m_slots;
};

} // namespace zenta::equipmentlist

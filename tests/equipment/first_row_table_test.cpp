// The catalogue answer table against a plain map of first rows, over generated key sets: every
// size from none to thousands of keys, keys crowded into one partition or onto one slot, equal
// hashes of different keys, repeated keys (the first row answers) and keys never stored.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Classes/EquipmentList/FirstRowTable.h"
#include "firstrowtable_reference.h"
#include "watchdog.h"

using zenta::equipmentlist::FirstRowTable;
using zentatest::firstrows::KeySource;

namespace {

// The table compared with the map on the source, every stored key and `missing` asked; a table
// that never answers ends the test binary within seconds.
void expectSameAnswers(const KeySource& source, const std::vector<std::string>& missing,
                       const std::string& what)
{
    std::vector<std::string> asked = source.storedKeys();
    asked.insert(asked.end(), missing.begin(), missing.end());
    std::vector<std::pair<long, long>> answers;
    {
        const zentatest::Watchdog watchdog(std::chrono::seconds(20), "the answer table: " + what);
        answers = source.tableAnswers(asked, 3);
    }
    EXPECT_EQ(answers, source.referenceAnswers(asked)) << what;
}

struct KeySet
{
    const char* name;
    // Keys of this partition only (-1: any), with this lowest hash byte (-1: any).
    int partition;
    int lowByte;
    // Hashes all equal: only the keys tell them apart.
    bool oneHash;
};

TEST(FirstRowTable, AnswersAsAMapOfFirstRowsAtEverySize)
{
    const KeySet sets[] = {
        {"any keys", -1, -1, false},
        {"keys of one partition", 5, -1, false},
        {"keys of one partition and one run of slots", 11, 3, false},
        {"keys of the last partition", int(FirstRowTable::kPartitions) - 1, -1, false},
        {"different keys of one hash", -1, -1, true},
    };
    for (const KeySet& set : sets) {
        SCOPED_TRACE(set.name);
        const size_t most = set.oneHash ? 400 : set.lowByte >= 0 ? 600 : 2500;
        const std::vector<std::string> keys =
            zentatest::firstrows::keysOf(most + 200, set.partition, set.lowByte, set.name);
        const std::vector<std::string> missing(keys.begin() + long(most), keys.end());
        // Every size to 64, then steps to the most; three files, some keys repeated.
        for (size_t size = 0; size <= most; size += size < 64 ? 1 : 1 + size / 6) {
            KeySource source(set.oneHash);
            zentatest::firstrows::spread(source, keys, size, unsigned(size));
            expectSameAnswers(source, missing, std::to_string(size) + " keys");
            if (HasFailure())
                return;
        }
    }
}

// Rows of one key in several files, and empty files between: the first file's first row answers.
TEST(FirstRowTable, FirstRowOfTheFirstFileAnswers)
{
    KeySource source(false);
    source.addFile({});
    source.addFile({"b", "a", "b", "a"});
    source.addFile({});
    source.addFile({"a", "c", "b", std::string("a\0x", 3), "c"});
    expectSameAnswers(source, {"", "d", std::string("a\0", 2)}, "files");
    const std::vector<std::pair<long, long>> answers = source.tableAnswers({"a", "b", "c"}, 2);
    const std::vector<std::pair<long, long>> expected = {{1, 1}, {1, 0}, {3, 1}};
    EXPECT_EQ(answers, expected);
}

// No file, or files without rows: every look-up ends, unanswered.
TEST(FirstRowTable, EmptySourcesAnswerNothing)
{
    for (int files = 0; files < 3; ++files) {
        KeySource source(false);
        for (int i = 0; i < files; ++i)
            source.addFile({});
        expectSameAnswers(source, {"", "a"}, std::to_string(files) + " files");
    }
    FirstRowTable unfilled;
    const KeySource none(false);
    FirstRowTable::Place place;
    EXPECT_FALSE(unfilled.find(none, 0, "", place));
}

} // namespace

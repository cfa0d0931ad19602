// The catalogue answer table against a plain map of first rows. The first byte picks the hashing
// (as the catalogue answers do, one hash for all, or the key's first bytes: the fuzzer places
// keys in partitions and slots at will) and the threads, the second how many numbered copies
// follow each key (so short inputs crowd a partition); the rest is keys, one a line, a line
// "\xff" starting the next file. Every key stored is asked, with a changed copy of each and the
// empty key.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "firstrowtable_reference.h"

using zentatest::firstrows::Hashing;
using zentatest::firstrows::KeySource;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const Hashing hashing = data[0] % 3 == 0   ? Hashing::Standard
                            : data[0] % 3 == 1 ? Hashing::One
                                               : Hashing::Leading;
    const size_t threads = 1 + (data[0] >> 7);
    const int copies = data[1] % 64;
    KeySource source(hashing);
    std::vector<std::string> file;
    std::vector<std::string> asked{""};
    std::string key;
    const auto endKey = [&] {
        if (key == "\xff") {
            source.addFile(std::move(file));
            file.clear();
        } else {
            asked.push_back(key + "~");
            file.push_back(key);
            for (int copy = 0; copy < copies; ++copy)
                file.push_back(key + "#" + std::to_string(copy));
        }
        key.clear();
    };
    for (size_t i = 2; i < size; ++i) {
        if (data[i] == '\n')
            endKey();
        else
            key += static_cast<char>(data[i]);
    }
    endKey();
    source.addFile(std::move(file));
    for (const std::string& stored : source.storedKeys())
        asked.push_back(stored);
    if (source.tableAnswers(asked, threads) != source.referenceAnswers(asked))
        std::abort();
    return 0;
}

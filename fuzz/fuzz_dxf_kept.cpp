// The writer of drawings read from files against the file read: whatever text the reader takes,
// the text written from it opens again and gives no handle to two records, and from the second
// save on, opening and writing again gives the same text.
#include <cstdio>
#include <memory>
#include <set>
#include <string_view>

#include "common.h"
#include "zhost_dxf.h"

namespace {

// The first record of the text written that shares its handle with another, or empty.
std::string sharedHandle(std::string_view text)
{
    std::set<std::string_view> seen;
    bool header = false;
    // A dimension style's handle is its 105; its 5 names an arrow block. A draw order table's
    // 5 groups after its own are sort handles, named after the entities they order.
    bool dimStyle = false;
    bool own = false;
    size_t at = 0;
    const auto line = [&]() {
        const size_t end = text.find("\r\n", at);
        std::string_view out = text.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? text.size() : end + 2;
        while (!out.empty() && out.front() == ' ')
            out.remove_prefix(1);
        return out;
    };
    while (at < text.size()) {
        const std::string_view code = line();
        const std::string_view value = line();
        if (code == "0") {
            dimStyle = value == "DIMSTYLE";
            own = true;
        }
        if (code == "2" && (value == "HEADER" || value == "CLASSES"))
            header = true;
        else if (code == "0" && value == "ENDSEC")
            header = false;
        else if (!header && own && ((code == "5" && !dimStyle) || code == "105")) {
            own = false;
            if (!seen.insert(value).second)
                return std::string(value);
        }
    }
    return std::string();
}

[[noreturn]] void fail(const std::string& what, const std::string& saved)
{
    std::fprintf(stderr, "%s\n(the text written is %zu bytes)\n", what.c_str(), saved.size());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(fuzzsupport::text(data, size), &error));
    if (!db)
        return 0;
    // Each text written gives no handle twice and opens again; from the second on, opening
    // and writing changes nothing (the first may still put a damaged file's groups in order).
    std::string saved = zhost::dxfText(db.get(), &error);
    std::string previous;
    for (int round = 0; round < 3; ++round) {
        const std::string shared = sharedHandle(saved);
        if (!shared.empty())
            fail("two records under handle " + shared, saved);
        if (round == 2 && saved != previous) {
            size_t at = 0;
            while (at < saved.size() && at < previous.size() && saved[at] == previous[at])
                ++at;
            fail("opened and written again, it differs at byte " + std::to_string(at) + ": \""
                     + saved.substr(at > 40 ? at - 40 : 0, 80) + "\"",
                 saved);
        }
        if (round == 2)
            break;
        std::unique_ptr<AcDbDatabase> again(zhost::loadDxfText(saved, &error));
        if (!again)
            fail("the text written does not open: " + error, saved);
        previous = std::move(saved);
        saved = zhost::dxfText(again.get(), &error);
    }
    fuzzsupport::abortIfObjectsOpen();
    return 0;
}

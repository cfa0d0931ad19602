// The drawing reader on arbitrary text: it refuses or loads, never crashes, leaks or hangs; the
// UTF-8 decoders of long strings agree with the wide one on the text.
#include "common.h"
#include "zhost_dxf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = fuzzsupport::text(data, size);
    // A long string of a UTF-8 file held as UTF-8 is, made wide, what the wide decoder gives.
    if (zhost::utf8ToWide(zhost::dxfDecodeUtf8(input))
        != zhost::dxfDecodeString(input, zhost::DxfCodepage::kUtf8))
        __builtin_trap();
    // So is one decoded into UTF-8 from pieces (a multiline text's, cut every few bytes as the
    // input's first byte says), in every code page; an older one's is its UTF-8 byte for byte.
    std::vector<std::string_view> pieces;
    const size_t every = size > 0 ? data[0] % 19 + 1 : 1;
    for (size_t at = 0; at < input.size(); at += every)
        pieces.push_back(std::string_view(input).substr(at, every));
    for (zhost::DxfCodepage codepage : {zhost::DxfCodepage::kUtf8, zhost::DxfCodepage::kAnsi1252,
                                        zhost::DxfCodepage::kAnsi1251}) {
        const std::string utf8 = zhost::dxfDecodeToUtf8(pieces, codepage);
        const std::wstring wide = zhost::dxfDecodeString(input, codepage);
        if (zhost::utf8ToWide(utf8) != wide
            || (codepage != zhost::DxfCodepage::kUtf8 && utf8 != zhost::wideToUtf8(wide)))
            __builtin_trap();
    }
    std::string error;
    AcDbDatabase* db = zhost::loadDxfText(input, &error);
    if (db) {
        // A loaded drawing must also write out again.
        zhost::dxfText(db, &error);
        delete db;
    }
    fuzzsupport::abortIfObjectsOpen();
    return 0;
}

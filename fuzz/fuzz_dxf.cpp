// The drawing reader on arbitrary text: it refuses or loads, never crashes, leaks or hangs; the
// UTF-8 decoder of long strings agrees with the wide one on the text.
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

// The drawing reader on arbitrary text: it refuses or loads, never crashes, leaks or hangs.
#include "common.h"
#include "zhost_dxf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    AcDbDatabase* db = zhost::loadDxfText(fuzzsupport::text(data, size), &error);
    if (db) {
        // A loaded drawing must also write out again.
        zhost::dxfText(db, &error);
        delete db;
    }
    fuzzsupport::abortIfObjectsOpen();
    return 0;
}

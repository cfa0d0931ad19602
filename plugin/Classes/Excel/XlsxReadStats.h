#pragma once

#include <cstddef>
#include <cstdint>

// How far one workbook read got: filled as the reader goes, so a refused read shows what it
// spent before it stopped.
struct XlsxReadStats
{
    uint64_t inflatedBytes = 0; // unpacked out of the archive
    size_t sharedStrings = 0;   // shared string items read
    size_t cells = 0;           // cell elements of the sheet read, blank ones included
};

#pragma once

#include <string>

#include "Classes/Excel/XlsxReadStats.h"
#include "Classes/Excel/XlsxSheet.h"

// Reads worksheets out of XLSX workbooks (a ZIP archive of XML parts); writes nothing.
class XlsxReader
{
public:
    XlsxReader() = delete;

    // A workbook with more is refused: no device list comes near, and each costs memory and
    // time to read (zip bombs of shared strings or of blank cells).
    static constexpr size_t kMaxSharedStrings = 200000;
    static constexpr size_t kMaxCells = 500000;

    // The sheet the workbook opens on (its first view's active tab; the first sheet when the
    // workbook names none). Throws std::runtime_error when the path holds no readable workbook
    // or one past the bounds (see ZipReader for the unpacked sizes). stats, when given, says
    // how far the read got, also when it throws.
    static XlsxSheet ReadActiveSheet(const std::string& path, XlsxReadStats* stats = nullptr);

    // "C5" gives row 4, column 2 (both from 0); false for anything that is no cell reference
    // inside the largest sheet ("A1" to "XFD1048576").
    static bool ParseCellReference(const std::string& reference, int& row, int& column);
};

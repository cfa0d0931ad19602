#pragma once

#include <string>

#include "XlsxSheet.h"

// Reads worksheets out of XLSX workbooks (a ZIP archive of XML parts); writes nothing.
class XlsxReader
{
public:
    XlsxReader() = delete;

    // The sheet the workbook opens on (its first view's active tab; the first sheet when the
    // workbook names none). Throws std::runtime_error when the path holds no readable workbook.
    static XlsxSheet ReadActiveSheet(const std::string& path);

    // "C5" gives row 4, column 2 (both from 0); false for anything that is no cell reference
    // inside the largest sheet ("A1" to "XFD1048576").
    static bool ParseCellReference(const std::string& reference, int& row, int& column);
};

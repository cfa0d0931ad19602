#pragma once

#include <string>
#include <vector>

#include "Classes/Records/KitDevice.h"

struct XlsxCell;

// Reads a device list out of an XLSX workbook: the active sheet's row 1 names the columns
// "Manufacturer", "Model" and "Quantity" (exact texts, any order); every later row with text
// in one of them is a device.
class ExcelImport
{
public:
    ExcelImport() = delete;

    // The devices in sheet order (id, kit_id and state empty). Throws std::runtime_error when
    // the file is no readable workbook or one of the three headers is missing.
    static std::vector<KitDevice> ReadDevicesFromExcel(std::string path);
};

// A cell's text: empty for a cell without a value, otherwise its text as stored, untrimmed.
std::string CellToString(const XlsxCell& cell);

/*
 * Turns the active sheet of an XLSX workbook into a list of KitDevice records, using XlsxReader to
 * read the sheet. The first row is mapped from header text to column, the three required headers
 * are checked, and every later row gives its Manufacturer, Model and Quantity cells unless all
 * three are empty.
 */
#include "Classes/Excel/ExcelImport.h"

#include "Classes/Excel/XlsxReader.h"

#include <map>
#include <stdexcept>

// A cell without a value gives an empty string, even when its text field is set.
std::string CellToString(const XlsxCell& cell)
{
    if (!cell.has_value())
        return std::string();
    return cell.to_string();
}

std::vector<KitDevice> ExcelImport::ReadDevicesFromExcel(std::string path)
{
    std::vector<KitDevice> devices;
    const XlsxSheet sheet = XlsxReader::ReadActiveSheet(path);

    // Header texts to their column; when a text repeats, the rightmost column names it.
    std::map<std::string, int> columns;
    // An empty sheet maps no headers, so the check below throws.
    if (sheet.rowCount() > 0) {
        for (int column = 0; column < sheet.columnCount(); ++column) {
            // Headers match exactly and untrimmed: " Model" or "model" does not count.
            const std::string text = sheet.cell(0, column).to_string();
            if (!text.empty())
                columns[text] = column;
        }
    }
    for (const char* header : {"Manufacturer", "Model", "Quantity"}) {
        if (columns.find(header) == columns.end())
            throw std::runtime_error("Excel must contain Manufacturer, Model and Quantity columns");
    }
    const int manufacturerColumn = columns["Manufacturer"];
    const int modelColumn = columns["Model"];
    const int quantityColumn = columns["Quantity"];

    // Row 0 holds the headers, so devices start at index 1.
    for (int row = 1; row < sheet.rowCount(); ++row) {
        KitDevice device;
        device.manufacturer = CellToString(sheet.cell(row, manufacturerColumn));
        device.model = CellToString(sheet.cell(row, modelColumn));
        device.quantity = CellToString(sheet.cell(row, quantityColumn));
        // Blank lines between devices, and lines with text only elsewhere, are no devices.
        if (device.manufacturer.empty() && device.model.empty() && device.quantity.empty())
            continue;
        devices.push_back(std::move(device));
    }
    return devices;
}

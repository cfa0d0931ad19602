// Reads XLSX workbooks back through an independent reader (openpyxl, run in Debian's
// /usr/bin/python3): sheet names, every cell with its type, column widths and the cell format
// (bold, font colour, fill, borders). For tests of what the plug-in writes.
#pragma once

#include <QString>

#include <map>
#include <vector>

namespace workbooks {

// One cell as openpyxl sees it.
struct ReadCell
{
    QString value;    // text of the value ("" for an empty cell)
    QString dataType; // openpyxl's type: "s" text, "n" number, "f" formula, "b" boolean...
    bool isEmpty = true;
    bool bold = false;
    QString fontColor;  // ARGB text such as "FF000000", or "" when the font has none
    QString fillType;   // "solid", or "" without a fill pattern
    QString fillColor;  // ARGB foreground colour of the fill, or ""
    QString borderLeft; // border styles such as "thin", or "" for none
    QString borderRight;
    QString borderTop;
    QString borderBottom;
};

struct ReadSheet
{
    QString name;
    int rows = 0;                             // openpyxl's max_row (1 for an empty sheet)
    int columns = 0;                          // openpyxl's max_column
    std::vector<std::vector<ReadCell>> cells; // [row][column], both from 0
    std::map<int, double> widths;             // column from 0 -> stored width, where one is set

    const ReadCell& cell(int row, int column) const;
    // The row's values, column 0 to columns - 1.
    std::vector<QString> rowValues(int row) const;
};

struct ReadWorkbook
{
    QString error; // empty when the workbook was read
    std::vector<ReadSheet> sheets;

    std::vector<QString> sheetNames() const;
    const ReadSheet* sheet(const QString& name) const;
};

// Reads the workbook at path; error tells why when it cannot be read.
ReadWorkbook readWorkbook(const QString& path);

// The width a column was given through libxlsxwriter's worksheet_set_column(): it stores
// the width plus the cell padding, so a stored 14.71 was set as 14.
int setColumnWidth(double storedWidth);

} // namespace workbooks

/*
 * Runs an openpyxl script in a child /usr/bin/python3 that prints every worksheet of the workbook
 * as JSON on standard output, and readWorkbook copies that JSON into ReadWorkbook, ReadSheet and
 * ReadCell. A timeout, a crash, a nonzero exit or output that is not a JSON array leaves sheets
 * empty and sets error instead. ReadSheet::cell answers out-of-range lookups with one shared
 * default cell, so tests may probe past the sheet's edges without checks.
 */
#include "workbookreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>

namespace workbooks {

namespace {

// Debian's python3: its openpyxl is the reader (the first python3 on PATH may lack it).
const char* const kPython = "/usr/bin/python3";

// The script lists cells for rows 1..max_row and columns 1..max_column, which become the 0-based
// grid here. Only rgb colours are reported; theme or indexed colours give "". A fill colour is
// read only when a fill pattern is set. Widths are kept only where a custom width is set, keyed by
// 0-based column as text, and a dimension spanning min 2 to max 4 yields keys "1", "2" and "3".
const char* const kScript = R"(
import json, sys
import openpyxl
from openpyxl.utils import column_index_from_string

def colour(c):
    if c is None:
        return ""
    if getattr(c, "type", None) == "rgb" and isinstance(c.rgb, str):
        return c.rgb
    return ""

wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = []
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column):
        line = []
        for cell in row:
            fill = cell.fill
            line.append({
                "value": "" if cell.value is None else str(cell.value),
                "type": cell.data_type,
                "empty": cell.value is None,
                "bold": bool(cell.font.b),
                "font": colour(cell.font.color),
                "fillType": fill.fill_type or "",
                "fill": colour(fill.fgColor) if fill.fill_type else "",
                "left": cell.border.left.style or "",
                "right": cell.border.right.style or "",
                "top": cell.border.top.style or "",
                "bottom": cell.border.bottom.style or "",
            })
        cells.append(line)
    widths = {}
    for key, dim in ws.column_dimensions.items():
        if dim.width is None or not dim.customWidth:
            continue
        for index in range(dim.min or column_index_from_string(key),
                           (dim.max or column_index_from_string(key)) + 1):
            widths[str(index - 1)] = dim.width
    out.append({"name": ws.title, "rows": ws.max_row, "columns": ws.max_column,
                "cells": cells, "widths": widths})
sys.stdout.write(json.dumps(out))
)";

// Built once and returned by reference, so the result stays valid after the call; a default
// ReadCell has isEmpty true and an empty value.
const ReadCell& emptyCell()
{
    static const ReadCell cell;
    return cell;
}

} // namespace

const ReadCell& ReadSheet::cell(int row, int column) const
{
    // Each row's own size is checked because a row may hold fewer cells than columns; negative
    // indices also give the empty cell.
    if (row < 0 || column < 0 || row >= static_cast<int>(cells.size())
        || column >= static_cast<int>(cells[static_cast<size_t>(row)].size()))
        return emptyCell();
    return cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

std::vector<QString> ReadSheet::rowValues(int row) const
{
    std::vector<QString> values;
    // Runs to columns, not to the row's size, so missing cells and rows outside the sheet both
    // give "".
    for (int c = 0; c < columns; ++c)
        values.push_back(cell(row, c).value);
    return values;
}

std::vector<QString> ReadWorkbook::sheetNames() const
{
    std::vector<QString> names;
    for (const ReadSheet& s : sheets)
        names.push_back(s.name);
    return names;
}

const ReadSheet* ReadWorkbook::sheet(const QString& name) const
{
    // The first sheet with that name wins; the pointer points into sheets and lasts only while the
    // workbook is unchanged.
    for (const ReadSheet& s : sheets) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

ReadWorkbook readWorkbook(const QString& path)
{
    ReadWorkbook workbook;
    QProcess process;
    // The script goes in with -c, and path becomes its sys.argv[1].
    process.start(kPython, {"-c", kScript, path});
    // Waits at most 120 s; on any failure stderr is kept in error, since it holds the Python
    // traceback.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        workbook.error = "openpyxl could not read " + path + ": "
                         + QString::fromUtf8(process.readAllStandardError());
        return workbook;
    }
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(process.readAllStandardOutput(), &parseError);
    // Invalid JSON also fails here, because a null document is not an array.
    if (!document.isArray()) {
        workbook.error = "unreadable reader output: " + parseError.errorString();
        return workbook;
    }
    for (const QJsonValue& sheetValue : document.array()) {
        const QJsonObject object = sheetValue.toObject();
        ReadSheet sheet;
        sheet.name = object["name"].toString();
        sheet.rows = object["rows"].toInt();
        sheet.columns = object["columns"].toInt();
        // A missing key reads as an empty array, string or false, so a malformed sheet gives empty
        // cells rather than a crash.
        for (const QJsonValue& rowValue : object["cells"].toArray()) {
            std::vector<ReadCell> row;
            for (const QJsonValue& cellValue : rowValue.toArray()) {
                const QJsonObject c = cellValue.toObject();
                ReadCell cell;
                cell.value = c["value"].toString();
                cell.dataType = c["type"].toString();
                cell.isEmpty = c["empty"].toBool();
                cell.bold = c["bold"].toBool();
                cell.fontColor = c["font"].toString();
                cell.fillType = c["fillType"].toString();
                cell.fillColor = c["fill"].toString();
                cell.borderLeft = c["left"].toString();
                cell.borderRight = c["right"].toString();
                cell.borderTop = c["top"].toString();
                cell.borderBottom = c["bottom"].toString();
                row.push_back(cell);
            }
            sheet.cells.push_back(std::move(row));
        }
        const QJsonObject widths = object["widths"].toObject();
        for (auto it = widths.begin(); it != widths.end(); ++it)
            sheet.widths[it.key().toInt()] = it.value().toDouble();
        workbook.sheets.push_back(std::move(sheet));
    }
    return workbook;
}

int setColumnWidth(double storedWidth)
{
    // Rounds down to undo the stored padding: 14.71 becomes 14.
    return static_cast<int>(std::floor(storedWidth));
}

} // namespace workbooks

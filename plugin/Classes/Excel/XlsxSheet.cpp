/*
 * Keeps a sparse map of valued cells keyed by (row, column) beside a row and a column count that
 * only grow, so any position of the rectangle reads back, a gap as a shared empty cell.
 */
#include "Classes/Excel/XlsxSheet.h"

#include <algorithm>

const XlsxCell& XlsxSheet::cell(int row, int column) const
{
    // One static empty cell lets cell() hand back a reference for gaps and out-of-range positions
    // alike.
    static const XlsxCell empty;
    const auto found = m_cells.find({row, column});
    return found == m_cells.end() ? empty : found->second;
}

std::vector<XlsxCell> XlsxSheet::row(int row) const
{
    std::vector<XlsxCell> cells;
    if (row < 0 || row >= m_rows)
        return cells;
    cells.reserve(static_cast<size_t>(m_columns));
    for (int column = 0; column < m_columns; ++column)
        cells.push_back(cell(row, column));
    return cells;
}

void XlsxSheet::extendTo(int row, int column)
{
    extendToRow(row);
    m_columns = std::max(m_columns, column + 1);
}

void XlsxSheet::extendToRow(int row)
{
    m_rows = std::max(m_rows, row + 1);
}

void XlsxSheet::setCell(int row, int column, XlsxCell cell)
{
    extendTo(row, column);
    // A valueless cell erases any stored one at that position, so the map never holds an empty
    // entry; the rectangle still grows to cover it.
    if (cell.has_value())
        m_cells[{row, column}] = std::move(cell);
    else
        m_cells.erase({row, column});
}

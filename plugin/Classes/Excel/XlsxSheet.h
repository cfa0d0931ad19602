#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Excel/XlsxCell.h"

// The cells of one worksheet, seen as the rectangle from A1 to the last row and the last
// column that hold a cell. Cells are kept sparse; every position of the rectangle can be read,
// a gap reading as an empty cell.
class XlsxSheet
{
public:
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Size of the rectangle; 0 rows for a sheet without cells.
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }

    // Row and column from 0 (A1 is 0, 0); outside the rectangle or in a gap: an empty cell.
    const XlsxCell& cell(int row, int column) const;
    // Every cell of one row of the rectangle, empty ones included.
    std::vector<XlsxCell> row(int row) const;

    // Grows the rectangle so that it holds the given row / cell (0-based).
    void extendTo(int row, int column);
    void extendToRow(int row);
    // Stores a cell with a value; a cell without one only extends the rectangle.
    void setCell(int row, int column, XlsxCell cell);

private:
    std::string m_name;
    int m_rows = 0;
    int m_columns = 0;
    std::map<std::pair<int, int>, XlsxCell> m_cells;
};

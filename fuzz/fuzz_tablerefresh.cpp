// The table refreshed in place after an edit against the table built anew from the same rows:
// rows and edits of any shape (texts that look like numbers, case twins, equal rows, runs of
// rows gone or added, whole columns renumbered), the user's sort, filter and selection before
// the edit. Both tables must show the same rows in the same order, in the initial sort and
// sorted by every column either way.
#include "GUI/FilterProxy.h"
#include "GUI/ZentaTableWidget.h"
#include "common.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QList>
#include <QStandardItemModel>
#include <QString>
#include <QTableView>

#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

using Texts = QList<QList<QString>>;

// Numeric-looking texts with leading zeros, decimals, a sign and a leading blank. Case twins, an
// empty text, bytes outside ASCII, and "CAM10"/"CAM9", whose text order and number order differ.
const char* const kTexts[] = {"9", "10", "100", "09", "000001.2", "000001.10", "a",
                              "A", "",   "-1",  " 2", "\xc3\xa4", "CAM10",     "CAM9"};

QString cellText(FuzzedDataProvider& in)
{
    // Half the cells come from the table above. The rest are up to six random bytes read as UTF-8.
    if (in.ConsumeBool())
        return QString::fromUtf8(
            kTexts[in.ConsumeIntegralInRange<size_t>(0, sizeof(kTexts) / sizeof(kTexts[0]) - 1)]);
    const std::string bytes = in.ConsumeRandomLengthString(6);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Every row has exactly columns texts, so it always fits the headers it is built with.
QList<QString> rowTexts(FuzzedDataProvider& in, int columns)
{
    QList<QString> row;
    for (int c = 0; c < columns; ++c)
        row.append(cellText(in));
    return row;
}

// Every text of the table, source and shown, with its filters, sort and selection.
QStringList seen(const ZentaTableWidget& table)
{
    // For the source model and then the proxy: the row count, then each cell in row order. After
    // that the filter texts, the sort column, the sort order and the number of selected cells. Two
    // tables compare equal only when all of these line up.
    QStringList lines;
    const QStandardItemModel* model = table.GetSourceModel();
    const FilterProxy* proxy = table.GetProxy();
    for (const QAbstractItemModel* m : {static_cast<const QAbstractItemModel*>(model),
                                        static_cast<const QAbstractItemModel*>(proxy)}) {
        lines << QString::number(m->rowCount());
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                lines << m->index(r, c).data().toString();
    }
    for (QLineEdit* edit : table.GetFilterEdits())
        lines << edit->text();
    const QHeaderView* header = table.GetTableView()->horizontalHeader();
    lines << QString::number(header->sortIndicatorSection())
          << QString::number(int(header->sortIndicatorOrder()))
          << QString::number(table.GetTableView()->selectionModel()->selectedIndexes().size());
    return lines;
}

void expectSame(const ZentaTableWidget& refreshed, const ZentaTableWidget& built)
{
    if (seen(refreshed) != seen(built))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::startHost();
    FuzzedDataProvider in(data, size);
    // Either four or three columns, so column indexes below range over the chosen header list.
    const QList<QString> headers = in.ConsumeBool()
                                       ? QList<QString>{"Type", "Sysname", "Number", "Note"}
                                       : QList<QString>{"Name", "Room", "Note"};
    const int columns = static_cast<int>(headers.size());
    Texts before;
    const int count = in.ConsumeIntegralInRange(0, 300);
    // Up to 300 rows, stopping early once the bytes run out.
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i)
        before.append(rowTexts(in, columns));

    ZentaTableWidget refreshed;
    refreshed.SetupTableFromTexts(before, headers);
    // What the user did before the edit.
    if (in.ConsumeBool())
        refreshed.GetTableView()->sortByColumn(in.ConsumeIntegralInRange(0, columns - 1),
                                               in.ConsumeBool() ? Qt::AscendingOrder
                                                                : Qt::DescendingOrder);
    if (in.ConsumeBool())
        refreshed.GetFilterEdits()
            .at(in.ConsumeIntegralInRange(0, columns - 1))
            ->setText(cellText(in));
    if (in.ConsumeBool())
        refreshed.GetTableView()->selectAll();

    Texts after = before;
    // rows is read before each edit, so every index drawn in that edit is valid for the list as it
    // stands.
    const int edits = in.ConsumeIntegralInRange(0, 30);
    for (int e = 0; e < edits && in.remaining_bytes() > 0; ++e) {
        const int rows = static_cast<int>(after.size());
        const auto anyRow = [&in, rows]() { return in.ConsumeIntegralInRange(0, rows - 1); };
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            if (rows > 0)
                after[anyRow()][in.ConsumeIntegralInRange(0, columns - 1)] = cellText(in);
            break;
        case 1:
            if (rows > 0) {
                const int at = anyRow();
                // The run is clamped to the rows left. With 5 rows, at 3 and a choice of 20, 2
                // rows go.
                after.remove(at, qMin(rows - at, in.ConsumeIntegralInRange(1, 20)));
            }
            break;
        case 2:
            // The position may equal rows, which appends. This also works on an empty list.
            after.insert(in.ConsumeIntegralInRange(0, rows), rowTexts(in, columns));
            break;
        case 3:
            if (rows > 0)
                after.insert(in.ConsumeIntegralInRange(0, rows), after.at(anyRow()));
            break;
        case 4:
            if (rows > 1)
                after.move(anyRow(), anyRow());
            break;
        default:
            if (rows > 0) {
                const int column = in.ConsumeIntegralInRange(0, columns - 1);
                const int step = in.ConsumeIntegralInRange(1, 13);
                for (int r = 0; r < rows; ++r)
                    after[r][column] = QString::number((r * step) % (rows + 3));
            }
            break;
        }
    }
    // The comparison includes filter texts, sort indicator and selection. So the refreshed table
    // must end with the same of these as a table just built from after.
    refreshed.RefreshTable(after, headers);

    ZentaTableWidget built;
    built.SetupTableFromTexts(after, headers);
    expectSame(refreshed, built);
    for (int column = 0; column < columns; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            // Both tables are sorted by the same column and order before each comparison. Every
            // column is checked both ways.
            refreshed.GetTableView()->sortByColumn(column, order);
            built.GetTableView()->sortByColumn(column, order);
            expectSame(refreshed, built);
        }
    }
    return 0;
}

#include "Classes/EquipmentList/CatalogueScan.h"

#include <cstring>
#include <initializer_list>

#include "Classes/Platform/Workers.h"
#include "GUI/CatalogueNotices.h"
#include "GUI/SqliteHandles.h"
#include "GUI/SqliteMethods.h"

using zenta::sqlite::Connection;
using zenta::sqlite::isOrdinaryTable;
using zenta::sqlite::quoteIdentifier;
using zenta::sqlite::Statement;

namespace {

std::string_view columnView(sqlite3_stmt* stmt, int column)
{
    if (column < 0)
        return {};
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text)
        return {};
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// Tells the visitor, when the connection's last failure says so, that the file is locked for now
// or cannot be read as a catalogue; false when it says nothing of the file (a missing table).
bool toldWhyNotRead(const Connection& connection, const std::string& path,
                    CatalogueVisitor& visitor)
{
    const int code = connection.code();
    if (zenta::sqlite::isLockedOut(code))
        visitor.locked(path);
    else if (zenta::sqlite::isUnreadable(code))
        visitor.unreadable(path, connection.error());
    else
        return false;
    return true;
}

// The table's columns as SELECT * gives them, in order; empty when it cannot be read.
std::vector<std::string> columnNames(sqlite3* db, const char* table)
{
    std::vector<std::string> names;
    Statement statement;
    if (!statement.prepare(db, std::string("SELECT * FROM ") + table + " LIMIT 0"))
        return names;
    for (int i = 0; i < sqlite3_column_count(statement.get()); ++i) {
        const char* name = sqlite3_column_name(statement.get(), i);
        names.push_back(name ? name : "");
    }
    return names;
}

// The position in `names` of each wanted column (the first of that name, exact or, as SQL names
// them, ASCII case-insensitive); -1 when missing.
std::vector<int> positionsOf(const std::vector<std::string>& names,
                             std::initializer_list<const char*> wanted, bool anyCase)
{
    std::vector<int> positions;
    for (const char* name : wanted) {
        int found = -1;
        for (size_t i = 0; i < names.size() && found < 0; ++i)
            if ((anyCase ? sqlite3_stricmp(names[i].c_str(), name)
                         : std::strcmp(names[i].c_str(), name))
                == 0)
                found = static_cast<int>(i);
        positions.push_back(found);
    }
    return positions;
}

// Selects only the given columns of the table (positions into names; -1 gives NULL), so a row
// costs what these columns cost, not what all of them do; in table order, as SELECT * gives
// them, for the first row of a model is the one that answers. A view (or virtual table) is read
// as the plain reader reads it, with SELECT *: SQLite drops NOT INDEXED when it flattens a view,
// and an index of the table under it could give its own order. `positions` becomes the place of
// each column in the statement's rows (-1: none).
bool prepareColumns(Statement& statement, sqlite3* db, const char* table,
                    const std::vector<std::string>& names, std::vector<int>& positions)
{
    if (!isOrdinaryTable(db, table))
        return statement.prepare(db, std::string("SELECT * FROM ") + table);
    std::string sql = "SELECT ";
    for (size_t i = 0; i < positions.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += positions[i] < 0 ? std::string("NULL")
                                : quoteIdentifier(names[static_cast<size_t>(positions[i])]);
        if (positions[i] >= 0)
            positions[i] = static_cast<int>(i);
    }
    return statement.prepare(db, sql + " FROM " + table + " NOT INDEXED");
}

// Steps through every row; false when the file turned out locked or unreadable, which the visitor
// is told (whatever was read of it is then to be dropped).
template <typename Row>
bool eachRow(Statement& statement, const Connection& connection, const std::string& path,
             CatalogueVisitor& visitor, Row row)
{
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        row(statement.get());
    return rc == SQLITE_DONE || !toldWhyNotRead(connection, path, visitor);
}

// One catalogue file walked for ScanCatalogues, in one read transaction.
void scanCatalogue(const std::string& path, CatalogueVisitor& visitor)
{
    // SQLite would read a file of no bytes as a database without tables.
    if (zenta::catalogue::IsEmptyFile(path)) {
        visitor.unreadable(path, zenta::catalogue::kEmptyFileReason);
        visitor.end();
        return;
    }
    Connection connection;
    if (!connection.openCatalogue(path, true)) {
        if (connection.db())
            toldWhyNotRead(connection, path, visitor);
        visitor.end();
        return;
    }
    sqlite3* db = connection.db();
    // The tables are read once, front to back: a few pages of cache, reused page after page,
    // instead of up to 2 MB of buffers each worker allocates, touches and frees for every file.
    sqlite3_exec(db, "PRAGMA cache_size=16;", nullptr, nullptr, nullptr);
    // The read starts here: the schema and the three tables are read from one committed state.
    if (sqlite3_exec(db, "BEGIN; PRAGMA schema_version;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        toldWhyNotRead(connection, path, visitor);
        visitor.end();
        return;
    }
    bool read = true;
    {
        // Descriptions take their columns by exact name (GetDatabaseCache), sizes by SQL's
        // case-insensitive name (GetDeviceDimensions).
        const std::vector<std::string> names = columnNames(db, "Full_Table");
        if (names.empty() && toldWhyNotRead(connection, path, visitor)) {
            sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
            visitor.end();
            return;
        }
        const std::vector<int> text =
            positionsOf(names, {"Manufacturer", "Model", "Comment"}, false);
        const std::vector<int> sizes =
            positionsOf(names, {"Model", "Width", "Height", "Depth"}, true);
        const bool hasSizes = sizes[0] >= 0 && sizes[1] >= 0 && sizes[2] >= 0 && sizes[3] >= 0;
        visitor.file(path, hasSizes);
        std::vector<int> all = text;
        all.insert(all.end(), sizes.begin(), sizes.end());
        Statement statement;
        if (!names.empty() && prepareColumns(statement, db, "Full_Table", names, all))
            read =
                eachRow(statement, connection, path, visitor, [&visitor, &all](sqlite3_stmt* row) {
                    CatalogueRow values;
                    values.manufacturer = columnView(row, all[0]);
                    values.model = columnView(row, all[1]);
                    values.comment = columnView(row, all[2]);
                    values.sizeModel = columnView(row, all[3]);
                    values.sizeModelIsNull =
                        all[3] < 0 || sqlite3_column_type(row, all[3]) == SQLITE_NULL;
                    values.statement = row;
                    values.widthAt = all[4];
                    values.heightAt = all[5];
                    values.depthAt = all[6];
                    visitor.device(values);
                });
        else if (!names.empty())
            read = !toldWhyNotRead(connection, path, visitor);
    }
    for (const char* table : {"Options", "Options_Hard"}) {
        if (!read)
            break;
        const std::vector<std::string> names = columnNames(db, table);
        std::vector<int> at = positionsOf(names, {"Manufacturer", "OptName", "Comment"}, false);
        Statement statement;
        if (names.empty() || !prepareColumns(statement, db, table, names, at)) {
            read = !toldWhyNotRead(connection, path, visitor);
            continue;
        }
        read = eachRow(statement, connection, path, visitor, [&visitor, &at](sqlite3_stmt* row) {
            CatalogueRow values;
            values.manufacturer = columnView(row, at[0]);
            values.model = columnView(row, at[1]);
            values.comment = columnView(row, at[2]);
            visitor.option(values);
        });
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    visitor.end();
}

} // namespace

void CatalogueRow::keepSize(int which, std::string& kept) const
{
    const int at = which == 0 ? widthAt : which == 1 ? heightAt : depthAt;
    const int type = at < 0 ? SQLITE_NULL : sqlite3_column_type(statement, at);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        char bytes[1 + sizeof(double)] = {type == SQLITE_INTEGER ? 'i' : 'r'};
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(statement, at);
            std::memcpy(bytes + 1, &value, sizeof value);
        } else {
            const double value = sqlite3_column_double(statement, at);
            std::memcpy(bytes + 1, &value, sizeof value);
        }
        kept.append(bytes, sizeof bytes);
        return;
    }
    kept += 't';
    kept.append(columnView(statement, at));
}

double CatalogueSizeNumber(std::string_view kept)
{
    if (kept.empty())
        return 0;
    if (kept[0] == 'i' && kept.size() == 1 + sizeof(sqlite3_int64)) {
        // The decimal text of an integer reads back as the nearest double, as the conversion
        // gives it.
        sqlite3_int64 value = 0;
        std::memcpy(&value, kept.data() + 1, sizeof value);
        return static_cast<double>(value);
    }
    if (kept[0] == 'r' && kept.size() == 1 + sizeof(double)) {
        double value = 0;
        std::memcpy(&value, kept.data() + 1, sizeof value);
        // The text SQLite makes of a real value: 15 significant digits.
        char* text = sqlite3_mprintf("%!.15g", value);
        const double number = text ? SqliteMethods::GetDouble(text, 0) : 0;
        sqlite3_free(text);
        return number;
    }
    return SqliteMethods::GetDouble(std::string(kept.substr(1)), 0);
}

void ScanCatalogues(const std::vector<std::pair<std::string, CatalogueVisitor*>>& work,
                    size_t threads)
{
    if (work.empty())
        return;

    // Each file has its own connection and visitor: the workers share nothing but the queue.
    // A SQLite built without thread support takes one connection at a time.
    RunOnWorkers(work.size(), sqlite3_threadsafe() == 0 ? 1 : threads,
                 [&work](size_t k) { scanCatalogue(work[k].first, *work[k].second); });
}

size_t CatalogueReadThreads()
{
    const size_t threads = BackgroundThreads();
    return threads > 1 ? threads - 1 : 1;
}

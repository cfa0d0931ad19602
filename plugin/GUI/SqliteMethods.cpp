/*
 * Reads and writes the SQLite files the GUI works with: per-manufacturer catalogue files in one
 * folder under the home directory, a parameter library, and project files that hold kit and
 * assignment tables. Most methods open a local Connection, prepare a Statement with bound values,
 * step it to the end and turn each row into a record, so the file is closed again when the call
 * returns. DimensionsLookup is the exception: it keeps one open connection and prepared statement
 * per (table, catalogue) and caches every answer. Catalogue names pass through IsCatalogueName and
 * GetDatabasePath before any file is opened. Failures mostly print to std::cerr and yield empty
 * results instead of throwing.
 */
#include "GUI/SqliteMethods.h"

#include "Classes/Platform/FileSignature.h"
#include "GUI/SqliteHandles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <iomanip>
#include <iostream>
#include <locale.h>
#include <string_view>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QStringList>
#include <QStringListModel>

#include "GUI/ModelSearchHits.h"
#include "GUI/ModelSearchIndex.h"

// Maps each model text to a catalogue name, filled by GetModelsFromAllDatabases and cleared at its
// start; a model found in several catalogues keeps the name of the last one searched, because
// insert_or_assign overwrites.
std::map<std::string, std::string> SqliteMethods::_searchEverywhere;
// Models listed by the last GetModelsFromFull call, in the same order as the list view rows;
// emptied when that search throws.
std::vector<std::string> SqliteMethods::_models;

// Parameter names; Devices.parameter holds one of these ids, and readRowsForKeys and ReturnValue
// turn such an id back into its name. IF NOT EXISTS makes running any of these statements on an
// existing file change nothing.
const char* const SqliteMethods::CreateParametersTableSql =
    "CREATE TABLE IF NOT EXISTS Parameters (id INTEGER PRIMARY KEY AUTOINCREMENT, parameter "
    "VARCHAR(200));";
// TEXT, not STRING: a value such as "007" must read back as saved.
const char* const SqliteMethods::CreateDevicesTableSql =
    "CREATE TABLE IF NOT EXISTS Devices (id INTEGER PRIMARY KEY AUTOINCREMENT, sysname TEXT, "
    "manufacturer TEXT, model TEXT, value TEXT, parameter INTEGER, FOREIGN KEY(parameter) "
    "REFERENCES Parameters(id));";
// Kit rows that ReturnKits reads back by the column names id, kit_title and kit_version.
const char* const SqliteMethods::CreateKitsTableSql =
    "CREATE TABLE IF NOT EXISTS Kits ( id INTEGER PRIMARY KEY AUTOINCREMENT, kit_title "
    "VARCHAR(250), kit_version VARCHAR(250))";
// Read back by ReturnKitDevices by column name; every column except id is declared VARCHAR, so
// quantities come back as text.
const char* const SqliteMethods::CreateKitsDevicesTableSql =
    "CREATE TABLE IF NOT EXISTS KitsDevices ( id INTEGER PRIMARY KEY AUTOINCREMENT, kit_id "
    "VARCHAR(250), manufacturer VARCHAR(250), model VARCHAR(250), quantity VARCHAR(250))";
// Read back by ReturnKitAdditional by column name, with the same VARCHAR columns as KitsDevices.
const char* const SqliteMethods::CreateKitsAdditionalTableSql =
    "CREATE TABLE IF NOT EXISTS KitsAdditional ( id INTEGER PRIMARY KEY AUTOINCREMENT, kit_id "
    "VARCHAR(250), description VARCHAR(250), quantity VARCHAR(250))";

namespace {

namespace fs = std::filesystem;

// SQLite's memory statistics take one process-wide mutex on every allocation and free, so the
// catalogue workers would queue on it; nothing here reads them. Only SQLite not yet started
// takes the setting: in a host that started it first, the call is refused and changes nothing.
[[maybe_unused]] const int memoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

using zenta::sqlite::ColumnIndexes;
using zenta::sqlite::columnText;
using zenta::sqlite::Connection;
using zenta::sqlite::prepareInTableOrder;
using zenta::sqlite::quoteIdentifier;
using zenta::sqlite::readFirst;
using zenta::sqlite::readRows;
using zenta::sqlite::Statement;

// A NULL column gives a null QString rather than an empty one. The text is fetched before its
// length so that sqlite3_column_bytes counts the UTF-8 form, and passing that length keeps any
// embedded NUL instead of stopping at it.
QString columnQString(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(text),
                             sqlite3_column_bytes(stmt, column));
}

// The catalogue file of a name, or the empty string for a name that must not be opened.
std::string catalogueFile(const std::string& name)
{
    return SqliteMethods::GetDatabasePath(name);
}

// Fields are found by column name, so a SELECT * works whatever order the table declares its
// columns in; a column the table lacks leaves that field empty. Each GetColumnText call scans
// every column, so the cost per row is fields times columns.
HardOption hardOptionFromRow(sqlite3_stmt* stmt)
{
    HardOption option;
    option.Manufacturer = SqliteMethods::GetColumnText(stmt, "Manufacturer");
    option.Model = SqliteMethods::GetColumnText(stmt, "Model");
    option.INs = SqliteMethods::GetColumnText(stmt, "INs");
    option.OUTs = SqliteMethods::GetColumnText(stmt, "OUTs");
    option.Comment = SqliteMethods::GetColumnText(stmt, "Comment");
    option.Power = SqliteMethods::GetColumnText(stmt, "Power");
    option.OptName = SqliteMethods::GetColumnText(stmt, "OptName");
    return option;
}

// Same by-name reading as hardOptionFromRow, for the four fields an Options row has.
SoftOption softOptionFromRow(sqlite3_stmt* stmt)
{
    SoftOption option;
    option.Manufacturer = SqliteMethods::GetColumnText(stmt, "Manufacturer");
    option.Model = SqliteMethods::GetColumnText(stmt, "Model");
    option.Comment = SqliteMethods::GetColumnText(stmt, "Comment");
    option.OptName = SqliteMethods::GetColumnText(stmt, "OptName");
    return option;
}

// LIKE already matches ASCII letters in either case.
const char* const kModelSearchSql =
    "SELECT Model FROM Full_Table WHERE Model LIKE '%' || ?1 || '%' ORDER BY Model";

// Creates a missing assignment table and reports whether the examined columns are TEXT; quiet
// leaves out the lines of the normal outcome (table there or made, columns right).
void checkAssignmentTable(const std::string& path, const std::string& table,
                          const std::string& createSql, const std::vector<std::string>& columns,
                          bool quiet)
{
    // Opened with false, as RunQuery does for writing, because the table may have to be created
    // here; the readers in this file pass true.
    Connection connection;
    if (!connection.open(path, false)) {
        std::cerr << "Error opening database: " << connection.error() << "\n";
        return;
    }
    sqlite3* db = connection.db();

    bool exists = false;
    {
        Statement statement;
        // If the query cannot be prepared, exists stays false and the CREATE is tried anyway.
        if (statement.prepare(db, "SELECT name FROM sqlite_master WHERE type='table' AND name='"
                                      + table + "';"))
            exists = statement.step() == SQLITE_ROW;
    }

    if (exists) {
        if (!quiet)
            std::cout << "Table '" << table << "' already exists.\n";
    } else {
        char* error = nullptr;
        if (sqlite3_exec(db, createSql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            std::cerr << "Failed to create table.\n";
        else if (!quiet)
            std::cout << "Table '" << table << "' has been created.\n";
        // Frees sqlite3_exec's message on both paths; sqlite3_free does nothing with a null
        // pointer.
        sqlite3_free(error);
    }

    std::vector<bool> present(columns.size(), false);
    {
        Statement statement;
        if (statement.prepare(db, "PRAGMA table_info(" + table + ");")) {
            while (statement.step() == SQLITE_ROW) {
                const std::string name = columnText(statement.get(), 1);
                const std::string type = columnText(statement.get(), 2);
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    if (name == columns[i] && type == "TEXT")
                        present[i] = true;
                }
            }
        }
    }

    // With an empty column list, all stays true.
    bool all = true;
    for (bool p : present)
        all = all && p;
    if (all) {
        if (!quiet)
            std::cout << "All required columns are present.\n";
    } else {
        // Printed whether or not quiet is set.
        std::cout << "Some required columns are missing or have wrong types.\n";
    }
    std::cout.flush();
}

// Shared body of the two assignment loaders: rows of columns 0..n-1, filtered by LIKE.
template <typename Record, typename Make>
std::vector<Record> loadFiltered(const std::string& path, const std::string& sqlAll,
                                 const std::string& sqlFiltered, const std::string& filter,
                                 Make make)
{
    // An empty filter runs sqlAll with no bound values. Otherwise the filter is wrapped in percent
    // signs, so "ab" is bound as "%ab%" to ?1, which every LIKE in sqlFiltered reuses.
    std::vector<Record> rows;
    Connection connection;
    if (!connection.open(path, true)) {
        std::cerr << "Error opening DB: " << connection.error() << "\n";
        return rows;
    }
    Statement statement;
    SqliteMethods::Params params;
    if (!filter.empty())
        params.push_back("%" + filter + "%");
    if (!statement.prepare(connection.db(), filter.empty() ? sqlAll : sqlFiltered, params)) {
        std::cerr << "Query error: " << connection.error() << "\n";
        return rows;
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        rows.push_back(make(statement.get()));
    // Rows read before a step error are still returned; the error is only printed.
    if (rc != SQLITE_DONE)
        std::cerr << "Step error: " << connection.error() << "\n";
    return rows;
}

// The first statement of GetAllParameters / GetAllProjectAttributes plus the names and ids.
AllParametersResult readAllParameters(const QString& path, const std::string& valuesSql,
                                      const SqliteMethods::Params& params)
{
    // values maps a parameter id to its value, both read as text from columns 0 and 1 of
    // valuesSql; a repeated id keeps the later value. ids maps each name to its id, and names
    // lists the names in the order the query returns them, so a name that appears twice is listed
    // twice while ids keeps its last id. A file that cannot be opened gives an empty result.
    AllParametersResult result;
    Connection connection;
    if (!connection.open(path.toStdString(), true))
        return result;
    {
        Statement statement;
        if (statement.prepare(connection.db(), valuesSql, params)) {
            while (statement.step() == SQLITE_ROW)
                result.values[columnQString(statement.get(), 0)] =
                    columnQString(statement.get(), 1);
        }
    }
    {
        Statement statement;
        if (statement.prepare(connection.db(), "SELECT parameter, id FROM Parameters;")) {
            while (statement.step() == SQLITE_ROW) {
                const QString name = columnQString(statement.get(), 0);
                result.ids[name] = columnQString(statement.get(), 1);
                result.names.append(name);
            }
        }
    }
    return result;
}

// Whether the one pass over Devices may stand for a statement per (manufacturer, model) key; if
// so, the distinct keys are in temp.zenta_keys, numbered by their first place in keys, and asked
// maps each key to that place.
bool readDevicesOnce(sqlite3* db, const std::vector<SqliteMethods::Params>& keys,
                     std::map<SqliteMethods::Params, std::size_t>& asked)
{
    {
        // Column 0 counts the indexes on Devices plus any declared columns named rowid, oid or
        // _rowid_; such a column would hide the real rowid that the pass sorts by. Column 1 counts
        // all columns, and it is 0 when Devices does not exist. The pass goes ahead only when
        // column 0 is 0 and column 1 is not.
        Statement check;
        if (!check.prepare(db,
                           "SELECT (SELECT count(*) FROM pragma_index_list('Devices')) + "
                           "(SELECT count(*) FROM pragma_table_info('Devices') WHERE lower(name) "
                           "IN ('rowid', 'oid', '_rowid_')), "
                           "(SELECT count(*) FROM pragma_table_info('Devices'))")
            || check.step() != SQLITE_ROW || sqlite3_column_int(check.get(), 0) != 0
            || sqlite3_column_int(check.get(), 1) == 0)
            return false;
    }
    // The CREATE fails if zenta_keys already exists on this connection; readRowsForKeys opens a
    // new connection for each call. BEGIN makes all the inserts commit at once.
    if (sqlite3_exec(db,
                     "CREATE TEMP TABLE zenta_keys (zenta_key INTEGER PRIMARY KEY, "
                     "manufacturer, model); BEGIN;",
                     nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return false;
    Statement insert;
    bool ok = insert.prepare(db, "INSERT INTO temp.zenta_keys VALUES (?1, ?2, ?3)");
    // Any key that is not a (manufacturer, model) pair ends the whole attempt. A repeated key is
    // not inserted again. For keys {A, B, A} the table gets rows 0 for A and 1 for B, and asked
    // becomes {A:0, B:1}.
    for (std::size_t k = 0; ok && k < keys.size(); ++k) {
        if (keys[k].size() != 2)
            ok = false;
        else if (asked.emplace(keys[k], k).second)
            ok = insert.rebind({std::to_string(k), keys[k][0], keys[k][1]})
                 && insert.step() == SQLITE_DONE;
    }
    // The COMMIT or ROLLBACK runs before ok is read, so a rollback always happens after a failed
    // insert. A commit that fails also makes the result false.
    ok = sqlite3_exec(db, ok ? "COMMIT;" : "ROLLBACK;", nullptr, nullptr, nullptr) == SQLITE_OK
         && ok;
    // The caller's per-key loop uses asked as well, so it must start empty after a failure.
    if (!ok)
        asked.clear();
    return ok;
}

// The rows a statement gives for each of many keys, on one connection with the statement
// prepared once; equal keys are asked once. make(columns, names) builds a record from the
// current row, columns the statement's columns found by name once (columnNames order), names
// giving the Parameters name of an id as "SELECT parameter FROM Parameters WHERE id=?1" does,
// each id looked up once.
//
// With onePass (library parameters only), a Devices table without indexes is read once for all
// keys instead of once per key: the keys go into a temporary table of untyped columns and are
// joined with the Devices column on the left, so the comparison applies the same affinity and
// collation as "column = ?" does; rows come per key in rowid order, as a scan gives them. A
// table with an index (whose order a statement per key would follow) or without rowids is read
// a key at a time.
template <typename Record, typename Make>
std::vector<std::vector<Record>> readRowsForKeys(const std::string& path, const std::string& sql,
                                                 const std::vector<SqliteMethods::Params>& keys,
                                                 std::initializer_list<const char*> columnNames,
                                                 Make make, bool onePass = false)
{
    // results has one entry per key, in the same order as keys. No keys, or a file that cannot be
    // opened, gives empty vectors.
    std::vector<std::vector<Record>> results(keys.size());
    Connection connection;
    if (keys.empty() || !connection.open(path, true))
        return results;
    // Declared after connection, so every statement is finalized before the connection is
    // destroyed.
    Statement statement;
    if (!statement.prepare(connection.db(), sql))
        return results;
    const ColumnIndexes columns(statement.get(), columnNames);
    Statement nameStatement;
    // When Parameters is missing, canName is false and every name is empty. The id arrives as
    // text; because Parameters.id has INTEGER affinity, SQLite converts "5" to 5 before comparing.
    const bool canName =
        nameStatement.prepare(connection.db(), "SELECT parameter FROM Parameters WHERE id=?1");
    std::unordered_map<std::string, std::string> names;
    // An id's name, including an empty one for an unknown id, is stored in names, so each distinct
    // id is queried once. The returned reference stays valid as more ids are added, because
    // unordered_map does not move elements when it rehashes.
    const auto nameOf = [&](const std::string& id) -> const std::string& {
        auto found = names.find(id);
        if (found != names.end())
            return found->second;
        std::string name;
        if (canName && nameStatement.rebind({id}) && nameStatement.step() == SQLITE_ROW)
            name = columnText(nameStatement.get(), 0);
        return names.emplace(id, std::move(name)).first->second;
    };

    std::map<SqliteMethods::Params, std::size_t> asked; // key -> index of its first result
    if (onePass && readDevicesOnce(connection.db(), keys, asked)) {
        Statement pass;
        // Only w.zenta_key is taken from the key table, so looking up the names manufacturer and
        // model in passColumns finds the Devices columns of d.*.
        if (pass.prepare(connection.db(),
                         "SELECT w.zenta_key, d.* FROM temp.zenta_keys AS w JOIN main.Devices AS d "
                         "ON d.manufacturer = w.manufacturer AND d.model = w.model "
                         "ORDER BY w.zenta_key, d.rowid")) {
            const ColumnIndexes passColumns(pass.get(), columnNames);
            int rc;
            while ((rc = pass.step()) == SQLITE_ROW) {
                const auto k = static_cast<std::size_t>(sqlite3_column_int64(pass.get(), 0));
                // Rows go to the first index of their key; the check keeps an unexpected key value
                // from indexing past results.
                if (k < results.size())
                    results[k].push_back(make(passColumns, nameOf));
            }
            // The pass counts only if it reached SQLITE_DONE. Each repeated key then copies the
            // rows of its first place: for keys {A, B, A}, results[2] becomes a copy of
            // results[0].
            if (rc == SQLITE_DONE) {
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    const std::size_t first = asked.at(keys[k]);
                    if (first != k)
                        results[k] = results[first];
                }
                return results;
            }
            // A pass that stops on an error drops its partial rows, and the per-key loop below
            // reads everything again.
            results.assign(keys.size(), {});
        }
        // asked may be full here when readDevicesOnce succeeded but the pass could not be
        // prepared.
        asked.clear();
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // A repeated key copies the result of an earlier index, which the loop has already filled
        // because first is less than k.
        const auto [first, isNew] = asked.emplace(keys[k], k);
        if (!isNew) {
            results[k] = results[first->second];
            continue;
        }
        // If the values cannot be bound, this key stays empty, and later copies of the same key
        // copy that empty result.
        if (!statement.rebind(keys[k]))
            continue;
        // A step error ends this key's rows without any message.
        while (statement.step() == SQLITE_ROW)
            results[k].push_back(make(columns, nameOf));
    }
    return results;
}

} // namespace

QString SqliteMethods::GetDatabasesFolder()
{
    // A fixed folder under the user's home directory; nothing here creates it.
    return QDir::homePath() + "/Library/Application Support/ZENTA/Databases";
}

std::string SqliteMethods::GetLibraryDatabasePath()
{
    return QDir(GetDatabasesFolder()).filePath("Parameters.sqlite3").toStdString();
}

// An embedded NUL is rejected because it would cut the name short in a C string. With "abc" every
// test passes; "a/b", "a\b" and "../abc" fail, and a name with ':' is accepted only when QDir does
// not treat it as absolute.
bool SqliteMethods::IsCatalogueName(const std::string& name)
{
    // QDir keeps a name it takes for absolute, a resource name (":x") among them, as it is;
    // without "/", "\" or ":" it takes none so (asked only then: the list asks per model).
    return !name.empty() && name.find('/') == std::string::npos
           && name.find('\\') == std::string::npos && name.find("..") == std::string::npos
           && name.find('\0') == std::string::npos
           && (name.find(':') == std::string::npos
               || !QDir::isAbsolutePath(QString::fromStdString(name)));
}

std::string SqliteMethods::GetDatabasePath(const std::string& name)
{
    // A name with a folder part would reach files outside the catalogue folder.
    if (!IsCatalogueName(name))
        return std::string();
    // The extension is ".xml" even though the file is opened with SQLite; CatalogueFiles lists the
    // folder by the same extension. "abc" becomes <folder>/abc.xml.
    return QDir(GetDatabasesFolder()).filePath(QString::fromStdString(name + ".xml")).toStdString();
}

std::string SqliteMethods::DatabaseSignature(const std::string& path)
{
    // The four bytes at offset 24 of a SQLite header are its file change counter, so the signature
    // changes when SQLite writes to the file. The bytes are appended in decimal with a dot after
    // each: 0, 0, 1, 7 gives "0.0.1.7.". An empty path, a failed open or a file shorter than 28
    // bytes gives "no header;" instead. O_CLOEXEC keeps the descriptor out of child processes.
    std::string signature = zenta::FileSignature(path);
    // Not held by a pipe whose writer never comes: such a file has no header to read.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    unsigned char counter[4] = {};
    const bool read = fd >= 0 && ::pread(fd, counter, sizeof counter, 24) == sizeof counter;
    if (fd >= 0)
        ::close(fd);
    if (!read)
        return signature + "no header;";
    for (unsigned char byte : counter)
        signature += std::to_string(byte) + ".";
    return signature;
}

// Returns the first column whose name equals name exactly, including case. A null statement or a
// missing column gives "", the same as an empty value.
std::string SqliteMethods::GetColumnText(sqlite3_stmt* statement, const std::string& name)
{
    if (!statement)
        return std::string();
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char* columnName = sqlite3_column_name(statement, i);
        if (columnName && name == columnName)
            return columnText(statement, i);
    }
    return std::string();
}

// Commas become points, so "1,5" gives 1.5, but "1,234.5" becomes "1.234.5" and gives 1.234. Only
// the leading number is read, so "12mm" gives 12. Text with no number, such as "" or "abc", and
// values out of range give defaultValue; strtod sets ERANGE on underflow too, so "1e-400" also
// gives defaultValue. If newlocale fails, strtod uses the current locale.
double SqliteMethods::GetDouble(const std::string& text, double defaultValue)
{
    std::string copy = text;
    for (char& c : copy) {
        if (c == ',')
            c = '.';
    }
    // The C locale, whatever the user's: the text always uses a point once commas are replaced.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* begin = copy.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = cLocale ? strtod_l(begin, &end, cLocale) : std::strtod(begin, &end);
    if (end == begin || errno == ERANGE)
        return defaultValue;
    return value;
}

// The model is uppercased in ASCII and compared with upper(Model). SQLite's built-in upper() also
// folds only ASCII, so the match ignores case for ASCII letters only. at[i] is where the statement
// gives the i-th listed column, and only the first matching row is used.
Device SqliteMethods::GetDeviceInfo(const std::string& first, const std::string& table,
                                    const std::string& name, const std::string& model)
{
    Device device;
    Connection connection;
    if (!connection.openCatalogue(catalogueFile(name)))
        return device;
    Statement statement;
    std::vector<int> at;
    if (!prepareInTableOrder(statement, connection.db(), table,
                             {"Manuf", "Mod", "Sysname", "INs", "OUTs", "Power", "Options", "Type",
                              "Options_Hard", "User", "Comment"},
                             " WHERE upper(Model) = ?1", {SqliteMethods::UpperAscii(model)}, at))
        return device;
    if (statement.step() != SQLITE_ROW)
        return device;
    // Each column on its own, so a NULL or a stray character in one field spoils no other.
    sqlite3_stmt* row = statement.get();
    device.manufacturer = columnText(row, at[0]);
    device.model = columnText(row, at[1]);
    device.sysname = columnText(row, at[2]);
    device.inputs = columnText(row, at[3]);
    device.outputs = columnText(row, at[4]);
    // Power is stored as text and parsed with GetDouble, so text that is not a number gives 0.
    device.power = GetDouble(columnText(row, at[5]), 0);
    device.softOptions = columnText(row, at[6]);
    device.type = columnText(row, at[7]);
    device.hardOptions = columnText(row, at[8]);
    device.user = columnText(row, at[9]);
    device.comment = columnText(row, at[10]);
    return device;
}

Dimensions SqliteMethods::GetDeviceDimensions(const std::string& first, const std::string& table,
                                              const std::string& name, const std::string& model)
{
    // Uses a new DimensionsLookup for each call, so nothing is cached between calls and each call
    // opens the catalogue again.
    return DimensionsLookup().get(table, name, model);
}

// One catalogue's connection with its prepared look-up; not ready when either failed.
struct SqliteMethods::DimensionsLookup::Catalogue
{
    // Declared before statement, so members are destroyed in the order that finalizes the
    // statement before the connection closes.
    Connection connection;
    Statement statement;
    // Where the statement gives the width, height and depth.
    std::vector<int> at;
    // Set once, when the catalogue entry is made; a catalogue that failed to open or prepare stays
    // not ready and is not tried again.
    bool ready = false;
};

SqliteMethods::DimensionsLookup::DimensionsLookup() = default;
SqliteMethods::DimensionsLookup::~DimensionsLookup() = default;

Dimensions SqliteMethods::DimensionsLookup::get(const std::string& table, const std::string& name,
                                                const std::string& model)
{
    // The cache key uses the uppercased model, so "abc" and "ABC" share one answer. Misses are
    // cached too, as a default Dimensions.
    const std::string upper = SqliteMethods::UpperAscii(model);
    auto answer = m_answers.find({table, name, upper});
    if (answer != m_answers.end())
        return answer->second;

    // operator[] adds an empty slot on first use, which is how a new catalogue entry is
    // recognised.
    std::unique_ptr<Catalogue>& catalogue = m_catalogues[{table, name}];
    if (!catalogue) {
        catalogue = std::make_unique<Catalogue>();
        // Prepared with no values bound; the rebind below binds the model for each lookup.
        catalogue->ready = catalogue->connection.openCatalogue(catalogueFile(name))
                           && prepareInTableOrder(catalogue->statement, catalogue->connection.db(),
                                                  table, {"Width", "Height", "Depth"},
                                                  " WHERE upper(Model) = ?1", {}, catalogue->at);
    }
    Dimensions dimensions;
    if (catalogue->ready) {
        Statement& statement = catalogue->statement;
        // A model with no row leaves dimensions at its defaults; a row gives GetDouble values,
        // with 0 for text that is not a number.
        if (statement.rebind({upper}) && statement.step() == SQLITE_ROW) {
            const std::vector<int>& at = catalogue->at;
            dimensions.width = GetDouble(columnText(statement.get(), at[0]), 0);
            dimensions.height = GetDouble(columnText(statement.get(), at[1]), 0);
            dimensions.depth = GetDouble(columnText(statement.get(), at[2]), 0);
        }
        // No read stays open on the file until the next model.
        sqlite3_reset(statement.get());
    }
    m_answers.emplace(std::make_tuple(table, name, upper), dimensions);
    return dimensions;
}

// The manufacturer chooses the catalogue file and also filters its rows, with upper() on both
// sides so ASCII case does not matter. A file without an Options_Hard table gives an empty vector
// and no message.
std::vector<HardOption> SqliteMethods::GetHardOptions(const std::string& manufacturer,
                                                      const std::string& model)
{
    std::vector<HardOption> options;
    Connection connection;
    if (!connection.openCatalogue(catalogueFile(manufacturer))) {
        std::cerr << "Cannot open database: " << connection.error() << std::endl;
        return options;
    }
    Statement statement;
    if (!statement.prepare(connection.db(),
                           "SELECT * FROM Options_Hard WHERE upper(Manufacturer) = upper(?1) AND "
                           "upper(Model) = upper(?2) ORDER BY Manufacturer;",
                           {manufacturer, model}))
        return options;
    while (statement.step() == SQLITE_ROW)
        options.push_back(hardOptionFromRow(statement.get()));
    return options;
}

HardOption SqliteMethods::GetHardOption(const std::string& manufacturer, const std::string& option)
{
    // Only OptName narrows the rows, without regard to ASCII case and with no model, so an option
    // name used by several models matches all of them.
    return readFirst<HardOption>(catalogueFile(manufacturer),
                                 "SELECT * FROM Options_Hard WHERE upper(OptName) = upper(?1);",
                                 option, hardOptionFromRow);
}

std::vector<SoftOption> SqliteMethods::GetSoftOptions(const std::string& manufacturer,
                                                      const std::string& model)
{
    // Same case-insensitive manufacturer and model filter as GetHardOptions, on the Options table.
    return readRows<SoftOption>(catalogueFile(manufacturer),
                                "SELECT * FROM Options WHERE upper(Manufacturer) = upper(?1) AND "
                                "upper(Model) = upper(?2) ORDER BY Manufacturer;",
                                {manufacturer, model}, softOptionFromRow, true);
}

SoftOption SqliteMethods::GetSoftOption(const std::string& manufacturer, const std::string& option)
{
    // As in GetHardOption, only OptName narrows the rows, here in the Options table.
    return readFirst<SoftOption>(catalogueFile(manufacturer),
                                 "SELECT * FROM Options WHERE upper(OptName) = upper(?1);", option,
                                 softOptionFromRow);
}

// The typed text is uppercased and used inside LIKE, so matching ignores ASCII case, and a % or _
// in the text acts as a wildcard. The new model has the list as its Qt parent, so it is deleted
// along with the list.
void SqliteMethods::GetModelsFromFull(const std::string& text, QComboBox* manufacturers,
                                      QListView* list)
{
    if (!list)
        return;
    try {
        const std::string upper = SqliteMethods::UpperAscii(text);
        const std::string name =
            manufacturers ? manufacturers->currentText().toStdString() : std::string();
        std::vector<std::string> found;
        // A box text that is no catalogue name lists nothing and opens nothing.
        if (IsCatalogueName(name))
            found = ReturnList(GetDatabasePath(name), kModelSearchSql, "Model", {upper});
        _models = std::move(found);
        QStringList models;
        models.reserve(static_cast<int>(_models.size()));
        for (const std::string& model : _models)
            models.append(QString::fromStdString(model));
        list->setModel(new QStringListModel(models, list));
    } catch (...) {
        // Any exception leaves an empty list view and an empty _models, so the two never disagree.
        _models.clear();
        list->setModel(new QStringListModel(list));
    }
}

void SqliteMethods::GetModelsFromAllDatabases(const std::string& text, QComboBox* manufacturers,
                                              QListView* list, ModelSearchIndex* index)
{
    // Cleared even when list is null; the map is filled whether or not a list is given.
    _searchEverywhere.clear();
    QStringList models;
    QStringList catalogues; // of each hit
    const std::string upper = SqliteMethods::UpperAscii(text);
    const int count = manufacturers ? manufacturers->count() : 0;
    std::vector<size_t> positions;
    for (int i = 0; i < count; ++i) {
        try {
            const std::string name = manufacturers->itemText(i).toStdString();
            // The item named "Parameters" is skipped, as is any text that is not a catalogue name.
            if (name == "Parameters" || !IsCatalogueName(name))
                continue;
            const QString catalogue = QString::fromStdString(name);
            // A catalogue's hits come in ascending order: each is placed after the one before.
            auto hint = _searchEverywhere.end();
            const auto record = [&](const std::string& model) {
                // insert_or_assign returns the element it inserted or assigned, and the position
                // after it is the right hint for the next, larger model. A hit out of order is
                // still placed correctly, only more slowly.
                hint = std::next(_searchEverywhere.insert_or_assign(hint, model, name));
                // models and catalogues grow together, so index i in both refers to the same hit.
                // A model found in two catalogues is listed twice here but has only one entry in
                // _searchEverywhere.
                models.append(QString::fromStdString(model));
                catalogues.append(catalogue);
            };
            const std::string path = GetDatabasePath(name);
            if (index) {
                // positions is reused for every catalogue and cleared before each search; each
                // value indexes the index's model list for that path.
                positions.clear();
                index->search(path, upper, positions);
                const std::vector<std::string>& all = index->models(path);
                for (size_t position : positions)
                    record(all[position]);
            } else {
                for (const std::string& model : ReturnList(path, kModelSearchSql, "Model", {upper}))
                    record(model);
            }
        } catch (...) {
            // One catalogue that fails adds no hits; the others are still searched.
        }
    }
    if (!list)
        return;
    list->setModel(new ModelSearchHits(std::move(models), std::move(catalogues), list));
}

std::string SqliteMethods::UpperAscii(std::string text)
{
    // Only a to z change; bytes of multi-byte UTF-8 characters lie outside that range and stay as
    // they are, so "abé" becomes "ABé", matching how SQLite's upper() treats text.
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::vector<std::string> SqliteMethods::CatalogueFiles(bool* complete)
{
    const QString folder = QDir(GetDatabasesFolder()).absolutePath();
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code form reports a missing or unreadable folder through ec instead of throwing.
    fs::directory_iterator it(fs::path(folder.toStdString()), ec);
    const fs::directory_iterator end;
    // The extension test is case-sensitive, so "x.XML" is skipped. Files come in directory order,
    // which the filesystem decides.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path();
        if (file.extension().string() == ".xml" && zenta::catalogue::IsRegularFile(file.string()))
            files.push_back(file.string());
    }
    // complete is false if opening or stepping the folder failed; files found before the failure
    // are still returned.
    if (complete)
        *complete = !ec;
    return files;
}

void SqliteMethods::GetDatabaseCache(std::vector<DeviceCache>& devices,
                                     std::vector<OptionCache>& options)
{
    // Both outputs are emptied first, so rows from an earlier call never remain.
    devices.clear();
    options.clear();

    // A missing or unreadable folder is an empty catalogue, not an error.
    for (const std::string& path : CatalogueFiles()) {
        // One connection per file; the columns found by name once per statement.
        Connection connection;
        // A file that cannot be opened, or that lacks a table, is skipped while the rest are still
        // read.
        if (!connection.openCatalogue(path))
            continue;
        {
            Statement statement;
            if (statement.prepare(connection.db(), "SELECT * FROM Full_Table")) {
                const ColumnIndexes column(statement.get(), {"Manufacturer", "Model", "Comment"});
                while (statement.step() == SQLITE_ROW) {
                    DeviceCache row;
                    row.Manufacturer = column.text(0);
                    row.Model = column.text(1);
                    row.Comment = column.text(2);
                    devices.push_back(std::move(row));
                }
            }
        }
        // Rows from Options and Options_Hard go into the same vector, with nothing to tell them
        // apart.
        for (const char* sql : {"SELECT * FROM Options", "SELECT * FROM Options_Hard"}) {
            Statement statement;
            if (!statement.prepare(connection.db(), sql))
                continue;
            const ColumnIndexes column(statement.get(),
                                       {"Manufacturer", "Model", "OptName", "Comment"});
            while (statement.step() == SQLITE_ROW) {
                OptionCache row;
                row.Manufacturer = column.text(0);
                row.Model = column.text(1);
                row.OptName = column.text(2);
                row.Comment = column.text(3);
                options.push_back(std::move(row));
            }
        }
    }
}

void SqliteMethods::RunQuery(const std::string& path, const std::string& sql)
{
    Connection connection;
    if (!connection.open(path, false))
        return;
    char* error = nullptr;
    // sqlite3_exec runs each statement in sql in turn and stops at the first error; the statements
    // before it stay applied. An open failure prints nothing, and no result is returned.
    if (sqlite3_exec(connection.db(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::cerr << "SQLite Error: " << (error ? error : connection.error().c_str()) << std::endl;
    }
    sqlite3_free(error);
}

// Returns true only when the statement steps to SQLITE_DONE. Any rows it yields are stepped past
// and dropped, so a SELECT or a statement with RETURNING still runs to the end.
bool SqliteMethods::RunQuery(const std::string& path, const std::string& sql, const Params& params)
{
    Connection connection;
    if (!connection.open(path, false))
        return false;
    Statement statement;
    if (!statement.prepare(connection.db(), sql, params)) {
        std::cerr << "SQLite Error: " << connection.error() << std::endl;
        return false;
    }
    // Exactly one statement: the values are bound to it and to nothing else.
    if (statement.hasMoreStatements()) {
        std::cerr << "SQLite Error: only one statement can run with bound values" << std::endl;
        return false;
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        std::cerr << "SQLite Error: " << connection.error() << std::endl;
        return false;
    }
    return true;
}

// Gives the first column of the first row. No row, a NULL, or any failure to open or prepare all
// give "", and the caller cannot tell them apart.
std::string SqliteMethods::ReturnValue(const std::string& path, const std::string& sql,
                                       const Params& params)
{
    Connection connection;
    if (!connection.open(path, true))
        return std::string();
    Statement statement;
    if (!statement.prepare(connection.db(), sql, params))
        return std::string();
    if (statement.step() != SQLITE_ROW)
        return std::string();
    return columnText(statement.get(), 0);
}

std::vector<std::string> SqliteMethods::ReturnList(const std::string& connectionText,
                                                   const std::string& sql,
                                                   const std::string& column, const Params& params)
{
    std::vector<std::string> rows;
    static const std::string prefix = "Data Source=";
    std::string path = connectionText;
    // A leading "Data Source=" is removed, so "Data Source=/a/b.xml" becomes "/a/b.xml".
    if (path.compare(0, prefix.size(), prefix) == 0)
        path.erase(0, prefix.size());

    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    // A bare file name such as "b.xml", or the empty path GetDatabasePath returns for a rejected
    // name, has an empty parent and is refused here with a message.
    if (folder.empty() || !fs::exists(folder, ec)) {
        std::cerr << "Error: Directory does not exist: " << std::quoted(folder.string())
                  << std::endl;
        return rows;
    }

    Connection connection;
    if (!connection.open(path, true)) {
        std::cerr << "Can't open database: " << connection.error() << std::endl;
        return rows;
    }
    Statement statement;
    if (!statement.prepare(connection.db(), sql, params)) {
        std::cerr << "SQL prepare error: " << connection.error() << std::endl;
        return rows;
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        rows.push_back(GetColumnText(statement.get(), column));
    if (rc != SQLITE_DONE)
        std::cerr << "SQL step error: " << connection.error() << std::endl;
    return rows;
}

std::vector<Parameter> SqliteMethods::ReturnParameters(const std::string& path,
                                                       const std::string& sql, const Params& params)
{
    // Each row opens the file again through ReturnValue to turn its id into a name, so n rows cost
    // n more opens; ReturnParametersForKeys caches names per id instead.
    return readRows<Parameter>(path, sql, params, [&path](sqlite3_stmt* stmt) {
        Parameter parameter;
        parameter.manufacturer = GetColumnText(stmt, "manufacturer");
        parameter.model = GetColumnText(stmt, "model");
        parameter.value = GetColumnText(stmt, "value");
        // A second connection while the first statement is still stepping; both only read.
        parameter.parameter = ReturnValue(path, "SELECT parameter FROM Parameters WHERE id=?1",
                                          {GetColumnText(stmt, "parameter")});
        return parameter;
    });
}

std::vector<ProjectAttribute> SqliteMethods::ReturnProjectAttributes(const std::string& path,
                                                                     const std::string& sql,
                                                                     const Params& params)
{
    // Same per-row name lookup as ReturnParameters, with sysname read as well.
    return readRows<ProjectAttribute>(path, sql, params, [&path](sqlite3_stmt* stmt) {
        ProjectAttribute attribute;
        attribute.sysname = GetColumnText(stmt, "sysname");
        attribute.manufacturer = GetColumnText(stmt, "manufacturer");
        attribute.model = GetColumnText(stmt, "model");
        attribute.value = GetColumnText(stmt, "value");
        attribute.parameter = ReturnValue(path, "SELECT parameter FROM Parameters WHERE id=?1",
                                          {GetColumnText(stmt, "parameter")});
        return attribute;
    });
}

namespace {

// A library parameter row of the columns manufacturer, model, value, parameter (an id).
const auto parameterRow = [](const ColumnIndexes& columns, const auto& nameOf) {
    Parameter parameter;
    parameter.manufacturer = columns.text(0);
    parameter.model = columns.text(1);
    parameter.value = columns.text(2);
    // The column positions follow the name list passed to readRowsForKeys: 0 manufacturer, 1
    // model, 2 value, 3 parameter. nameOf gives "" for an id Parameters does not hold.
    parameter.parameter = nameOf(columns.text(3));
    return parameter;
};

} // namespace

std::vector<std::vector<Parameter>>
SqliteMethods::ReturnParametersForKeys(const std::string& path, const std::string& sql,
                                       const std::vector<Params>& keys)
{
    // The caller's statement is bound with each key's values as ?1, ?2 and so on. It always runs
    // once per distinct key, because the single pass is tied to the Devices query.
    return readRowsForKeys<Parameter>(
        path, sql, keys, {"manufacturer", "model", "value", "parameter"}, parameterRow);
}

std::vector<std::vector<Parameter>>
SqliteMethods::ReturnDeviceParameters(const std::string& path, const std::vector<Params>& keys)
{
    // The single pass over Devices is allowed here because this query is exactly the per-key
    // Devices lookup that the join in readRowsForKeys reproduces; keys must be (manufacturer,
    // model) pairs for it.
    return readRowsForKeys<Parameter>(
        path, "SELECT * FROM Devices WHERE manufacturer = ?1 AND model = ?2", keys,
        {"manufacturer", "model", "value", "parameter"}, parameterRow, true);
}

std::vector<std::vector<ProjectAttribute>>
SqliteMethods::ReturnProjectAttributesForKeys(const std::string& path, const std::string& sql,
                                              const std::vector<Params>& keys)
{
    return readRowsForKeys<ProjectAttribute>(
        path, sql, keys, {"sysname", "manufacturer", "model", "value", "parameter"},
        [](const ColumnIndexes& columns, const auto& nameOf) {
            ProjectAttribute attribute;
            attribute.sysname = columns.text(0);
            attribute.manufacturer = columns.text(1);
            attribute.model = columns.text(2);
            attribute.value = columns.text(3);
            attribute.parameter = nameOf(columns.text(4));
            return attribute;
        });
}

AllParametersResult SqliteMethods::GetAllParameters(const QString& path,
                                                    const QString& manufacturer,
                                                    const QString& model)
{
    // The match uses = with SQLite's default binary collation, so unlike the catalogue searches it
    // is case-sensitive.
    return readAllParameters(path,
                             "SELECT parameter, value FROM Devices WHERE manufacturer=?1 AND "
                             "model=?2;",
                             {manufacturer.toStdString(), model.toStdString()});
}

AllParametersResult SqliteMethods::GetAllProjectAttributes(const QString& path,
                                                           const QString& manufacturer,
                                                           const QString& model,
                                                           const QString& sysname)
{
    // Same as GetAllParameters, narrowed further to one sysname.
    return readAllParameters(
        path,
        "SELECT parameter, value FROM Devices WHERE manufacturer=?1 AND "
        "model=?2 AND sysname=?3;",
        {manufacturer.toStdString(), model.toStdString(), sysname.toStdString()});
}

std::vector<Kit> SqliteMethods::ReturnKits(const std::string& path, const std::string& sql,
                                           const Params& params)
{
    // Columns are read by name, so an extra column or a different order in the caller's SELECT
    // does not matter; a missing one leaves its field "".
    return readRows<Kit>(path, sql, params, [](sqlite3_stmt* stmt) {
        Kit kit;
        kit.id = GetColumnText(stmt, "id");
        kit.kit_title = GetColumnText(stmt, "kit_title");
        kit.kit_version = GetColumnText(stmt, "kit_version");
        return kit;
    });
}

std::vector<KitDevice> SqliteMethods::ReturnKitDevices(const std::string& path,
                                                       const std::string& sql, const Params& params)
{
    return readRows<KitDevice>(path, sql, params, [](sqlite3_stmt* stmt) {
        KitDevice device;
        device.id = GetColumnText(stmt, "id");
        device.kit_id = GetColumnText(stmt, "kit_id");
        device.manufacturer = GetColumnText(stmt, "manufacturer");
        device.model = GetColumnText(stmt, "model");
        device.quantity = GetColumnText(stmt, "quantity");
        return device;
    });
}

std::vector<KitAdditional> SqliteMethods::ReturnKitAdditional(const std::string& path,
                                                              const std::string& sql,
                                                              const Params& params)
{
    return readRows<KitAdditional>(path, sql, params, [](sqlite3_stmt* stmt) {
        KitAdditional item;
        item.id = GetColumnText(stmt, "id");
        item.kit_id = GetColumnText(stmt, "kit_id");
        item.description = GetColumnText(stmt, "description");
        item.quantity = GetColumnText(stmt, "quantity");
        return item;
    });
}

namespace {

void checkDeviceAssignments(const std::string& path, bool quiet)
{
    // Family is created but not examined, so a wrong type on Family is never reported.
    checkAssignmentTable(
        path, "Assignments",
        "CREATE TABLE Assignments (Family TEXT,Manufacturer TEXT,Model TEXT,Description TEXT);",
        {"Manufacturer", "Model", "Description"}, quiet);
}

void checkAssignments(const std::string& path, bool quiet)
{
    // Only Quantity and Description are examined.
    checkAssignmentTable(path, "EquipmentAssignments",
                         "CREATE TABLE EquipmentAssignments (Family TEXT,Description "
                         "TEXT,Quantity TEXT);",
                         {"Quantity", "Description"}, quiet);
}

} // namespace

void SqliteMethods::CheckIfTableExistsDeviceAssignments(const std::string& path)
{
    // Not quiet: prints one line for the table and one for its columns.
    checkDeviceAssignments(path, false);
}

void SqliteMethods::CheckIfTableExistsAssignments(const std::string& path)
{
    checkAssignments(path, false);
}

void SqliteMethods::EnsureAssignmentTables(const std::string& path)
{
    // Quiet: only failures print. EquipmentAssignments is checked before Assignments.
    checkAssignments(path, true);
    checkDeviceAssignments(path, true);
}

std::vector<DeviceAssignment> SqliteMethods::LoadDeviceAssignments(const std::string& path,
                                                                   const std::string& filter)
{
    // A non-empty filter matches a row when any of the four columns contains it, ignoring ASCII
    // case as LIKE does.
    return loadFiltered<DeviceAssignment>(
        path, "SELECT Family, Manufacturer, Model, Description FROM Assignments;",
        "SELECT Family, Manufacturer, Model, Description FROM Assignments WHERE Family LIKE ?1 "
        "OR Manufacturer LIKE ?1 OR Model LIKE ?1 OR Description LIKE ?1;",
        filter, [](sqlite3_stmt* stmt) {
            DeviceAssignment assignment;
            assignment.Family = columnText(stmt, 0);
            assignment.Manufacturer = columnText(stmt, 1);
            assignment.Model = columnText(stmt, 2);
            assignment.Description = columnText(stmt, 3);
            return assignment;
        });
}

std::vector<Assignment> SqliteMethods::LoadAssignments(const std::string& path,
                                                       const std::string& filter)
{
    // Only Family and Description are filtered; Quantity is read back as text.
    return loadFiltered<Assignment>(
        path, "SELECT Family, Description, Quantity FROM EquipmentAssignments;",
        "SELECT Family, Description, Quantity FROM EquipmentAssignments WHERE Family LIKE ?1 OR "
        "Description LIKE ?1;",
        filter, [](sqlite3_stmt* stmt) {
            Assignment assignment;
            assignment.Family = columnQString(stmt, 0);
            assignment.Description = columnQString(stmt, 1);
            assignment.Quantity = columnQString(stmt, 2);
            return assignment;
        });
}

std::string SqliteMethods::UseFailure(const std::string& path,
                                      const std::vector<std::string>& reads)
{
    sqlite3* opened = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing file fails here instead of being created as an empty
    // database.
    const int rc = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    // sqlite3_open_v2 can return a handle even when it fails, so the handle is held at once and
    // closed on every return. Statements declared later are destroyed first, which finalizes them
    // before the close.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
    if (rc != SQLITE_OK)
        return db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
    // Each caller read must step to SQLITE_DONE; its rows are dropped, and the first error's
    // message is returned.
    for (const std::string& sql : reads) {
        Statement statement;
        if (!statement.prepare(db.get(), sql))
            return sqlite3_errmsg(db.get());
        int step = SQLITE_ROW;
        while ((step = statement.step()) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE)
            return sqlite3_errmsg(db.get());
    }
    // The reads pass over the tables' own pages only; damage in an index or in the list of
    // free pages would show when rows are next written. Every page is checked here.
    Statement whole;
    if (!whole.prepare(db.get(), "PRAGMA quick_check"))
        return sqlite3_errmsg(db.get());
    const int checked = whole.step();
    // A quick_check that yields no row at all is treated as corruption.
    if (checked != SQLITE_ROW)
        return checked == SQLITE_DONE ? sqlite3_errstr(SQLITE_CORRUPT) : sqlite3_errmsg(db.get());
    // A sound file gives the one row "ok"; a damaged one a row per fault found.
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(whole.get(), 0));
    // Only the first row is examined, since anything other than "ok" already means damage.
    if (!verdict || std::string_view(verdict) != "ok")
        return sqlite3_errstr(SQLITE_CORRUPT);
    // SQLite opens a file it cannot open for writing for reading only; every write would fail.
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        return sqlite3_errstr(SQLITE_READONLY);
    // The empty string means the file opened for writing, every read passed and the check found no
    // damage.
    return std::string();
}

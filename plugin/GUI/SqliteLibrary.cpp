#include "GUI/SqliteMethods.h"

#include "GUI/SqliteHandles.h"

#include <map>

// The library and project databases: their tables, device parameters, project attributes and
// kits.

const char* const SqliteMethods::CreateParametersTableSql =
    "CREATE TABLE IF NOT EXISTS Parameters (id INTEGER PRIMARY KEY AUTOINCREMENT, parameter "
    "VARCHAR(200));";
// TEXT, not STRING: a value such as "007" must read back as saved.
const char* const SqliteMethods::CreateDevicesTableSql =
    "CREATE TABLE IF NOT EXISTS Devices (id INTEGER PRIMARY KEY AUTOINCREMENT, sysname TEXT, "
    "manufacturer TEXT, model TEXT, value TEXT, parameter INTEGER, FOREIGN KEY(parameter) "
    "REFERENCES Parameters(id));";
const char* const SqliteMethods::CreateKitsTableSql =
    "CREATE TABLE IF NOT EXISTS Kits ( id INTEGER PRIMARY KEY AUTOINCREMENT, kit_title "
    "VARCHAR(250), kit_version VARCHAR(250))";
const char* const SqliteMethods::CreateKitsDevicesTableSql =
    "CREATE TABLE IF NOT EXISTS KitsDevices ( id INTEGER PRIMARY KEY AUTOINCREMENT, kit_id "
    "VARCHAR(250), manufacturer VARCHAR(250), model VARCHAR(250), quantity VARCHAR(250))";
const char* const SqliteMethods::CreateKitsAdditionalTableSql =
    "CREATE TABLE IF NOT EXISTS KitsAdditional ( id INTEGER PRIMARY KEY AUTOINCREMENT, kit_id "
    "VARCHAR(250), description VARCHAR(250), quantity VARCHAR(250))";

namespace {

using namespace zenta::sqlite;

// The first statement of GetAllParameters / GetAllProjectAttributes plus the names and ids.
AllParametersResult readAllParameters(const QString& path, const std::string& valuesSql,
                                      const SqliteMethods::Params& params)
{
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
    if (sqlite3_exec(db,
                     "CREATE TEMP TABLE zenta_keys (zenta_key INTEGER PRIMARY KEY, "
                     "manufacturer, model); BEGIN;",
                     nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return false;
    Statement insert;
    bool ok = insert.prepare(db, "INSERT INTO temp.zenta_keys VALUES (?1, ?2, ?3)");
    for (std::size_t k = 0; ok && k < keys.size(); ++k) {
        if (keys[k].size() != 2)
            ok = false;
        else if (asked.emplace(keys[k], k).second)
            ok = insert.rebind({std::to_string(k), keys[k][0], keys[k][1]})
                 && insert.step() == SQLITE_DONE;
    }
    ok = sqlite3_exec(db, ok ? "COMMIT;" : "ROLLBACK;", nullptr, nullptr, nullptr) == SQLITE_OK
         && ok;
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
    std::vector<std::vector<Record>> results(keys.size());
    Connection connection;
    if (keys.empty() || !connection.open(path, true))
        return results;
    Statement statement;
    if (!statement.prepare(connection.db(), sql))
        return results;
    const ColumnIndexes columns(statement.get(), columnNames);
    Statement nameStatement;
    const bool canName =
        nameStatement.prepare(connection.db(), "SELECT parameter FROM Parameters WHERE id=?1");
    std::unordered_map<std::string, std::string> names;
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
        if (pass.prepare(connection.db(),
                         "SELECT w.zenta_key, d.* FROM temp.zenta_keys AS w JOIN main.Devices AS d "
                         "ON d.manufacturer = w.manufacturer AND d.model = w.model "
                         "ORDER BY w.zenta_key, d.rowid")) {
            const ColumnIndexes passColumns(pass.get(), columnNames);
            int rc;
            while ((rc = pass.step()) == SQLITE_ROW) {
                const auto k = static_cast<std::size_t>(sqlite3_column_int64(pass.get(), 0));
                if (k < results.size())
                    results[k].push_back(make(passColumns, nameOf));
            }
            if (rc == SQLITE_DONE) {
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    const std::size_t first = asked.at(keys[k]);
                    if (first != k)
                        results[k] = results[first];
                }
                return results;
            }
            results.assign(keys.size(), {});
        }
        asked.clear();
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto [first, isNew] = asked.emplace(keys[k], k);
        if (!isNew) {
            results[k] = results[first->second];
            continue;
        }
        if (!statement.rebind(keys[k]))
            continue;
        while (statement.step() == SQLITE_ROW)
            results[k].push_back(make(columns, nameOf));
    }
    return results;
}

// A library parameter row of the columns manufacturer, model, value, parameter (an id).
const auto parameterRow = [](const ColumnIndexes& columns, const auto& nameOf) {
    Parameter parameter;
    parameter.manufacturer = columns.text(0);
    parameter.model = columns.text(1);
    parameter.value = columns.text(2);
    parameter.parameter = nameOf(columns.text(3));
    return parameter;
};

} // namespace

std::vector<Parameter> SqliteMethods::ReturnParameters(const std::string& path,
                                                       const std::string& sql, const Params& params)
{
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

std::vector<std::vector<Parameter>>
SqliteMethods::ReturnParametersForKeys(const std::string& path, const std::string& sql,
                                       const std::vector<Params>& keys)
{
    return readRowsForKeys<Parameter>(
        path, sql, keys, {"manufacturer", "model", "value", "parameter"}, parameterRow);
}

std::vector<std::vector<Parameter>>
SqliteMethods::ReturnDeviceParameters(const std::string& path, const std::vector<Params>& keys)
{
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
    return readAllParameters(
        path,
        "SELECT parameter, value FROM Devices WHERE manufacturer=?1 AND "
        "model=?2 AND sysname=?3;",
        {manufacturer.toStdString(), model.toStdString(), sysname.toStdString()});
}

std::vector<Kit> SqliteMethods::ReturnKits(const std::string& path, const std::string& sql,
                                           const Params& params)
{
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

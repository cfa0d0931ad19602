#include "GUI/SqliteMethods.h"

#include "GUI/SqliteHandles.h"

#include <iostream>

// The assignment tables of the library database: made when missing, checked, and read.

namespace {

using namespace zenta::sqlite;

// Creates a missing assignment table and reports whether the examined columns are TEXT; quiet
// leaves out the lines of the normal outcome (table there or made, columns right).
void checkAssignmentTable(const std::string& path, const std::string& table,
                          const std::string& createSql, const std::vector<std::string>& columns,
                          bool quiet)
{
    Connection connection;
    if (!connection.open(path, false)) {
        reportError("Error opening database", path, connection.error());
        return;
    }
    sqlite3* db = connection.db();

    bool exists = false;
    {
        Statement statement;
        // The table name is pasted into the SQL text, and the callers here pass only fixed names.
        // A failed prepare leaves exists false, so the create is then tried.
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
            reportError(("Failed to create table " + table).c_str(), path,
                        error ? error : connection.error());
        else if (!quiet)
            std::cout << "Table '" << table << "' has been created.\n";
        // sqlite3_free does nothing with a null pointer, so the message is freed whether or not
        // the create failed.
        sqlite3_free(error);
    }

    // A column counts only when its declared type is exactly "TEXT", so "text" or "VARCHAR" fail
    // the check. Table columns not in the list, Family among them, are ignored.
    std::vector<bool> present(columns.size(), false);
    {
        Statement statement;
        if (statement.prepare(db, "PRAGMA table_info(" + table + ");")) {
            while (statement.step() == SQLITE_ROW) {
                // In table_info rows, column 1 holds the name and column 2 the declared type.
                const std::string name = columnText(statement.get(), 1);
                const std::string type = columnText(statement.get(), 2);
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    if (name == columns[i] && type == "TEXT")
                        present[i] = true;
                }
            }
        }
    }

    bool all = true;
    for (bool p : present)
        all = all && p;
    if (all) {
        if (!quiet)
            std::cout << "All required columns are present.\n";
    } else {
        // This line prints even when quiet is set, since quiet leaves out only the normal outcome.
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
    std::vector<Record> rows;
    Connection connection;
    if (!connection.open(path, true)) {
        reportError("Error opening DB", path, connection.error());
        return rows;
    }
    Statement statement;
    SqliteMethods::Params params;
    // For example, the filter "ab" binds "%ab%", which matches any field containing "ab". A "%" or
    // "_" typed in the filter acts as a wildcard.
    if (!filter.empty())
        params.push_back("%" + filter + "%");
    if (!statement.prepare(connection.db(), filter.empty() ? sqlAll : sqlFiltered, params)) {
        reportError("Query error", path, connection.error());
        return rows;
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        rows.push_back(make(statement.get()));
    // Any other code ends the loop early, and the rows read before the error are still returned.
    if (rc != SQLITE_DONE)
        reportError("Step error", path, connection.error());
    return rows;
}

void checkDeviceAssignments(const std::string& path, bool quiet)
{
    checkAssignmentTable(
        path, "Assignments",
        "CREATE TABLE Assignments (Family TEXT,Manufacturer TEXT,Model TEXT,Description TEXT);",
        {"Manufacturer", "Model", "Description"}, quiet);
}

void checkAssignments(const std::string& path, bool quiet)
{
    checkAssignmentTable(path, "EquipmentAssignments",
                         "CREATE TABLE EquipmentAssignments (Family TEXT,Description "
                         "TEXT,Quantity TEXT);",
                         {"Quantity", "Description"}, quiet);
}

} // namespace

void SqliteMethods::CheckIfTableExistsDeviceAssignments(const std::string& path)
{
    checkDeviceAssignments(path, false);
}

void SqliteMethods::CheckIfTableExistsAssignments(const std::string& path)
{
    checkAssignments(path, false);
}

void SqliteMethods::EnsureAssignmentTables(const std::string& path)
{
    // Each check opens its own connection, and EquipmentAssignments is checked before Assignments.
    checkAssignments(path, true);
    checkDeviceAssignments(path, true);
}

std::vector<DeviceAssignment> SqliteMethods::LoadDeviceAssignments(const std::string& path,
                                                                   const std::string& filter)
{
    // The filtered query uses ?1 four times, so the single bound pattern is tried against every
    // column.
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
    return loadFiltered<Assignment>(
        path, "SELECT Family, Description, Quantity FROM EquipmentAssignments;",
        "SELECT Family, Description, Quantity FROM EquipmentAssignments WHERE Family LIKE ?1 OR "
        "Description LIKE ?1;",
        filter, [](sqlite3_stmt* stmt) {
            Assignment assignment;
            // Assignment fields are QStrings, while DeviceAssignment fields above are read with
            // columnText.
            assignment.Family = columnQString(stmt, 0);
            assignment.Description = columnQString(stmt, 1);
            assignment.Quantity = columnQString(stmt, 2);
            return assignment;
        });
}

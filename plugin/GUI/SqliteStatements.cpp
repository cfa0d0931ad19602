#include "GUI/SqliteMethods.h"

#include "Classes/Platform/FileSignature.h"
#include "GUI/SqliteHandles.h"

#include <fcntl.h>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string_view>
#include <unistd.h>

// Statements of any database: fixed or with bound values, one value, one column, and whether
// SQLite can use a file at all.

namespace {

namespace fs = std::filesystem;

using namespace zenta::sqlite;

// Opens the file read-only; a catalogue file as every catalogue read does, so a failure of it can
// be named to the user.
bool openToRead(Connection& connection, const std::string& path)
{
    return SqliteMethods::IsCatalogueFile(path) ? connection.openCatalogue(path)
                                                : connection.open(path, true);
}

} // namespace

std::string SqliteMethods::DatabaseSignature(const std::string& path)
{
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

void SqliteMethods::RunQuery(const std::string& path, const std::string& sql)
{
    Connection connection;
    if (!connection.open(path, false))
        return;
    char* error = nullptr;
    if (sqlite3_exec(connection.db(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        reportError("SQLite Error", path, error ? error : connection.error());
    sqlite3_free(error);
}

bool SqliteMethods::RunQuery(const std::string& path, const std::string& sql, const Params& params)
{
    Connection connection;
    if (!connection.open(path, false))
        return false;
    Statement statement;
    if (!statement.prepare(connection.db(), sql, params)) {
        reportError("SQLite Error", path, connection.error());
        return false;
    }
    // Exactly one statement: the values are bound to it and to nothing else.
    if (statement.hasMoreStatements()) {
        reportError("SQLite Error", path, "only one statement can run with bound values");
        return false;
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        reportError("SQLite Error", path, connection.error());
        return false;
    }
    return true;
}

std::string SqliteMethods::ReturnValue(const std::string& path, const std::string& sql,
                                       const Params& params)
{
    Connection connection;
    if (!openToRead(connection, path))
        return std::string();
    Statement statement;
    if (!statement.prepare(connection.db(), sql, params)) {
        connection.noteFailure();
        return std::string();
    }
    const int rc = statement.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            connection.noteFailure();
        return std::string();
    }
    return columnText(statement.get(), 0);
}

std::vector<std::string> SqliteMethods::ReturnList(const std::string& connectionText,
                                                   const std::string& sql,
                                                   const std::string& column, const Params& params)
{
    std::vector<std::string> rows;
    static const std::string prefix = "Data Source=";
    std::string path = connectionText;
    if (path.compare(0, prefix.size(), prefix) == 0)
        path.erase(0, prefix.size());

    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (folder.empty() || !fs::exists(folder, ec)) {
        std::cerr << "Error: Directory does not exist: " << std::quoted(folder.string())
                  << std::endl;
        return rows;
    }

    Connection connection;
    if (!openToRead(connection, path)) {
        reportError("Can't open database", path, connection.error());
        return rows;
    }
    Statement statement;
    if (!statement.prepare(connection.db(), sql, params)) {
        reportError("SQL prepare error", path, connection.error());
        connection.noteFailure();
        return rows;
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        rows.push_back(GetColumnText(statement.get(), column));
    if (rc != SQLITE_DONE) {
        reportError("SQL step error", path, connection.error());
        connection.noteFailure();
    }
    return rows;
}

std::string SqliteMethods::UseFailure(const std::string& path,
                                      const std::vector<std::string>& reads)
{
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
    if (rc != SQLITE_OK)
        return db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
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
    if (checked != SQLITE_ROW)
        return checked == SQLITE_DONE ? sqlite3_errstr(SQLITE_CORRUPT) : sqlite3_errmsg(db.get());
    // A sound file gives the one row "ok"; a damaged one a row per fault found.
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(whole.get(), 0));
    if (!verdict || std::string_view(verdict) != "ok")
        return sqlite3_errstr(SQLITE_CORRUPT);
    // SQLite opens a file it cannot open for writing for reading only; every write would fail.
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        return sqlite3_errstr(SQLITE_READONLY);
    return std::string();
}

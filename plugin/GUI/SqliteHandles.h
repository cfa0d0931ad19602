#pragma once

#include <cstring>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

#include <QString>
#include <sqlite3.h>

#include "GUI/CatalogueNotices.h"

// The connection and statement handles of the code that opens SQLite files (SqliteMethods and
// the catalogue scan of the equipment list), each released when it goes out of scope.
namespace zenta::sqlite {

// How long a catalogue read waits for a writer's lock before the file counts as unreadable.
constexpr int kCatalogueBusyMilliseconds = 2000;

// A failure that says nothing of the file but that it cannot be read now: a writer's lock held
// past the wait, or a journal that a read-only connection may not roll back.
inline bool isLockedOut(int code)
{
    code &= 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_READONLY
           || code == SQLITE_PROTOCOL;
}

// A failure that says the file cannot be read as a database at all: it is none, it is damaged or
// cut short, or the system cannot read it. A statement the file's tables do not fit (a missing
// table or column) is not one.
inline bool isUnreadable(int code)
{
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_IOERR
           || code == SQLITE_CANTOPEN || code == SQLITE_FORMAT;
}

// Notes, for the window that asked to name it, why a read of the catalogue file at path failed
// with this code and message.
inline void noteCatalogueFailure(const std::string& path, int code, const std::string& message)
{
    if (isLockedOut(code))
        zenta::catalogue::NoteLocked(path);
    else if (isUnreadable(code))
        zenta::catalogue::NoteUnreadable(path, message);
}

// Writes a failure of SQLite (or of a read it serves) to standard error as "WHAT in PATH:
// MESSAGE", so the user learns which file it concerns.
inline void reportError(const char* what, const std::string& path, const std::string& message)
{
    std::cerr << what << " in " << path << ": " << message << std::endl;
}

// One connection, closed when it goes out of scope (also after a failed open).
class Connection
{
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        if (m_db)
            sqlite3_close(m_db);
    }

    // Read-only opens never create the file; read-write opens create it when missing. A
    // connection used by one thread only can leave out SQLite's per-call locking. Only a
    // regular file is opened: a pipe whose writer never comes would hold the caller.
    bool open(const std::string& path, bool readOnly, bool oneThread = false)
    {
        if (path.empty()) {
            // SQLite would open a private temporary database for an empty name.
            m_error = "unable to open database file";
            return false;
        }
        if (zenta::catalogue::IsOtherThanRegularFile(path)) {
            m_error = "not a regular file";
            return false;
        }
        const int flags =
            (readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
            | (oneThread ? SQLITE_OPEN_NOMUTEX : 0);
        const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            m_code = m_db ? sqlite3_extended_errcode(m_db) : rc;
            m_error = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
            return false;
        }
        return true;
    }

    // A catalogue file, read-only: a writer's lock is waited for a while, as every catalogue
    // read does. Only a regular file is opened: a pipe that never answers would hold the read.
    // A failure of the open or of a later statement on it can be noted for the user
    // (noteFailure).
    bool openCatalogue(const std::string& path, bool oneThread = false)
    {
        m_cataloguePath = path;
        if (!zenta::catalogue::IsRegularFile(path)) {
            m_error = "unable to open database file";
            return false;
        }
        if (!open(path, true, oneThread)) {
            noteFailure();
            return false;
        }
        sqlite3_busy_timeout(m_db, kCatalogueBusyMilliseconds);
        return true;
    }

    sqlite3* db() const { return m_db; }
    std::string error() const { return m_db ? sqlite3_errmsg(m_db) : m_error; }
    int code() const { return m_db ? sqlite3_extended_errcode(m_db) : m_code; }

    // Notes why the last call on a catalogue connection failed, when that says something of the
    // file (noteCatalogueFailure); nothing for another file, or for an empty path.
    void noteFailure() const
    {
        if (!m_cataloguePath.empty())
            noteCatalogueFailure(m_cataloguePath, code(), error());
    }

private:
    sqlite3* m_db = nullptr;
    int m_code = SQLITE_OK;
    std::string m_error;
    std::string m_cataloguePath;
};

// One prepared statement, finalised when it goes out of scope.
class Statement
{
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }

    // Values are bound as text to ?1, ?2, ... in order.
    bool prepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& params = {})
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, &m_tail) != SQLITE_OK || !m_stmt)
            return false;
        return bind(params);
    }

    // Whether the text after the first statement holds anything but blanks and semicolons.
    bool hasMoreStatements() const
    {
        for (const char* p = m_tail; p && *p; ++p) {
            if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
                return true;
        }
        return false;
    }

    // Runs the prepared statement again with other values.
    bool rebind(const std::vector<std::string>& params)
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return bind(params);
    }

    sqlite3_stmt* get() const { return m_stmt; }
    int step() { return sqlite3_step(m_stmt); }

private:
    bool bind(const std::vector<std::string>& params)
    {
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (sqlite3_bind_text(m_stmt, static_cast<int>(i + 1), params[i].c_str(),
                                  static_cast<int>(params[i].size()), SQLITE_TRANSIENT)
                != SQLITE_OK)
                return false;
        }
        return true;
    }

    sqlite3_stmt* m_stmt = nullptr;
    const char* m_tail = nullptr;
};

// Every row of a read-only statement, each turned into a record by make(statement); on a
// catalogue file, a writer's lock is waited for.
template <typename Record, typename Make>
std::vector<Record> readRows(const std::string& path, const std::string& sql,
                             const std::vector<std::string>& params, Make make,
                             bool catalogue = false)
{
    std::vector<Record> rows;
    Connection connection;
    if (!(catalogue ? connection.openCatalogue(path) : connection.open(path, true)))
        return rows;
    Statement statement;
    if (!statement.prepare(connection.db(), sql, params)) {
        connection.noteFailure();
        return rows;
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        rows.push_back(make(statement.get()));
    if (rc != SQLITE_DONE)
        connection.noteFailure();
    return rows;
}

// The first row of a catalogue statement with one value as a record; an empty record when there
// is none.
template <typename Record, typename Make>
Record readFirst(const std::string& path, const std::string& sql, const std::string& value,
                 Make make)
{
    Connection connection;
    Statement statement;
    if (!connection.openCatalogue(path))
        return Record();
    if (!statement.prepare(connection.db(), sql, {value})) {
        connection.noteFailure();
        return Record();
    }
    const int rc = statement.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            connection.noteFailure();
        return Record();
    }
    return make(statement.get());
}

// A table or column name as an SQL identifier.
inline std::string quoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

// Whether `table` is an ordinary table of the file, whose rows NOT INDEXED keeps in table order.
// A view takes the clause and loses it when SQLite flattens the view into the query, so an index
// of the table under it can still give its own order; a virtual table refuses it.
inline bool isOrdinaryTable(sqlite3* db, const std::string& table)
{
    Statement statement;
    if (!statement.prepare(db,
                           "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                           "COLLATE NOCASE",
                           {table})
        || statement.step() != SQLITE_ROW)
        return false;
    const unsigned char* sql = sqlite3_column_text(statement.get(), 0);
    return sql && sqlite3_strnicmp(reinterpret_cast<const char*>(sql), "CREATE VIRTUAL", 14) != 0;
}

// A statement reading `columns` (names as SQL takes them, unquoted) of `table`, then `tail`, whose
// rows come in table order, as SELECT * gives them, even where an index holds every column read and
// would give its own order: on an ordinary table "SELECT columns FROM table NOT INDEXED tail"; on a
// view or a virtual table, which keep no order but the one SELECT * gives, "SELECT * FROM table
// tail". `at` gives the place of each column in the statement's rows (the first of its name, as SQL
// finds names). False when a column is missing.
inline bool prepareInTableOrder(Statement& statement, sqlite3* db, const std::string& table,
                                const std::vector<std::string>& columns, const std::string& tail,
                                const std::vector<std::string>& params, std::vector<int>& at)
{
    at.clear();
    if (isOrdinaryTable(db, table)) {
        std::string sql = "SELECT ";
        for (size_t i = 0; i < columns.size(); ++i) {
            sql += (i > 0 ? ", " : "") + columns[i];
            at.push_back(static_cast<int>(i));
        }
        return statement.prepare(
            db, sql + " FROM " + quoteIdentifier(table) + " NOT INDEXED" + tail, params);
    }
    if (!statement.prepare(db, "SELECT * FROM " + quoteIdentifier(table) + tail, params))
        return false;
    const int count = sqlite3_column_count(statement.get());
    for (const std::string& column : columns) {
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i) {
            const char* name = sqlite3_column_name(statement.get(), i);
            if (name && sqlite3_stricmp(name, column.c_str()) == 0)
                found = i;
        }
        if (found < 0)
            return false;
        at.push_back(found);
    }
    return true;
}

// The text of a column of the current row; empty for NULL.
inline std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// columnText as a QString.
inline QString columnQString(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(text),
                             sqlite3_column_bytes(stmt, column));
}

// Columns of a statement found by name once (the first of each name, exact case), read by
// position for every row: what SqliteMethods::GetColumnText gives, without a name search per
// value.
class ColumnIndexes
{
public:
    ColumnIndexes(sqlite3_stmt* stmt, std::initializer_list<const char*> names) : m_stmt(stmt)
    {
        const int count = sqlite3_column_count(stmt);
        for (const char* name : names) {
            int found = -1;
            for (int i = 0; i < count && found < 0; ++i) {
                const char* columnName = sqlite3_column_name(stmt, i);
                if (columnName && std::strcmp(columnName, name) == 0)
                    found = i;
            }
            m_indexes.push_back(found);
        }
    }

    // The text of the n-th named column in the current row; empty when there is no such column.
    std::string text(std::size_t n) const
    {
        return m_indexes[n] < 0 ? std::string() : columnText(m_stmt, m_indexes[n]);
    }

private:
    sqlite3_stmt* m_stmt;
    std::vector<int> m_indexes;
};

} // namespace zenta::sqlite

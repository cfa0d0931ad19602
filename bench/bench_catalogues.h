// The catalogue set of a real installation, for the benchmarks that read catalogues: 50 files of
// 2,000 models each (every model with its dimensions, one soft and one hard option), written into
// the databases folder of the benchmark's temporary home.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <sqlite3.h>

#include "GUI/SqliteMethods.h"
#include "bench_home.h"

namespace bench {

constexpr int kCatalogues = 50;
// 50 x 2,000 = 100,000 models in all; each file holds 2,000 rows in each of its three tables.
constexpr int kModelsPerCatalogue = 2000;

inline bool sqliteOk(int rc, sqlite3* db, const char* what)
{
    // SQLITE_DONE counts as success because stepping an INSERT ends with it; on any other code the
    // label and the connection's last error are printed.
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        return true;
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    return false;
}

// Catalogue name of file `index`: Maker00 ... Maker49.
inline std::string catalogueName(int index)
{
    char name[32];
    // Indices 0 to 49 give names of 7 characters, such as 7 giving "Maker07".
    std::snprintf(name, sizeof name, "Maker%02d", index);
    return name;
}

// Model `model` of catalogue `index`, spread over a few model families.
inline std::string modelName(int index, int model)
{
    static const char* const families[] = {"AX", "DSP", "CAM", "SW", "NET", "PDU", "RX", "AMP"};
    char text[64];
    // The family shifts with the file index: modelName(3, 12) takes families[(12 + 3) % 8] = "AMP"
    // and gives "AMP-030012"; each family gets 250 of a file's 2,000 models.
    std::snprintf(text, sizeof text, "%s-%02d%04d", families[(model + index) % 8], index, model);
    return text;
}

// One statement prepared, then run once per row with its values bound to ?1, ?2, ...
inline bool insertRows(sqlite3* db, const char* sql, int rows,
                       const std::function<std::vector<std::string>(int)>& valuesOf)
{
    sqlite3_stmt* insert = nullptr;
    bool ok = sqliteOk(sqlite3_prepare_v2(db, sql, -1, &insert, nullptr), db, "prepare");
    // Stops at the first failed row; a failed prepare skips the loop entirely, and the number of
    // values must match the ?N placeholders of sql.
    for (int i = 0; ok && i < rows; ++i) {
        const std::vector<std::string> values = valuesOf(i);
        for (size_t v = 0; v < values.size(); ++v)
            sqlite3_bind_text(insert, static_cast<int>(v) + 1, values[v].c_str(), -1,
                              SQLITE_TRANSIENT);
        ok = sqliteOk(sqlite3_step(insert), db, "insert");
        // Reset lets the same prepared statement run again for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return ok;
}

inline bool writeCatalogue(const std::string& path, int index)
{
    const std::string maker = catalogueName(index);
    sqlite3* db = nullptr;
    // A failed open may still allocate a handle, so it is closed before returning.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // BEGIN opens one transaction for the schema and every insert; CREATE TABLE fails when the
    // file already has these tables, so the path must be new.
    bool ok = sqliteOk(sqlite3_exec(db,
                                    "BEGIN;"
                                    "CREATE TABLE Full_Table (id INTEGER PRIMARY KEY "
                                    "AUTOINCREMENT, Manufacturer TEXT, Model TEXT, Manuf TEXT, "
                                    "Mod TEXT, Sysname TEXT, INs TEXT, OUTs TEXT, Power TEXT, "
                                    "Options TEXT, Type TEXT, Options_Hard TEXT, User TEXT, "
                                    "Comment TEXT, Width NUMERIC, Height NUMERIC, Depth NUMERIC);"
                                    "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment "
                                    "TEXT, OptName TEXT);"
                                    "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, "
                                    "INs TEXT, OUTs TEXT, Comment TEXT, Power TEXT, OptName "
                                    "TEXT);",
                                    nullptr, nullptr, nullptr),
                       db, "schema");
    // ?1 (maker) fills Manufacturer and Manuf and ?2 (model) fills Model and Mod; the width for
    // row 95 is 400 + 95 % 90 = 405, written "405.5", while height 44 and depth 300 are constant.
    ok = ok
         && insertRows(db,
                       "INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, Sysname, INs, "
                       "OUTs, Power, Options, Type, Options_Hard, User, Comment, Width, Height, "
                       "Depth) VALUES (?1, ?2, ?1, ?2, 'DEV', "
                       "'VideoD:2_HDMI(In)\\LAN:1_RJ45(Ctrl)', 'AudioA:2_XLR(Out)', '25', '', "
                       "'Device', '', '', ?3, ?4, 44, 300)",
                       kModelsPerCatalogue,
                       [&](int i) {
                           return std::vector<std::string>{maker, modelName(index, i),
                                                           "Device " + std::to_string(i) + " of "
                                                               + maker,
                                                           std::to_string(400 + i % 90) + ".5"};
                       })
         && insertRows(db, "INSERT INTO Options VALUES (?1, ?2, 'Soft option', ?3)",
                       kModelsPerCatalogue,
                       [&](int i) {
                           const std::string model = modelName(index, i);
                           // One soft option per model, named "SOFT-" plus the model name.
                           return std::vector<std::string>{maker, model, "SOFT-" + model};
                       })
         && insertRows(db,
                       "INSERT INTO Options_Hard VALUES (?1, ?2, 'LAN:1_RJ45(X)', '', "
                       "'Hard option', '5', ?3)",
                       kModelsPerCatalogue, [&](int i) {
                           const std::string model = modelName(index, i);
                           // One hard option per model, named "HARD-" plus the model name.
                           return std::vector<std::string>{maker, model, "HARD-" + model};
                       });
    // COMMIT runs only when every step succeeded; otherwise closing the connection rolls the open
    // transaction back.
    ok = ok && sqliteOk(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return ok;
}

// Writes the whole set into the databases folder; the catalogue names, or none on failure.
inline std::vector<std::string> writeCatalogueSet()
{
    std::vector<std::string> names;
    // mkpath also creates missing parent folders; if the folder cannot be made, no names are
    // returned.
    if (!QDir().mkpath(SqliteMethods::GetDatabasesFolder()))
        return names;
    for (int i = 0; i < kCatalogues; ++i) {
        const std::string name = catalogueName(i);
        // The first failed file abandons the whole set and returns no names, although the files
        // written before it stay on disk.
        if (!writeCatalogue(SqliteMethods::GetDatabasePath(name), i))
            return {};
        names.push_back(name);
    }
    return names;
}

} // namespace bench

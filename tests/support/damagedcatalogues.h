// Catalogue files that cannot be read as catalogues, made from a sound one, each with the reason
// the plug-in names: plain text, cut short (the first 3,000 bytes), empty, and damaged inside (the
// first pages of its Full_Table, Options and Options_Hard overwritten: its first page, and so its
// list of tables, and its group tables still read). Header only, as pluginprobe.h.
#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zentatest {

struct DamagedCatalogue
{
    const char* kind;
    QString path;
    std::string reason; // as SQLite gives it, or the plug-in's for an empty file
};

// Writes the file's bytes; false when they could not all be written.
inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size() && file.flush();
}

// The page where a table of the catalogue at `path` begins, and the file's page size; {0, 0} when
// unknown.
inline std::pair<int, int> tablePage(const QString& path, const std::string& table)
{
    sqlite3* db = nullptr;
    std::pair<int, int> page{0, 0};
    if (sqlite3_open_v2(path.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT (SELECT rootpage FROM sqlite_master WHERE name = ?1), "
                               "(SELECT page_size FROM pragma_page_size)",
                               -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            page = {sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1)};
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return page;
}

// Overwrites in `bytes` (those of the catalogue at `path`) the first page of each table named
// that the file holds: the file's first page, and so its list of tables, stays sound.
inline void spoilTables(QByteArray& bytes, const QString& path,
                        const std::vector<std::string>& tables)
{
    for (const std::string& table : tables) {
        const auto [page, size] = tablePage(path, table);
        if (page > 1 && size > 0 && page * size <= bytes.size())
            bytes.replace((page - 1) * size, size, QByteArray(size, '\xff'));
    }
}

// Writes the damaged catalogues `<stem><kind>.xml` into folder, the two made of bytes from the
// sound catalogue at `sound` (which holds a Full_Table and is longer than 3,000 bytes). `inside`
// leaves out the one damaged inside.
inline std::vector<DamagedCatalogue> writeDamagedCatalogues(const QString& sound,
                                                            const QString& folder,
                                                            const QString& stem, bool inside = true)
{
    QFile source(sound);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << sound.toStdString();
    const QByteArray bytes = source.readAll();
    EXPECT_GT(bytes.size(), 3000);
    std::vector<DamagedCatalogue> damaged = {
        {"Text", folder + "/" + stem + "Text.xml", "file is not a database"},
        {"Cut", folder + "/" + stem + "Cut.xml", "database disk image is malformed"},
        {"Empty", folder + "/" + stem + "Empty.xml", "the file is empty"},
    };
    EXPECT_TRUE(
        writeBytes(damaged[0].path, QByteArray("Manufacturer;Model;Comment\n").repeated(40)));
    EXPECT_TRUE(writeBytes(damaged[1].path, bytes.left(3000)));
    EXPECT_TRUE(writeBytes(damaged[2].path, QByteArray()));
    if (inside) {
        EXPECT_GT(tablePage(sound, "Full_Table").first, 1);
        QByteArray spoiled = bytes;
        spoilTables(spoiled, sound, {"Full_Table", "Options", "Options_Hard"});
        damaged.push_back(
            {"Inside", folder + "/" + stem + "Inside.xml", "database disk image is malformed"});
        EXPECT_TRUE(writeBytes(damaged.back().path, spoiled));
    }
    return damaged;
}

} // namespace zentatest

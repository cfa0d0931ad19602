// Catalogue files that cannot be read as catalogues, made from a sound one, each with the reason
// the plug-in names: plain text, cut short (the first 3,000 bytes), empty, and damaged inside (the
// first page of its Full_Table overwritten: its first page, and so its list of tables, still
// reads). Header only, as pluginprobe.h.
#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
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

// The page of `sound` where its Full_Table begins, and its page size; {0, 0} when unknown.
inline std::pair<int, int> fullTablePage(const QString& sound)
{
    sqlite3* db = nullptr;
    std::pair<int, int> page{0, 0};
    if (sqlite3_open_v2(sound.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT (SELECT rootpage FROM sqlite_master WHERE name = "
                               "'Full_Table'), (SELECT page_size FROM pragma_page_size)",
                               -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            page = {sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1)};
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return page;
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
        const auto [page, size] = fullTablePage(sound);
        EXPECT_GT(page, 1);
        QByteArray spoiled = bytes;
        if (page > 1 && size > 0 && page * size <= spoiled.size())
            spoiled.replace((page - 1) * size, size, QByteArray(size, '\xff'));
        damaged.push_back(
            {"Inside", folder + "/" + stem + "Inside.xml", "database disk image is malformed"});
        EXPECT_TRUE(writeBytes(damaged.back().path, spoiled));
    }
    return damaged;
}

} // namespace zentatest

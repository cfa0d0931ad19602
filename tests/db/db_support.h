#pragma once
// Shared helpers of the database tests: a fresh home folder per test, SQLite files built from
// SQL text, snapshots of folder trees and captured console output.

#include <iostream>
#include <map>
#include <memory>
#include <string>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "GUI/SqliteMethods.h"
#include "SampleCatalogue.h"

namespace dbtest {

// Tables of a catalogue file as the readers expect them.
inline const char* const kCatalogueSchema = R"sql(
CREATE TABLE Full_Table (id INTEGER PRIMARY KEY AUTOINCREMENT, Manufacturer TEXT, Model TEXT,
  Manuf TEXT, Mod TEXT, Sysname TEXT, INs TEXT, OUTs TEXT, Power TEXT, Options TEXT, Type TEXT,
  Options_Hard TEXT, User TEXT, Comment TEXT, Width NUMERIC, Height NUMERIC, Depth NUMERIC);
CREATE TABLE Options (id INTEGER PRIMARY KEY AUTOINCREMENT, Manufacturer TEXT, Model TEXT,
  Comment TEXT, OptName TEXT);
CREATE TABLE Options_Hard (id INTEGER PRIMARY KEY AUTOINCREMENT, Manufacturer TEXT, Model TEXT,
  INs TEXT, OUTs TEXT, Comment TEXT, Power TEXT, OptName TEXT);
)sql";

// path -> SHA-1 of the content ("<dir>" for folders), for every entry below root.
using Snapshot = std::map<QString, QByteArray>;

inline Snapshot snapshot(const QString& root)
{
    Snapshot result;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isDir()) {
            result[path] = "<dir>";
            continue;
        }
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        result[path] = hash.result().toHex();
    }
    return result;
}

inline std::string listing(const Snapshot& snap)
{
    std::string text;
    for (const auto& [path, hash] : snap)
        text += path.toStdString() + " " + hash.toStdString() + "\n";
    return text;
}

// Runs SQL on a file, creating it; fails the test on an error.
inline void exec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

inline std::string readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    return file.readAll().toStdString();
}

inline void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Standard output and standard error of one call.
struct Console
{
    std::string out;
    std::string err;
};

template <typename F>
Console capture(F&& call)
{
    std::cout.flush();
    std::cerr.flush();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    call();
    std::cout.flush();
    std::cerr.flush();
    Console console;
    console.out = testing::internal::GetCapturedStdout();
    console.err = testing::internal::GetCapturedStderr();
    return console;
}

// Every test starts from an empty home folder of its own, also when several tests share one
// process, and never the user's real home.
class SqliteMethodsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zenta-db-XXXXXX");
        ASSERT_TRUE(m_home->isValid());
        qputenv("HOME", m_home->path().toUtf8());
        home = QDir::homePath();
        ASSERT_EQ(home, m_home->path());
        ASSERT_FALSE(home.isEmpty());
        ASSERT_TRUE(QDir(home).exists());
        SqliteMethods::_searchEverywhere.clear();
        SqliteMethods::_models.clear();
    }

    void buildSample()
    {
        QString error;
        ASSERT_TRUE(zenta::sample::buildCatalogue(home, &error)) << error.toStdString();
    }

    QString folder() const { return SqliteMethods::GetDatabasesFolder(); }
    std::string catalogue(const std::string& name) const
    {
        return SqliteMethods::GetDatabasePath(name);
    }
    std::string library() const { return SqliteMethods::GetLibraryDatabasePath(); }

    // A catalogue file of the given name holding the standard tables and `rows` (SQL).
    void makeCatalogue(const std::string& name, const std::string& rows)
    {
        QDir().mkpath(folder());
        QString error;
        ASSERT_TRUE(zenta::sample::buildDatabase(
            QString::fromStdString(catalogue(name)),
            QString::fromUtf8(kCatalogueSchema) + QString::fromStdString(rows), &error))
            << error.toStdString();
    }

    QString home;

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

} // namespace dbtest

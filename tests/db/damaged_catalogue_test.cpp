// Catalogue files that cannot be read as catalogues: what each catalogue read notes of them for the
// windows to name (the file and SQLite's reason), what the first page tells of them, and the
// errors the readers print, each naming the file.
#include <QFile>

#include <sqlite3.h>

#include <functional>

#include "GUI/CatalogueNotices.h"
#include "GUI/SqliteHandles.h"
#include "damagedcatalogues.h"
#include "db_support.h"

using namespace dbtest;

namespace {

class DbDamagedCatalogue : public SqliteMethodsTest
{
protected:
    void SetUp() override
    {
        SqliteMethodsTest::SetUp();
        buildSample();
        damaged = zentatest::writeDamagedCatalogues(folder() + "/Orbilon.xml", folder(), "Zz");
        zenta::catalogue::TakeTroubles();
    }

    std::vector<zentatest::DamagedCatalogue> damaged;
};

// One read of a catalogue, by name or by path.
struct Read
{
    const char* what;
    std::function<void(const std::string& name, const std::string& path)> run;
};

const Read kReads[] = {
    {"GetDeviceInfo",
     [](const std::string& name, const std::string&) {
         SqliteMethods::GetDeviceInfo(name, "Full_Table", name, "OB-IC4");
     }},
    {"GetDeviceDimensions",
     [](const std::string& name, const std::string&) {
         SqliteMethods::GetDeviceDimensions(name, "Full_Table", name, "OB-IC4");
     }},
    {"GetHardOptions", [](const std::string& name,
                          const std::string&) { SqliteMethods::GetHardOptions(name, "OB-DSP16"); }},
    {"GetSoftOptions", [](const std::string& name,
                          const std::string&) { SqliteMethods::GetSoftOptions(name, "OB-DSP16"); }},
    {"GetHardOption", [](const std::string& name,
                         const std::string&) { SqliteMethods::GetHardOption(name, "OPT-AES67"); }},
    {"GetSoftOption", [](const std::string& name,
                         const std::string&) { SqliteMethods::GetSoftOption(name, "OPT-AEC"); }},
    {"ReturnValue",
     [](const std::string&, const std::string& path) {
         SqliteMethods::ReturnValue(path, "SELECT count(Comment) FROM Full_Table");
     }},
    {"ReturnList",
     [](const std::string&, const std::string& path) {
         SqliteMethods::ReturnList(path, "SELECT Model FROM Full_Table", "Model");
     }},
};

std::string nameOf(const QString& path)
{
    return QFileInfo(path).completeBaseName().toStdString();
}

} // namespace

// Every catalogue read that meets a file SQLite cannot read notes the file with SQLite's reason,
// once; a file of no bytes reads as a database without tables, so the reads note nothing of it
// (the scan and the first-page check do); a statement a sound file's tables do not fit notes
// nothing either.
TEST_F(DbDamagedCatalogue, ReadsNoteTheFileTheyCannotRead)
{
    for (const Read& read : kReads) {
        for (const zentatest::DamagedCatalogue& file : damaged) {
            SCOPED_TRACE(std::string(read.what) + " of " + file.kind);
            const std::string path = file.path.toStdString();
            capture([&] { read.run(nameOf(file.path), path); });
            const std::vector<zenta::catalogue::Trouble> noted = zenta::catalogue::TakeTroubles();
            const bool expected = std::string(file.kind) != "Empty";
            ASSERT_EQ(noted.size(), expected ? 1u : 0u);
            if (expected) {
                EXPECT_EQ(noted[0].path, path);
                EXPECT_EQ(noted[0].unreadable, file.reason);
            }
        }
        capture([&] { read.run("Orbilon", catalogue("Orbilon")); });
        EXPECT_TRUE(zenta::catalogue::TakeTroubles().empty()) << read.what << " of a sound file";
    }
    capture([&] { SqliteMethods::ReturnList(catalogue("Orbilon"), "SELECT x FROM Nope", "x"); });
    EXPECT_TRUE(zenta::catalogue::TakeTroubles().empty()) << "a table the file does not hold";
}

// The reads print the file they could not read; a file outside the catalogue folder, or not
// named "*.xml", is no catalogue and is never noted.
TEST_F(DbDamagedCatalogue, ErrorsNameTheFileAndOnlyCataloguesAreNoted)
{
    const std::string cut = damaged[1].path.toStdString();
    const char* const tables = "SELECT name FROM sqlite_master";
    Console console = capture([&] { SqliteMethods::ReturnList(cut, tables, "name"); });
    EXPECT_EQ(console.err, "SQL prepare error in " + cut + ": database disk image is malformed\n");
    console = capture([&] { SqliteMethods::GetHardOptions("ZzText", "x"); });
    EXPECT_EQ(console.err, "");
    zenta::catalogue::TakeTroubles();

    const QString elsewhere = home + "/ZzText.xml";
    const QString other = folder() + "/ZzText.sqlite3";
    ASSERT_TRUE(QFile::copy(damaged[0].path, elsewhere));
    ASSERT_TRUE(QFile::copy(damaged[0].path, other));
    for (const QString& path : {elsewhere, other}) {
        console = capture([&] { SqliteMethods::ReturnList(path.toStdString(), tables, "name"); });
        EXPECT_EQ(console.err,
                  "SQL prepare error in " + path.toStdString() + ": file is not a database\n");
        EXPECT_TRUE(zenta::catalogue::TakeTroubles().empty()) << path.toStdString();
    }
    EXPECT_TRUE(SqliteMethods::IsCatalogueFile(damaged[0].path.toStdString()));
    EXPECT_TRUE(SqliteMethods::IsCatalogueFile((folder() + "/Upper.XML").toStdString()));
    EXPECT_FALSE(SqliteMethods::IsCatalogueFile(""));
}

// What the first page tells: a file that is no database, or is cut short, and one of no bytes;
// a file damaged further inside, a sound one and one another program holds locked pass.
TEST_F(DbDamagedCatalogue, FirstPageTellsFilesThatAreNoneOrCutShort)
{
    for (const zentatest::DamagedCatalogue& file : damaged)
        EXPECT_EQ(SqliteMethods::CatalogueFailure(file.path.toStdString()),
                  std::string(file.kind) == "Inside" ? "" : file.reason)
            << file.kind;
    EXPECT_EQ(SqliteMethods::CatalogueFailure(catalogue("Orbilon")), "");
    EXPECT_EQ(SqliteMethods::CatalogueFailure(catalogue("Ghost")), "") << "a missing file";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue("Altrivox").c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(writer, "BEGIN EXCLUSIVE; DELETE FROM Options;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(SqliteMethods::CatalogueFailure(catalogue("Altrivox")), "");
    // A read past the wait notes it as locked, not as unreadable.
    capture([&] {
        SqliteMethods::ReturnList(catalogue("Altrivox"), "SELECT name FROM sqlite_master", "name");
    });
    const std::vector<zenta::catalogue::Trouble> noted = zenta::catalogue::TakeTroubles();
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].path, catalogue("Altrivox"));
    EXPECT_EQ(noted[0].unreadable, "");
    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

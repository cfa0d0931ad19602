// The catalogue files as the fast list reads them: logs, column names, copies, writers holding
// them, indexes, storage classes and names Qt takes for resources, each read as the plain reader
// reads it.
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "GUI/CatalogueNotices.h"
#include "GUI/SqliteMethods.h"
#include "damagedcatalogues.h"
#include "equipment_support.h"
#include "equipmentlistreference.h"
#include "fast_list_fixture.h"
#include "workingfolder.h"

using namespace eqdraw;
using namespace fastlist;

namespace {

// A writer in a process of its own, started on a catalogue and left there with its transaction
// open (it commits nothing); killing it leaves its journal behind, hot, for the next writer to
// roll back.
class UncommittedWriter
{
public:
    UncommittedWriter(const std::string& path, const char* sql)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            sqlite3* db = nullptr;
            const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK
                              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = done ? '1' : '0';
            if (::write(fds[1], &answer, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char answer = '0';
        m_ready = m_pid > 0 && ::read(fds[0], &answer, 1) == 1 && answer == '1';
        ::close(fds[0]);
    }
    ~UncommittedWriter() { kill(); }
    UncommittedWriter(const UncommittedWriter&) = delete;
    UncommittedWriter& operator=(const UncommittedWriter&) = delete;

    bool ready() const { return m_ready; }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

bool fileHolds(const std::string& path, const char* text)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

// Catalogues with changes still in the write-ahead log, and columns named in another letter case:
// the same rows as the plain reader.
TEST_F(FastEquipmentList, CataloguesWithALogOrOtherColumnNamesReadAsThePlainReaderDoes)
{
    const std::string lower = SqliteMethods::GetDatabasePath("Lower");
    SqliteMethods::RunQuery(lower, "CREATE TABLE Full_Table (Manufacturer TEXT, model TEXT, "
                                   "Comment TEXT, WIDTH NUMERIC, height NUMERIC, Depth NUMERIC);"
                                   "INSERT INTO Full_Table VALUES ('Lower','L 1','Low',1,2,3);");
    sqlite3* logged = nullptr;
    ASSERT_EQ(sqlite3_open(SqliteMethods::GetDatabasePath("Logged").c_str(), &logged), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(logged,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT, "
                           "Width NUMERIC, Height NUMERIC, Depth NUMERIC);"
                           "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, "
                           "OptName TEXT);"
                           "INSERT INTO Full_Table VALUES ('Logged','W 1','In the log',4,5,6);"
                           "INSERT INTO Options VALUES ('Logged','W 1','Logged option','LO-1');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    device(L"L1", L"Lower L 1");
    device(L"W1", L"Logged W 1", {{L"OPTION 1", L"LO-1"}});
    const std::vector<std::string> rows = expectSameRows();
    sqlite3_close(logged);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_NE(rows[0].find("|Description|1|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("|1|2|3|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("|In the log|"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("|Logged option|"), std::string::npos) << rows[2];
}

// Catalogue files read side by side answer as one file after another: a device or option that
// several files hold takes the first file's comment, in the order the plain reader reads them.
TEST_F(FastEquipmentList, ModelInManyCataloguesTakesTheFirstFilesComment)
{
    for (int k = 0; k < 12; ++k) {
        const std::string file = "Copy" + std::to_string(k);
        SqliteMethods::RunQuery(
            SqliteMethods::GetDatabasePath(file),
            "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT, Width NUMERIC, "
            "Height NUMERIC, Depth NUMERIC);"
            "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);"
            "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, Comment TEXT, "
            "OptName TEXT);");
        for (const char* sql : {"INSERT INTO Full_Table VALUES ('Acme','Cam 2',?1,1,2,3)",
                                "INSERT INTO Full_Table VALUES ('Copy','C 1',?1,1,2,3)",
                                "INSERT INTO Options VALUES ('Acme','Cam 2',?1,'SO-1')",
                                "INSERT INTO Options_Hard VALUES ('Copy','C 1',?1,'HC-1')"})
            ASSERT_TRUE(SqliteMethods::RunQuery(SqliteMethods::GetDatabasePath(file), sql,
                                                {"From " + file}));
    }
    device(L"A1", L"Acme Cam 2", {{L"OPTION 1", L"SO-1"}});
    device(L"B1", L"Copy C 1", {{L"HARD OPTION 1", L"HC-1"}});
    const std::vector<std::string> rows = expectSameRows();
    // Which copy comes first is the folder's order; that one copy answers is the point.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_NE(rows[2].find("|From Copy"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("|From Copy"), std::string::npos) << rows[3];
}

// The description and width of a new list's first row.
QString firstRowDescribed()
{
    const QList<EquipmentItem> rows = EquipmentListMethods::GetEquipmentListFromDrawing();
    return rows.isEmpty() ? QString() : rows[0].Description + "|" + rows[0].Width;
}

// A catalogue that another program is writing: the list shows what is committed or, while the
// writer holds the file or its journal awaits a roll-back, nothing of that file; the build after
// it reads the file again, changed or not.
TEST_F(FastEquipmentList, UncommittedWritesAreNeverListed)
{
    device(L"C1", L"Acme cam 1");
    const std::string acme = SqliteMethods::GetDatabasePath("Acme");
    ASSERT_EQ(firstRowDescribed(), "First|10.5");
    struct Case
    {
        const char* name;
        const char* sql;
        bool spills;
    };
    const Case cases[] = {
        {"write lock, nothing written", "BEGIN EXCLUSIVE;", false},
        // Two pages of cache: changed pages go into the file before any commit.
        {"changed pages spilled into the file",
         "PRAGMA cache_size=2; BEGIN; UPDATE Full_Table SET Comment = 'DIRTY' WHERE Model = "
         "'cam 1'; WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
         "INSERT INTO Full_Table (Manufacturer, Model, Comment) SELECT 'Acme', 'F ' || x, "
         "hex(randomblob(100)) FROM n;",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UncommittedWriter writer(acme, c.sql);
        ASSERT_TRUE(writer.ready());
        EXPECT_EQ(fileHolds(acme, "DIRTY"), c.spills);
        // A first build: nothing kept from the build before the writer came.
        EquipmentListMethods::ClearCaches();
        EXPECT_EQ(firstRowDescribed(), "Description|0");
        writer.kill();
        // A journal that only a writer may roll back is not read past.
        EXPECT_EQ(QFile::exists(QString::fromStdString(acme + "-journal")), c.spills);
        if (c.spills) {
            EXPECT_EQ(firstRowDescribed(), "Description|0");
            SqliteMethods::RunQuery(acme, "SELECT count(*) FROM Full_Table");
            EXPECT_FALSE(fileHolds(acme, "DIRTY"));
        }
        EXPECT_EQ(firstRowDescribed(), "First|10.5");
    }
    expectSameRows();
}

// The files a first build read, noted by the read itself, answer the next build while they stay
// as they were, even with a writer holding one of them; once one changes it is read again.
TEST_F(FastEquipmentList, FilesAFirstBuildReadAnswerTheNextBuild)
{
    device(L"C1", L"Acme cam 1");
    const std::string acme = SqliteMethods::GetDatabasePath("Acme");
    EquipmentListMethods::ClearCaches();
    ASSERT_EQ(firstRowDescribed(), "First|10.5");
    {
        UncommittedWriter writer(acme, "BEGIN EXCLUSIVE;");
        ASSERT_TRUE(writer.ready());
        EXPECT_EQ(firstRowDescribed(), "First|10.5");
    }
    ASSERT_TRUE(SqliteMethods::RunQuery(
        acme, "UPDATE Full_Table SET Comment = 'Changed' WHERE Model = ?1", {"cam 1"}));
    EXPECT_EQ(firstRowDescribed(), "Changed|10.5");
}

// A catalogue with indexes that hold every column the list reads: the first row of a model or an
// option is still the first in the table, as the plain reader's SELECT * gives them.
TEST_F(FastEquipmentList, IndexesOverTheColumnsReadKeepTheTableOrder)
{
    SqliteMethods::RunQuery(
        SqliteMethods::GetDatabasePath("Indexed"),
        "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, INs TEXT, Comment TEXT, "
        "Width NUMERIC, Height NUMERIC, Depth NUMERIC);"
        "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT, "
        "Note TEXT);"
        "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);"
        "INSERT INTO Full_Table VALUES ('Indexed','I 1','VideoD:2_HDMI(In)','Zeta first',1,2,3),"
        "('Indexed','I 1','VideoD:2_HDMI(In)','Alpha second',4,5,6);"
        "INSERT INTO Options VALUES ('Indexed','I 1','Zeta option','IO-1','x'),"
        "('Indexed','I 1','Alpha option','IO-1','x');"
        "INSERT INTO Options_Hard VALUES ('Indexed','I 1','Zeta hard','IH-1'),"
        "('Indexed','I 1','Alpha hard','IH-1');"
        "CREATE INDEX Devices ON Full_Table (Manufacturer, Model, Comment, Width, Height, Depth);"
        "CREATE INDEX Soft ON Options (Manufacturer, OptName, Comment);"
        "CREATE INDEX Hard ON Options_Hard (Comment, Manufacturer, OptName);");
    device(L"I1", L"Indexed I 1", {{L"HARD OPTION 1", L"IH-1"}, {L"OPTION 1", L"IO-1"}});
    const std::vector<std::string> rows = expectSameRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("|Zeta first|1|not_found|not_found|not_found|1|2|3|"), std::string::npos)
        << rows[0];
    EXPECT_NE(rows[1].find("|Zeta hard|"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("|Zeta option|"), std::string::npos) << rows[2];
}

// Sizes kept as SQLite holds them until asked: each turns into the number the text SQLite gives
// of it reads as, whatever its storage class.
TEST_F(FastEquipmentList, SizesOfEveryStorageClassReadAsTheirText)
{
    SqliteMethods::RunQuery(
        SqliteMethods::GetDatabasePath("Sizes"),
        "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT, Width REAL, "
        "Height NUMERIC, Depth);"
        "INSERT INTO Full_Table VALUES ('Sizes','S 1','reals',0.1 + 0.2,1e300,-0.0),"
        "('Sizes','S 2','integers',123456789012345678,9007199254740993,-7),"
        "('Sizes','S 3','texts','7,25 mm','  4e2',' x'),"
        "('Sizes','S 4','blob and null',x'3132',NULL,44.0),"
        "('Sizes','S 5','whole reals',44.0,2.5e-7,123456.7890123456789);");
    for (int i = 1; i <= 5; ++i)
        device(L"S" + std::to_wstring(i), L"Sizes S " + std::to_wstring(i));
    const std::vector<std::string> rows = expectSameRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NE(rows[0].find("|0.3|1e+300|0|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[2].find("|7.25|400|0|"), std::string::npos) << rows[2];
}

// A MODEL whose manufacturer Qt takes for a resource name: no catalogue of the working folder,
// where the system would find that name, gives the device its sizes.
TEST_F(FastEquipmentList, ResourceNamesReadNoCatalogue)
{
    const QString work = QDir::homePath() + "/work";
    const zentatest::WorkingFolder folder(work);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(SqliteMethods::GetDatabasePath("Acme")),
                            work + "/:Acme.xml"));
    device(L"R1", L":Acme cam 1");
    const std::vector<std::string> rows = expectSameRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("|:Acme|cam 1|Description|1|not_found|not_found|not_found|0|0|0|"),
              std::string::npos)
        << rows[0];
}

// The catalogue files noted since the last call, as "path: reason", sorted.
std::vector<std::string> notedTroubles()
{
    std::vector<std::string> noted;
    for (const zenta::catalogue::Trouble& trouble : zenta::catalogue::TakeTroubles())
        noted.push_back(trouble.path + ": " + trouble.unreadable);
    std::sort(noted.begin(), noted.end());
    return noted;
}

// Catalogue files that cannot be read as catalogues describe nothing, as the plain reader reads
// them: not even the rows of one whose damage lies past its first rows; a device's sizes come from
// a look-up of its own, as the plain reader's. Each file is noted with its reason at every build,
// the one that answers from what the first read included, so each window that builds a list can
// name it.
TEST_F(FastEquipmentList, DamagedCataloguesAddNothingAndAreNotedAtEveryBuild)
{
    const std::string partial = SqliteMethods::GetDatabasePath("Partial");
    std::string sql = "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT, "
                      "Width NUMERIC, Height NUMERIC, Depth NUMERIC);";
    for (int i = 0; i < 400; ++i)
        sql += "INSERT INTO Full_Table VALUES ('Partial','P " + std::to_string(i) + "','"
               + std::string(60, 'c') + "'," + std::to_string(i + 1) + ",2,3);";
    SqliteMethods::RunQuery(partial, sql);
    {
        // Its last page, rows of the table's end, spoiled.
        QFile file(QString::fromStdString(partial));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 4 * 4096);
        ASSERT_TRUE(file.seek(file.size() - 4096));
        ASSERT_EQ(file.write(QByteArray(4096, '\xff')), 4096);
    }
    const auto damaged = zentatest::writeDamagedCatalogues(
        QString::fromStdString(SqliteMethods::GetDatabasePath("Acme")),
        SqliteMethods::GetDatabasesFolder(), "Acme", false);
    std::vector<std::string> expected{partial + ": database disk image is malformed"};
    for (const zentatest::DamagedCatalogue& file : damaged)
        expected.push_back(file.path.toStdString() + ": " + file.reason);
    std::sort(expected.begin(), expected.end());

    device(L"P0", L"Partial P 0");
    device(L"C1", L"Acme cam 1");
    EquipmentListMethods::ClearCaches();
    notedTroubles();
    const std::vector<std::string> first =
        fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing());
    EXPECT_EQ(notedTroubles(), expected) << "the first build";
    EXPECT_EQ(fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing()), first);
    EXPECT_EQ(notedTroubles(), expected) << "a build that reads nothing anew";
    EXPECT_EQ(first, fullTexts(reference::GetEquipmentListFromDrawingPlain()));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0].find("|First|"), std::string::npos) << first[0];
    // Its description is not listed; its sizes are those its own look-up gives.
    EXPECT_NE(first[1].find("|Partial|P 0|Description|"), std::string::npos) << first[1];
    EXPECT_NE(first[1].find("|1|2|3|"), std::string::npos) << first[1];
}

} // namespace

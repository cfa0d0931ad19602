// Catalogue readers: device rows, dimensions, options, model searches, the cache and the
// general statement operations.
#include <QComboBox>
#include <QListView>
#include <QStringList>
#include <set>
#include <unistd.h>

#include <sqlite3.h>

#include "GUI/SqliteHandles.h"
#include "db_support.h"
#include "workingfolder.h"

using namespace dbtest;

namespace {

// Rows of the "Testco" catalogue, each showing one edge of the row readers.
const char* const kTestcoRows = R"sql(
INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, Sysname, INs, OUTs, Power, Options, Type,
  Options_Hard, User, Comment, Width, Height, Depth) VALUES
('Testco','dm-100','Testco','dm-100','DM','LAN:1_RJ45(a)','No','12,5','soft','Decoder','hard','u','plain',483,44,300),
('Testco','Q-1','Testco','Q-1','S?YS','VideoD:1_HDMI(In)','AudioA:1_XLR(L)','40 W','o?x','T','h?','u?','a?b',100,NULL,50),
('Testco','N-USER','Testco','N-USER','NU','No','No','n/a','','T','',NULL,'null user',NULL,NULL,NULL),
('Testco','N-DEPTH','Testco','N-DEPTH','ND','','','','','T','','','null depth',483,44,NULL),
('Testco','ALLNULL',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL),
('Testco','O''Brien "X"; --','Testco','O''Brien "X"; --','OB','','','1','','T','','','quotes',1,2,3),
('Testco','dup','Testco','dup-first','D1','','','1','','T','','','first',1,1,1),
('Testco','DUP','Testco','dup-second','D2','','','2','','T','','','second',2,2,2),
('Testco','Größe','Testco','Größe','G','','','3','','T','','','non-ascii',5,6,7),
('Testco','Text Dims','Testco','Text Dims','TD','','','0','','T','','','texts','483,5','44 mm','n/a');
INSERT INTO Options (Manufacturer, Model, Comment, OptName) VALUES
('Testco','dm-100','first soft','SOFT-1'),
('testco','DM-100','second soft','SOFT-2'),
('Testco','Q-1','quoted soft','SOFT-''Q'' "1"; --'),
('Testco','Q-1',NULL,'SOFT-NULL');
INSERT INTO Options_Hard (Manufacturer, Model, INs, OUTs, Comment, Power, OptName) VALUES
('Testco','dm-100','LAN:2_RJ45(b)','','hard one','5','HARD-1'),
('Testco','Q-1','','VideoD:1_SDI(x)','same name, other model','6','HARD-1'),
('Testco','Q-1',NULL,NULL,NULL,NULL,'HARD-NULL');
)sql";

// Each test starts from the sample catalogues buildSample writes, plus a test catalogue built from
// kTestcoRows, so both sets can be read by name.
class DbCatalogue : public SqliteMethodsTest
{
protected:
    void SetUp() override
    {
        SqliteMethodsTest::SetUp();
        buildSample();
        makeCatalogue("Testco", kTestcoRows);
    }
};

// ---------------------------------------------------------------------------------------------
// Paths and small helpers

TEST_F(DbCatalogue, FolderAndPaths)
{
    // Catalogues are <name>.xml files in a Databases folder under the test home's
    // Library/Application Support tree. The parameter library is Parameters.sqlite3 in the same
    // folder.
    EXPECT_EQ(folder(), home + "/Library/Application Support/ZENTA/Databases");
    EXPECT_EQ(catalogue("Altrivox"), (folder() + "/Altrivox.xml").toStdString());
    EXPECT_EQ(catalogue("Søndervik"), (folder() + "/Søndervik.xml").toStdString());
    EXPECT_EQ(library(), (folder() + "/Parameters.sqlite3").toStdString());
    // The file need not exist.
    EXPECT_EQ(catalogue("Ghost"), (folder() + "/Ghost.xml").toStdString());
}

// Names with a folder part, and names QDir keeps whole as absolute: resource names, which the
// system would resolve against the working folder.
TEST_F(DbCatalogue, NamesThatAreNoCatalogueGiveNoPath)
{
    const QString work = home + "/work";
    const zentatest::WorkingFolder folder(work);
    // Copies the test catalogue to a colon-prefixed file in the working folder. A name starting
    // with a colon would then find a real file if it were resolved there, yet the readers must
    // still refuse it.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(catalogue("Testco")), work + "/:Testco.xml"));
    // Every name here is refused: empty, parent references, absolute paths, either slash, '..'
    // even inside a word, a leading colon, and an embedded NUL, which the seven-byte string keeps.
    for (const std::string& name :
         {std::string(), std::string(".."), std::string("../Altrivox"),
          std::string("/tmp/Altrivox"), std::string("sub/Altrivox"), std::string("a\\b"),
          std::string("x..y"), std::string("..\\Altrivox"), std::string(":Testco"),
          std::string(":"), std::string("Test\0co", 7)}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SqliteMethods::IsCatalogueName(name));
        EXPECT_EQ(catalogue(name), "");
        // Each reader given a refused name returns its empty result. GetDeviceDimensions gets the
        // real library path, so the refusal comes from the name alone.
        EXPECT_EQ(SqliteMethods::GetDeviceInfo(name, "Full_Table", name, "dm-100").model, "");
        EXPECT_EQ(SqliteMethods::GetDeviceDimensions(library(), "Full_Table", name, "dm-100").width,
                  0);
        EXPECT_TRUE(SqliteMethods::GetHardOptions(name, "dm-100").empty());
    }
    // Dots, apostrophes, spaces and non-ASCII letters are accepted as long as there is no '..' or
    // separator.
    for (const char* name : {"Altrivox", "Søndervik", "A.B", "19' Rack", "Name With Spaces"})
        EXPECT_TRUE(SqliteMethods::IsCatalogueName(name)) << name;
}

TEST(DbHelpers, GetColumnTextByExactName)
{
    sqlite3* db = nullptr;
    // An in-memory database is enough, because GetColumnText only reads a statement that has been
    // stepped.
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT 1 AS a, NULL AS b, 'x' AS A, 2.5 AS c", -1, &stmt, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Names match with case: 'a' and 'A' are different columns here, giving "1" and "x".
    EXPECT_EQ(SqliteMethods::GetColumnText(stmt, "a"), "1");
    EXPECT_EQ(SqliteMethods::GetColumnText(stmt, "A"), "x");
    // NULL reads as empty, a real as SQLite's text "2.5", and a missing column or a null statement
    // as empty too.
    EXPECT_EQ(SqliteMethods::GetColumnText(stmt, "b"), "");
    EXPECT_EQ(SqliteMethods::GetColumnText(stmt, "c"), "2.5");
    EXPECT_EQ(SqliteMethods::GetColumnText(stmt, "missing"), "");
    EXPECT_EQ(SqliteMethods::GetColumnText(nullptr, "a"), "");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST(DbHelpers, GetDouble)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    // '12,5' reads 12.5 with the comma as decimal point, and '40 W' and '12.5 W' read their
    // leading number. ',5' reads 0.5 and leading blanks are skipped. Text with no leading number
    // ('W 40', 'n/a', empty) or out of range ('1e400') gives the fallback -1.
    for (const Case& c : {Case{"12,5", 12.5}, Case{"40 W", 40}, Case{"", -1}, Case{"n/a", -1},
                          Case{"  7", 7}, Case{"-3.5", -3.5}, Case{"1e400", -1},
                          Case{"12.5 W", 12.5}, Case{",5", 0.5}, Case{"W 40", -1}}) {
        EXPECT_DOUBLE_EQ(SqliteMethods::GetDouble(c.text, -1), c.expected) << c.text;
    }
}

// ---------------------------------------------------------------------------------------------
// Device rows

TEST_F(DbCatalogue, SampleDeviceRowFieldByField)
{
    const Device d = SqliteMethods::GetDeviceInfo("Altrivox", "Full_Table", "Altrivox", "AX-D55");
    EXPECT_EQ(d.manufacturer, "Altrivox");
    EXPECT_EQ(d.model, "AX-D55");
    EXPECT_EQ(d.sysname, "DSP");
    // The inputs are backslash-separated port groups kept as one string. ip and location stay
    // empty from a catalogue read.
    EXPECT_EQ(d.inputs,
              "VideoD:2_HDMI(In)\\VideoA:1_VGA(PC)\\LAN:1_RJ45(Control)\\CTRL:1_RS232(Service)");
    EXPECT_EQ(d.outputs, "AudioA:1_Jack(Line Out)");
    EXPECT_DOUBLE_EQ(d.power, 180);
    EXPECT_EQ(d.softOptions, "OPT-WALLMOUNT");
    EXPECT_EQ(d.type, "Display");
    EXPECT_EQ(d.hardOptions, "OPT-SDI");
    EXPECT_EQ(d.user, "Lobby");
    EXPECT_EQ(d.comment, "55 inch display");
    EXPECT_EQ(d.ip, "");
    EXPECT_EQ(d.location, "");
}

TEST_F(DbCatalogue, GetDeviceInfoCases)
{
    struct Case
    {
        const char* what;
        std::string catalogue;
        std::string model;
        bool found;
        // found says whether a row exists. mod is the row's Mod column, which is what
        // Device::model holds: 'dup' gives 'dup-first', not the Model text.
        std::string mod, sysname, inputs, user, comment;
        double power;
    };
    // ASCII letters match without case, so 'DM-100' finds 'dm-100'. Non-ASCII letters match only
    // as stored: 'größe' finds 'Größe', but 'GRÖSSE' and 'GRÖßE' find nothing. Power 'n/a' or NULL
    // reads 0 here, not GetDouble's -1.
    const Case cases[] = {
        {"exact", "Testco", "dm-100", true, "dm-100", "DM", "LAN:1_RJ45(a)", "u", "plain", 12.5},
        {"upper case argument", "Testco", "DM-100", true, "dm-100", "DM", "LAN:1_RJ45(a)", "u",
         "plain", 12.5},
        {"mixed case argument", "Testco", "Dm-100", true, "dm-100", "DM", "LAN:1_RJ45(a)", "u",
         "plain", 12.5},
        {"question marks stay in their fields", "Testco", "q-1", true, "Q-1", "S?YS",
         "VideoD:1_HDMI(In)", "u?", "a?b", 40},
        {"NULL User reads empty, the rest stays", "Testco", "N-USER", true, "N-USER", "NU", "No",
         "", "null user", 0},
        {"every column NULL", "Testco", "ALLNULL", true, "", "", "", "", "", 0},
        {"quotes, semicolon and comment marks", "Testco", "O'Brien \"X\"; --", true,
         "O'Brien \"X\"; --", "OB", "", "", "quotes", 1},
        {"first row of several", "Testco", "dup", true, "dup-first", "D1", "", "", "first", 1},
        {"non-ASCII letters compare as stored", "Testco", "größe", true, "Größe", "G", "", "",
         "non-ascii", 3},
        {"non-ASCII case differs", "Testco", "GRÖSSE", false, "", "", "", "", "", 0},
        {"non-ASCII capital differs", "Testco", "GRÖßE", false, "", "", "", "", "", 0},
        {"missing model", "Testco", "nothing", false, "", "", "", "", "", 0},
        {"apostrophe in the sample", "Orbilon", "19' Rack Shelf", true, "19' Rack Shelf", "SHELF",
         "No", "", "Fixed shelf, 1 U", 0},
        {"non-ASCII catalogue", "Søndervik", "sv-net24p", true, "SV-NET24P", "NET",
         "PWR:1_IEC(Mains)", "IT", "24 port PoE switch", 370},
        {"comma power in the sample", "Altrivox", "AX-SW84", true, "AX-SW84", "SW",
         "VideoD:8_HDMI(In)\\SPACE:1_SPACE(SPACE)\\AudioD:2_SPDIF(Aux)", "", "8x4 matrix switcher",
         45.5},
        {"missing catalogue", "Ghost", "dm-100", false, "", "", "", "", "", 0},
        {"injection as model", "Testco", "x' OR '1'='1", false, "", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Device d =
            SqliteMethods::GetDeviceInfo(c.catalogue, "Full_Table", c.catalogue, c.model);
        EXPECT_EQ(d.model, c.mod);
        EXPECT_EQ(d.sysname, c.sysname);
        EXPECT_EQ(d.inputs, c.inputs);
        EXPECT_EQ(d.user, c.user);
        EXPECT_EQ(d.comment, c.comment);
        EXPECT_DOUBLE_EQ(d.power, c.power);
        // Manufacturer is checked only where the row has a Mod, which skips the all-NULL row.
        if (c.found && c.catalogue == "Testco" && c.mod != "") {
            EXPECT_EQ(d.manufacturer, "Testco");
        }
        // A miss leaves every field empty, including ones the table above does not list.
        if (!c.found) {
            EXPECT_EQ(d.manufacturer, "");
            EXPECT_EQ(d.outputs, "");
            EXPECT_EQ(d.type, "");
        }
    }
}

TEST_F(DbCatalogue, QuestionMarksShiftNothing)
{
    // The Q-1 row holds '?' in several text columns. Each field still reads its own column, so no
    // value shifted to a neighbour as it would if a question mark acted as a placeholder.
    const Device d = SqliteMethods::GetDeviceInfo("Testco", "Full_Table", "Testco", "Q-1");
    EXPECT_EQ(d.sysname, "S?YS");
    EXPECT_EQ(d.inputs, "VideoD:1_HDMI(In)");
    EXPECT_EQ(d.outputs, "AudioA:1_XLR(L)");
    EXPECT_DOUBLE_EQ(d.power, 40);
    EXPECT_EQ(d.softOptions, "o?x");
    EXPECT_EQ(d.type, "T");
    EXPECT_EQ(d.hardOptions, "h?");
    EXPECT_EQ(d.user, "u?");
    EXPECT_EQ(d.comment, "a?b");
}

TEST_F(DbCatalogue, TableNamesAreIdentifiers)
{
    const std::string path = catalogue("Testco");
    // The table's name holds a double quote, so a reader finds it only by quoting the name as an
    // identifier with the quote doubled.
    exec(path, "CREATE TABLE \"Odd\"\"Name\" (Model TEXT, Manuf TEXT, Mod TEXT, Sysname TEXT, "
               "INs TEXT, OUTs TEXT, Power TEXT, Options TEXT, Type TEXT, Options_Hard TEXT, "
               "User TEXT, Comment TEXT, Width TEXT, Height TEXT, Depth TEXT);"
               "INSERT INTO \"Odd\"\"Name\" VALUES ('M','Odd','M','S','','','1','','','','','c',"
               "'1','2','3');");
    // The first argument is empty: the catalogue name picks the file, and 'm' matches the stored
    // 'M' without case.
    EXPECT_EQ(SqliteMethods::GetDeviceInfo("", "Odd\"Name", "Testco", "m").model, "M");
    EXPECT_DOUBLE_EQ(SqliteMethods::GetDeviceDimensions("", "Odd\"Name", "Testco", "m").depth, 3);

    // A table name carrying SQL is only a name that no table has.
    const auto before = snapshot(home);
    // Each SQL-bearing name must act as a table that does not exist. The home listing before and
    // after shows nothing changed on disk.
    for (const char* table :
         {"Full_Table WHERE 1=1; --", "Full_Table\"; DROP TABLE Options; --", "x' OR '1'='1"}) {
        EXPECT_EQ(SqliteMethods::GetDeviceInfo("", table, "Testco", "dm-100").model, "") << table;
        EXPECT_DOUBLE_EQ(SqliteMethods::GetDeviceDimensions("", table, "Testco", "dm-100").width, 0)
            << table;
    }
    EXPECT_EQ(listing(snapshot(home)), listing(before));
    // Both soft options of dm-100 are still there, so the Options table survived the DROP TABLE
    // text.
    EXPECT_EQ(SqliteMethods::GetSoftOptions("Testco", "dm-100").size(), 2u);
}

// Device rows read from an ordinary table, a view of all its columns and a view of some, each
// under indexes that hold every column a reader takes: the first row of a model is the first that
// SELECT * gives, never the first in an index's order; a view lacking a column gives no device.
TEST_F(DbCatalogue, DeviceReadersTakeTheFirstRowAsSelectAllGivesIt)
{
    const std::string path = catalogue("Testco");
    exec(path, "CREATE TABLE Devices (Model TEXT, Manuf TEXT, Mod TEXT, Sysname TEXT, INs TEXT, "
               "OUTs TEXT, Power TEXT, Options TEXT, Type TEXT, Options_Hard TEXT, User TEXT, "
               "Comment TEXT, Width TEXT, Height TEXT, Depth TEXT, Note TEXT);"
               "INSERT INTO Devices VALUES ('V-1','Z','Zeta','S','','','1','','','','','c','1','2',"
               "'3',''),('v-1','A','Alpha','S','','','1','','','','','c','4','5','6','');"
               "CREATE INDEX InfoRead ON Devices (Manuf, Mod, Sysname, INs, OUTs, Power, Options, "
               "Type, Options_Hard, User, Comment, Model);"
               "CREATE INDEX SizesRead ON Devices (Width, Height, Depth, Model);"
               "CREATE VIEW AllColumns AS SELECT * FROM Devices;"
               "CREATE VIEW SomeColumns AS SELECT Manuf, Mod, Sysname, INs, OUTs, Power, Options, "
               "Type, Options_Hard, User, Comment, Model, Width, Height, Depth FROM Devices;"
               "CREATE VIEW NoUser AS SELECT Manuf, Mod, Sysname, INs, OUTs, Power, Options, Type, "
               "Options_Hard, Comment, Model, Width, Height, Depth FROM Devices;");
    struct Case
    {
        const char* table;
        const char* model; // Mod of the first row; "" when no device
        double width;
    };
    // Two rows match V-1 without case. The first inserted has Mod 'Zeta' and width 1; the second
    // has 'Alpha' and width 4. InfoRead sorts by Manuf, 'A' before 'Z', so reading in that index's
    // order would give Alpha. NoUser lacks User, so it gives no device, yet its width still reads
    // 1.
    const Case cases[] = {
        {"Devices", "Zeta", 1},
        {"AllColumns", "Zeta", 1},
        {"allcolumns", "Zeta", 1},
        {"NoUser", "", 1},
    };
    // One kept look-up serves all four tables and must agree with the plain reader on each.
    SqliteMethods::DimensionsLookup lookup;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(SqliteMethods::GetDeviceInfo("", c.table, "Testco", "V-1").model, c.model);
        EXPECT_DOUBLE_EQ(SqliteMethods::GetDeviceDimensions("", c.table, "Testco", "v-1").width,
                         c.width);
        EXPECT_DOUBLE_EQ(lookup.get(c.table, "Testco", "V-1").width, c.width);
    }
    // A view of the columns an index holds: the order SELECT * gives, whatever it is.
    const std::vector<std::string> first =
        SqliteMethods::ReturnList(path, "SELECT * FROM SomeColumns", "Mod");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(SqliteMethods::GetDeviceInfo("", "SomeColumns", "Testco", "V-1").model, first[0]);
}

TEST_F(DbCatalogue, GetDeviceDimensionsCases)
{
    struct Case
    {
        const char* what;
        std::string catalogue, model;
        double width, height, depth;
    };
    // Text dimensions read as numbers: '483,5' gives 483.5, '44 mm' gives 44 and 'n/a' gives 0. A
    // NULL zeroes only its own dimension, and a miss of any kind gives 0, 0, 0.
    const Case cases[] = {
        {"three numbers", "Testco", "dm-100", 483, 44, 300},
        {"NULL height alone is 0", "Testco", "Q-1", 100, 0, 50},
        {"NULL depth keeps width and height", "Testco", "N-DEPTH", 483, 44, 0},
        {"all NULL", "Testco", "N-USER", 0, 0, 0},
        {"texts read as numbers", "Testco", "Text Dims", 483.5, 44, 0},
        {"case folded", "Testco", "DM-100", 483, 44, 300},
        {"apostrophe", "Orbilon", "19' Rack Shelf", 483, 44, 350},
        {"missing model", "Testco", "none", 0, 0, 0},
        {"missing catalogue", "Ghost", "dm-100", 0, 0, 0},
        {"no catalogue name", "", "dm-100", 0, 0, 0},
    };
    // The look-up of one action answers the same, the first time and from what it kept.
    SqliteMethods::DimensionsLookup lookup;
    // The second round is answered from what the look-up kept in the first, and must give the same
    // numbers.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The first argument is not read: the equipment list passes the library path there.
            const Dimensions plain =
                SqliteMethods::GetDeviceDimensions(library(), "Full_Table", c.catalogue, c.model);
            const Dimensions kept = lookup.get("Full_Table", c.catalogue, c.model);
            for (const Dimensions& d : {plain, kept}) {
                EXPECT_DOUBLE_EQ(d.width, c.width);
                EXPECT_DOUBLE_EQ(d.height, c.height);
                EXPECT_DOUBLE_EQ(d.depth, c.depth);
            }
        }
    }
    // A table name carrying SQL, a missing table and a catalogue name with a folder part each give
    // width 0.
    for (const char* table : {"Full_Table WHERE 1=1; --", "No_Table"})
        EXPECT_DOUBLE_EQ(lookup.get(table, "Testco", "dm-100").width, 0) << table;
    EXPECT_DOUBLE_EQ(lookup.get("Full_Table", "../Testco", "dm-100").width, 0);
}

// ---------------------------------------------------------------------------------------------
// Options

TEST_F(DbCatalogue, HardOptionsOfAModel)
{
    // The name picks the file; manufacturer and model then compare without case.
    const auto options = SqliteMethods::GetHardOptions("Testco", "DM-100");
    // Only dm-100's row comes back. The Q-1 row that shares the option name HARD-1 belongs to
    // another model.
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].Manufacturer, "Testco");
    EXPECT_EQ(options[0].Model, "dm-100");
    EXPECT_EQ(options[0].INs, "LAN:2_RJ45(b)");
    EXPECT_EQ(options[0].OUTs, "");
    EXPECT_EQ(options[0].Comment, "hard one");
    EXPECT_EQ(options[0].Power, "5");
    EXPECT_EQ(options[0].OptName, "HARD-1");

    const auto nulls = SqliteMethods::GetHardOptions("Testco", "Q-1");
    ASSERT_EQ(nulls.size(), 2u);
    // Row order is not fixed, so the NULL row is picked by its name. Its NULL columns read as
    // empty strings, while its Model reads as stored.
    const HardOption& nullRow = nulls[0].OptName == "HARD-NULL" ? nulls[0] : nulls[1];
    EXPECT_EQ(nullRow.OptName, "HARD-NULL");
    EXPECT_EQ(nullRow.Model, "Q-1");
    EXPECT_EQ(nullRow.INs, "");
    EXPECT_EQ(nullRow.OUTs, "");
    EXPECT_EQ(nullRow.Comment, "");
    EXPECT_EQ(nullRow.Power, "");

    const auto sample = SqliteMethods::GetHardOptions("Orbilon", "OB-DSP16");
    ASSERT_EQ(sample.size(), 1u);
    EXPECT_EQ(sample[0].OptName, "OPT-AES67");
    EXPECT_EQ(sample[0].INs, "AudioD:16_RJ45(AES67)");
}

TEST_F(DbCatalogue, SoftOptionsOfAModel)
{
    const auto options = SqliteMethods::GetSoftOptions("Testco", "dm-100");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].OptName, "SOFT-1");
    EXPECT_EQ(options[0].Comment, "first soft");
    EXPECT_EQ(options[1].OptName, "SOFT-2"); // manufacturer and model compared without case
    EXPECT_EQ(options[1].Manufacturer, "testco");

    const auto quoted = SqliteMethods::GetSoftOptions("Testco", "Q-1");
    ASSERT_EQ(quoted.size(), 2u);
    // Order is not fixed, so the quoted row is found by name. Its quotes, semicolon and comment
    // marks come back exactly as stored.
    const bool quotedFirst = quoted[0].OptName != "SOFT-NULL";
    EXPECT_EQ(quoted[quotedFirst ? 0 : 1].OptName, "SOFT-'Q' \"1\"; --");
    EXPECT_EQ(quoted[quotedFirst ? 0 : 1].Comment, "quoted soft");
    EXPECT_EQ(quoted[quotedFirst ? 1 : 0].Comment, ""); // NULL

    // Rows of one manufacturer come in no defined order.
    std::set<std::string> names;
    for (const SoftOption& option : SqliteMethods::GetSoftOptions("Altrivox", "AX-D55"))
        names.insert(option.OptName);
    // A set compares the names regardless of the order the rows came in.
    EXPECT_EQ(names, (std::set<std::string>{"OPT-WALLMOUNT", "OPT-WARRANTY5"}));
}

TEST_F(DbCatalogue, SingleOptionsByName)
{
    // The option name alone selects the row; the first of two rows wins.
    const HardOption hard = SqliteMethods::GetHardOption("Testco", "hard-1");
    EXPECT_EQ(hard.Model, "dm-100");
    EXPECT_EQ(hard.Comment, "hard one");
    // Power comes back as the stored text, comma and all, unlike device power, which is read as a
    // number.
    EXPECT_EQ(SqliteMethods::GetHardOption("Altrivox", "OPT-NET2").Power, "6,5");
    // The option must be in the named catalogue; an option that only another catalogue holds is
    // not found.
    EXPECT_EQ(SqliteMethods::GetHardOption("Testco", "OPT-NET2").OptName, "");

    // The lower-case argument finds the upper-case stored name, so option names compare without
    // case too.
    const SoftOption soft = SqliteMethods::GetSoftOption("Testco", "soft-'q' \"1\"; --");
    EXPECT_EQ(soft.Comment, "quoted soft");
    EXPECT_EQ(SqliteMethods::GetSoftOption("Søndervik", "opt-l3").Comment, "Layer 3 routing");
    EXPECT_EQ(SqliteMethods::GetSoftOption("Testco", "none").OptName, "");
}

TEST_F(DbCatalogue, OptionReadersOnMissingOrBadCatalogues)
{
    const auto before = snapshot(home);
    // Names cover a missing file, an empty name and path-like names, all of which fail to open.
    for (const char* name : {"Ghost", "", "../Testco", "/etc/Testco", "sub\\Testco"}) {
        SCOPED_TRACE(name);
        Console console =
            capture([&] { EXPECT_TRUE(SqliteMethods::GetHardOptions(name, "dm-100").empty()); });
        // The file, or the name when it makes none, is named.
        const std::string named = catalogue(name).empty() ? std::string(name) : catalogue(name);
        EXPECT_EQ(console.err,
                  "Cannot open database in " + named + ": unable to open database file\n");
        console = capture([&] {
            // These three readers fail silently, as the empty err below shows. Only GetHardOptions
            // writes to the error stream.
            EXPECT_TRUE(SqliteMethods::GetSoftOptions(name, "dm-100").empty());
            EXPECT_EQ(SqliteMethods::GetHardOption(name, "HARD-1").OptName, "");
            EXPECT_EQ(SqliteMethods::GetSoftOption(name, "SOFT-1").OptName, "");
        });
        EXPECT_EQ(console.err, "");
    }
    // Failed opens create no file.
    EXPECT_EQ(listing(snapshot(home)), listing(before));
}

// ---------------------------------------------------------------------------------------------
// Model searches

QStringList modelTexts(QListView& view)
{
    QStringList texts;
    QAbstractItemModel* model = view.model();
    // A view with no model yet reads as no rows.
    if (!model)
        return texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

TEST_F(DbCatalogue, SearchInOneCatalogue)
{
    struct Case
    {
        const char* what;
        QString manufacturer;
        std::string text;
        QStringList expected;
    };
    // Search text matches anywhere in Model without case, and hits list in byte order, so capitals
    // sort first: 'AX-D55' precedes 'dm-100'. '_' and '%' act as LIKE wildcards, so 'x_s' finds
    // 'AX-SW84'.
    const Case cases[] = {
        {"case-insensitive, sorted by Model", "Altrivox", "ax", {"AX-CAM20", "AX-D55", "AX-SW84"}},
        {"byte order: capitals first", "Altrivox", "d", {"AX-D55", "dm-100"}},
        {"underscore is a wildcard", "Altrivox", "x_s", {"AX-SW84"}},
        {"percent is a wildcard", "Altrivox", "%", {"AX-CAM20", "AX-D55", "AX-SW84", "dm-100"}},
        {"apostrophe", "Orbilon", "19'", {"19' Rack Shelf"}},
        {"quotes and comment marks", "Testco", "\"x\"; --", {"O'Brien \"X\"; --"}},
        {"no hit", "Altrivox", "zzz", {}},
        {"missing catalogue", "Ghost", "ax", {}},
        {"not a catalogue name", "../Databases/Altrivox", "ax", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QComboBox box;
        box.addItems({"Altrivox", "Orbilon", "Testco", "Ghost", "../Databases/Altrivox"});
        // The combo box's current text names the catalogue to search. Every case adds the same
        // items and selects one.
        box.setCurrentText(c.manufacturer);
        QListView view;
        const Console console =
            capture([&] { SqliteMethods::GetModelsFromFull(c.text, &box, &view); });
        EXPECT_EQ(modelTexts(view), c.expected);
        // Only the missing catalogue reports, and with "Can't", not the "Cannot" of the option
        // reader. The refused path name prints nothing.
        EXPECT_EQ(console.err, c.manufacturer == "Ghost"
                                   ? "Can't open database in " + catalogue("Ghost")
                                         + ": unable to open database file\n"
                                   : "");
        std::vector<std::string> expected;
        for (const QString& model : c.expected)
            expected.push_back(model.toStdString());
        // _models is left holding exactly the listed models, as std::string, in view order.
        EXPECT_EQ(SqliteMethods::_models, expected);
    }
}

TEST_F(DbCatalogue, SearchOverAllCatalogues)
{
    // Gives the Parameters entry a catalogue whose row contains 'blank'. Its absence from the hits
    // below shows that entry is skipped.
    makeCatalogue("Parameters", "INSERT INTO Full_Table (Manufacturer, Model) VALUES "
                                "('P','Blank PX');");
    QComboBox box;
    box.addItems({"Altrivox", "Orbilon", "Parameters", "Søndervik", "Ghost", "../x"});
    QListView view;

    const Console console =
        capture([&] { SqliteMethods::GetModelsFromAllDatabases("blank", &box, &view); });
    // The missing catalogue is reported, naming its file, and searched no further.
    EXPECT_EQ(console.err,
              "Can't open database in " + catalogue("Ghost") + ": unable to open database file\n");
    // Grouped by catalogue in box order; a model in two catalogues is listed twice and maps
    // to the later one; the entry "Parameters" is never searched.
    EXPECT_EQ(modelTexts(view), (QStringList{"Blank Panel 1U", "Blank Panel 1U"}));
    ASSERT_EQ(SqliteMethods::_searchEverywhere.size(), 1u);
    EXPECT_EQ(SqliteMethods::_searchEverywhere.at("Blank Panel 1U"), "Søndervik");

    // '-' matches every sample model with a dash. The map is rebuilt on each search, so the blank
    // panel from the previous one is gone.
    capture([&] { SqliteMethods::GetModelsFromAllDatabases("-", &box, &view); });
    EXPECT_EQ(modelTexts(view),
              (QStringList{"AX-CAM20", "AX-D55", "AX-SW84", "dm-100", "OB-AMP2", "OB-DSP16",
                           "OB-IC4", "SV-NET24P", "SV-PDU8", "SV-RX2"}));
    EXPECT_EQ(SqliteMethods::_searchEverywhere.count("Blank Panel 1U"), 0u);
    EXPECT_EQ(SqliteMethods::_searchEverywhere.at("OB-IC4"), "Orbilon");
    EXPECT_EQ(SqliteMethods::_searchEverywhere.at("SV-RX2"), "Søndervik");

    capture([&] { SqliteMethods::GetModelsFromAllDatabases("'", &box, &view); });
    EXPECT_EQ(modelTexts(view), (QStringList{"19' Rack Shelf"}));
    EXPECT_EQ(SqliteMethods::_searchEverywhere.at("19' Rack Shelf"), "Orbilon");
    // The failed open of the missing catalogue does not create it.
    EXPECT_FALSE(QFile::exists(folder() + "/Ghost.xml"));
}

TEST_F(DbCatalogue, SearchWithoutWidgetsDoesNotCrash)
{
    // A null combo box or view is accepted. With no combo box the view gets no rows, from either
    // search.
    SqliteMethods::GetModelsFromFull("ax", nullptr, nullptr);
    QListView view;
    SqliteMethods::GetModelsFromFull("ax", nullptr, &view);
    EXPECT_TRUE(modelTexts(view).isEmpty());
    SqliteMethods::GetModelsFromAllDatabases("ax", nullptr, &view);
    EXPECT_TRUE(modelTexts(view).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Cache of every catalogue

TEST_F(DbCatalogue, CacheOfAllCatalogues)
{
    // Stale entries put in beforehand must be gone: the cache replaces the vectors' contents, not
    // appends to them.
    std::vector<DeviceCache> devices{DeviceCache{"stale", "", ""}};
    std::vector<OptionCache> options{OptionCache{"stale", "", "", ""}};
    SqliteMethods::GetDatabaseCache(devices, options);
    // Sample: 4 + 5 + 4 devices, 5 + 3 + 2 options; Testco: 10 devices, 7 options.
    EXPECT_EQ(devices.size(), 23u);
    EXPECT_EQ(options.size(), 17u);
    const auto hasDevice = [&](const std::string& m, const std::string& model,
                               const std::string& comment) {
        for (const DeviceCache& d : devices)
            if (d.Manufacturer == m && d.Model == model && d.Comment == comment)
                return true;
        return false;
    };
    EXPECT_TRUE(hasDevice("Orbilon", "19' Rack Shelf", "Fixed shelf, 1 U"));
    EXPECT_TRUE(hasDevice("Søndervik", "SV-RX2", "Dual wireless receiver"));
    EXPECT_TRUE(hasDevice("Testco", "N-USER", "null user"));
    // NULL columns read as empty strings in the cache, so the all-NULL row carries an empty
    // comment.
    EXPECT_TRUE(hasDevice("Testco", "ALLNULL", ""));
    for (const DeviceCache& d : devices)
        EXPECT_NE(d.Manufacturer, "stale");
    bool foundHard = false;
    // Hard options share the option vector with soft ones; this finds one by its name and comment.
    for (const OptionCache& o : options)
        foundHard = foundHard
                    || (o.Manufacturer == "Altrivox" && o.Model == "AX-SW84"
                        && o.OptName == "OPT-NET2" && o.Comment == "Streaming card");
    EXPECT_TRUE(foundHard);
}

// SQLite's memory statistics take one process-wide mutex on every allocation: catalogues read on
// several threads at once would queue on it. The plug-in turns them off before SQLite starts.
TEST_F(DbCatalogue, ReadsKeepNoMemoryStatistics)
{
    zenta::sqlite::Connection connection;
    ASSERT_TRUE(connection.openCatalogue(catalogue("Testco")));
    ASSERT_EQ(sqlite3_exec(connection.db(), "SELECT * FROM Full_Table", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // sqlite3_memory_used stays 0 only while memory statistics are off. With them on, the open
    // connection and the finished query would show bytes in use.
    EXPECT_EQ(sqlite3_memory_used(), 0);
}

TEST_F(DbCatalogue, CacheSkipsOtherFilesAndBrokenOnes)
{
    // 300 bytes of 'x' under a catalogue name are no database. The file adds nothing to the cache
    // and stops nothing.
    writeFile(folder() + "/Broken.xml", QByteArray(300, 'x'));
    makeCatalogue("Upper", "INSERT INTO Full_Table (Manufacturer, Model) VALUES ('U','U1');");
    // After the rename only an exact lower-case '.xml' ending counts, so the U1 device is left
    // out.
    QFile::rename(folder() + "/Upper.xml", folder() + "/Upper.XML");
    // A catalogue without option tables still gives its devices.
    exec(catalogue("NoOptions"), "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, "
                                 "Comment TEXT); INSERT INTO Full_Table VALUES ('N','N1','c');");
    // A folder bearing the catalogue ending is skipped too.
    QDir().mkpath(folder() + "/Folder.xml");

    std::vector<DeviceCache> devices;
    std::vector<OptionCache> options;
    SqliteMethods::GetDatabaseCache(devices, options);
    // The 23 devices from before plus NoOptions' one make 24. Options stay 17, since NoOptions has
    // no option tables.
    EXPECT_EQ(devices.size(), 24u);
    EXPECT_EQ(options.size(), 17u);
    for (const DeviceCache& d : devices)
        EXPECT_NE(d.Manufacturer, "U");
}

TEST_F(DbCatalogue, CacheWithoutCatalogueFolderIsEmpty)
{
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    std::vector<DeviceCache> devices{DeviceCache{"stale", "", ""}};
    std::vector<OptionCache> options{OptionCache{"stale", "", "", ""}};
    EXPECT_NO_THROW(SqliteMethods::GetDatabaseCache(devices, options));
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(options.empty());
    // Building the cache does not create the missing folder.
    EXPECT_FALSE(QDir(folder()).exists());

    // A file where the folder should be lists as empty too.
    writeFile(folder(), "not a folder");
    devices.push_back(DeviceCache{});
    EXPECT_NO_THROW(SqliteMethods::GetDatabaseCache(devices, options));
    EXPECT_TRUE(devices.empty());

    // So does a folder that cannot be listed (a link that points at itself).
    ASSERT_TRUE(QFile::remove(folder()));
    // The relative target 'Databases' resolves to the link itself, so listing the folder fails.
    ASSERT_TRUE(QFile::link("Databases", folder()));
    devices.push_back(DeviceCache{});
    EXPECT_NO_THROW(SqliteMethods::GetDatabaseCache(devices, options));
    EXPECT_TRUE(devices.empty());
}

TEST_F(DbCatalogue, CacheOfUnreadableFolderIsEmpty)
{
    // The superuser can read the folder despite its permissions, so the test would not show an
    // unreadable folder.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    // Write-only permission leaves the folder unlistable. The permissions are restored at the end
    // for the rest of the run.
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::WriteOwner));
    std::vector<DeviceCache> devices;
    std::vector<OptionCache> options;
    EXPECT_NO_THROW(SqliteMethods::GetDatabaseCache(devices, options));
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(options.empty());
    QFile::setPermissions(folder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ---------------------------------------------------------------------------------------------
// Reads never write

TEST_F(DbCatalogue, ReadsLeaveEveryFileAsItWas)
{
    // Every reader and search is run on real, missing and path-like names. The home listing must
    // be unchanged, so no read creates, alters or removes a file.
    const auto before = snapshot(home);
    QComboBox box;
    box.addItems({"Altrivox", "Orbilon", "Søndervik", "Ghost", "", "../evil", "/abs/evil"});
    QListView view;
    capture([&] {
        for (const char* name :
             {"Altrivox", "Ghost", "", "../evil", "../../evil", "/abs/evil", "not_found", "a\\b"}) {
            SqliteMethods::GetDeviceInfo(name, "Full_Table", name, "AX-D55");
            SqliteMethods::GetDeviceDimensions(library(), "Full_Table", name, "AX-D55");
            SqliteMethods::GetHardOptions(name, "AX-D55");
            SqliteMethods::GetHardOption(name, "OPT-SDI");
            SqliteMethods::GetSoftOptions(name, "AX-D55");
            SqliteMethods::GetSoftOption(name, "OPT-4K");
            box.setCurrentText(name);
            SqliteMethods::GetModelsFromFull("a", &box, &view);
        }
        SqliteMethods::GetModelsFromAllDatabases("a", &box, &view);
        std::vector<DeviceCache> devices;
        std::vector<OptionCache> options;
        SqliteMethods::GetDatabaseCache(devices, options);
        SqliteMethods::ReturnValue(catalogue("Ghost"), "SELECT 1");
        SqliteMethods::ReturnValue(catalogue("Orbilon"),
                                   "SELECT COUNT(1) FROM Full_Table WHERE Manufacturer = ?1 AND "
                                   "Model=?2",
                                   {"Orbilon", "19' Rack Shelf"});
        SqliteMethods::ReturnList(catalogue("Ghost"), "SELECT Model FROM Full_Table", "Model");
        SqliteMethods::ReturnList(catalogue("Altrivox"), "SELECT Model FROM Displays", "Model");
    });
    EXPECT_EQ(listing(snapshot(home)), listing(before));
    // The '../evil' name must not have produced a file beside the catalogue folder.
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("../evil.xml")));
}

// ---------------------------------------------------------------------------------------------
// General statement operations

TEST_F(DbCatalogue, RunQueryCreatesAndRunsEveryStatement)
{
    const std::string path = (folder() + "/Work.sqlite3").toStdString();
    // Every statement of the text runs, in order, and creates the work file on first use.
    Console console = capture([&] {
        SqliteMethods::RunQuery(path, "CREATE TABLE T (a TEXT); INSERT INTO T VALUES ('1'); "
                                      "INSERT INTO T VALUES ('2');");
    });
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(SqliteMethods::ReturnValue(path, "SELECT group_concat(a, ',') FROM T"), "1,2");

    // Statements before a failing one stay executed.
    console = capture([&] {
        SqliteMethods::RunQuery(path, "INSERT INTO T VALUES ('3'); INSERT INTO Nope VALUES (1); "
                                      "INSERT INTO T VALUES ('4');");
    });
    EXPECT_EQ(console.err, "SQLite Error in " + path + ": no such table: Nope\n");
    // '3' is kept and '4' never runs: execution stops at the failing statement.
    EXPECT_EQ(SqliteMethods::ReturnValue(path, "SELECT group_concat(a, ',') FROM T"), "1,2,3");

    // A folder that does not exist: nothing is created, nothing printed.
    const std::string nowhere = (home + "/no/such/folder/x.sqlite3").toStdString();
    console = capture([&] { SqliteMethods::RunQuery(nowhere, "CREATE TABLE T (a)"); });
    EXPECT_EQ(console.err, "");
    EXPECT_FALSE(QDir(home + "/no").exists());
}

TEST_F(DbCatalogue, RunQueryWithBoundValues)
{
    const std::string path = (folder() + "/Work.sqlite3").toStdString();
    // Creates the parameter and device tables from the statements SqliteMethods exposes.
    SqliteMethods::RunQuery(path, SqliteMethods::CreateParametersTableSql);
    SqliteMethods::RunQuery(path, SqliteMethods::CreateDevicesTableSql);
    EXPECT_TRUE(SqliteMethods::RunQuery(
        path,
        "INSERT INTO Devices(sysname, manufacturer, model, value, parameter) VALUES (?,?,?,?,?)",
        {"CAM1", "Altrivox", "AX-CAM20", "keep", "1"}));
    const std::string evil = "x'); DELETE FROM Devices; --";
    // Numbered placeholders ?1 to ?5 bind like plain ones. The quotes and SQL in the values are
    // stored as plain text, so the row count is 2 and the value reads back intact.
    EXPECT_TRUE(SqliteMethods::RunQuery(
        path,
        "INSERT INTO Devices(sysname, manufacturer, model, value, parameter) VALUES "
        "(?1,?2,?3,?4,?5)",
        {"CAM2", "O'Brien", "M\"; DROP TABLE Devices; --", evil, "1"}));
    EXPECT_EQ(SqliteMethods::ReturnValue(path, "SELECT COUNT(*) FROM Devices"), "2");
    EXPECT_EQ(
        SqliteMethods::ReturnValue(path, "SELECT value FROM Devices WHERE sysname=?1", {"CAM2"}),
        evil);
    EXPECT_EQ(
        SqliteMethods::ReturnValue(path, "SELECT value FROM Devices WHERE sysname=?1", {"CAM1"}),
        "keep");

    // One statement only, and errors are reported.
    Console console = capture([&] {
        // Bound values take a single statement, so the two-statement text fails before anything
        // runs. The count of value 'v' below stays 0.
        EXPECT_FALSE(SqliteMethods::RunQuery(
            path, "UPDATE Devices SET value=?1; DELETE FROM Devices;", {"v"}));
        EXPECT_FALSE(SqliteMethods::RunQuery(path, "INSERT INTO Nope VALUES (?1)", {"v"}));
    });
    EXPECT_EQ(console.err, "SQLite Error in " + path
                               + ": only one statement can run with bound values\n"
                                 "SQLite Error in "
                               + path + ": no such table: Nope\n");
    // A statement that fails as it runs.
    console = capture([&] {
        // Inserting the smallest existing id again breaks the UNIQUE constraint as the statement
        // runs. The count stays 2.
        EXPECT_FALSE(SqliteMethods::RunQuery(
            path, "INSERT INTO Devices(id) VALUES (?1)",
            {SqliteMethods::ReturnValue(path, "SELECT min(id) FROM Devices")}));
    });
    EXPECT_EQ(console.err, "SQLite Error in " + path + ": UNIQUE constraint failed: Devices.id\n");
    EXPECT_EQ(SqliteMethods::ReturnValue(path, "SELECT COUNT(*) FROM Devices"), "2");
    EXPECT_EQ(SqliteMethods::ReturnValue(path, "SELECT COUNT(*) FROM Devices WHERE value='v'"),
              "0");
    // A trailing semicolon is one statement.
    EXPECT_TRUE(
        SqliteMethods::RunQuery(path, "DELETE FROM Devices WHERE sysname=?1;  \n", {"CAM1"}));
    EXPECT_EQ(SqliteMethods::ReturnValue(path, "SELECT COUNT(*) FROM Devices"), "1");
}

TEST_F(DbCatalogue, ReturnValueCases)
{
    const std::string orbilon = catalogue("Orbilon");
    struct Case
    {
        const char* what;
        std::string path, sql;
        SqliteMethods::Params params;
        std::string expected;
    };
    // '?' placeholders bind in order: the apostrophe probe counts 1, and the OR text counts 0
    // because it is only a value. Only the first column of the first row is returned. NULL, no
    // row, a failed prepare, a missing file or an empty path all give "" and print nothing.
    const Case cases[] = {
        {"placement probe with apostrophe",
         orbilon,
         "SELECT COUNT(1) FROM Full_Table WHERE Manufacturer = ? AND Model=?",
         {"Orbilon", "19' Rack Shelf"},
         "1"},
        {"probe of a missing model",
         orbilon,
         "SELECT COUNT(1) FROM Full_Table WHERE Manufacturer = ? AND Model=?",
         {"Orbilon", "x' OR '1'='1"},
         "0"},
        {"first column of the first row",
         orbilon,
         "SELECT Model, Comment FROM Full_Table",
         {},
         "OB-DSP16"},
        {"NULL", orbilon, "SELECT NULL", {}, ""},
        {"no row", orbilon, "SELECT Model FROM Full_Table WHERE 0", {}, ""},
        {"prepare fails", orbilon, "SELECT FROM", {}, ""},
        {"missing file", catalogue("Ghost"), "SELECT 1", {}, ""},
        {"empty path", "", "SELECT 1", {}, ""},
        {"non-ASCII value",
         catalogue("Søndervik"),
         "SELECT Model FROM Full_Table WHERE Manufacturer=?1 ORDER BY Model",
         {"Søndervik"},
         "Blank Panel 1U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Console console = capture(
            [&] { EXPECT_EQ(SqliteMethods::ReturnValue(c.path, c.sql, c.params), c.expected); });
        EXPECT_EQ(console.err, "");
    }
    // The missing file is not created by the read.
    EXPECT_FALSE(QFile::exists(folder() + "/Ghost.xml"));
}

TEST_F(DbCatalogue, ReturnListCases)
{
    const std::string altrivox = catalogue("Altrivox");
    struct Case
    {
        const char* what;
        std::string connection, sql, column;
        SqliteMethods::Params params;
        std::vector<std::string> expected;
        std::string err;
    };
    // A 'Data Source=' prefix is stripped from the connection text. A column the statement lacks
    // gives "" per row, four here. Bound text keeps '_' as a LIKE wildcard, so 'X_S' finds
    // 'AX-SW84'.
    const Case cases[] = {
        {"group table", altrivox, "SELECT Model FROM Switchers", "Model", {}, {"AX-SW84"}, ""},
        {"Data Source prefix",
         "Data Source=" + altrivox,
         "SELECT Model FROM Displays",
         "Model",
         {},
         {"AX-D55"},
         ""},
        {"group table with a blank in its name",
         catalogue("Orbilon"),
         "SELECT Model FROM \"Rack Accessories\"",
         "Model",
         {},
         {"19' Rack Shelf", "Blank Panel 1U"},
         ""},
        {"column the statement lacks",
         altrivox,
         "SELECT Model FROM Full_Table ORDER BY Model",
         "Other",
         {},
         {"", "", "", ""},
         ""},
        {"bound LIKE keeps wildcards",
         altrivox,
         "SELECT Model FROM Full_Table WHERE upper(Model) LIKE '%' || ?1 || '%' ORDER BY Model",
         "Model",
         {"X_S"},
         {"AX-SW84"},
         ""},
        {"bare file name",
         "Altrivox.xml",
         "SELECT 1",
         "1",
         {},
         {},
         "Error: Directory does not exist: \"\"\n"},
        {"missing folder",
         (home + "/no \"such\"/x.xml").toStdString(),
         "SELECT 1",
         "1",
         {},
         {},
         "Error: Directory does not exist: \"" + (home + "/no \\\"such\\\"").toStdString()
             + "\"\n"},
        {"missing file",
         catalogue("Ghost"),
         "SELECT 1",
         "1",
         {},
         {},
         "Can't open database in " + catalogue("Ghost") + ": unable to open database file\n"},
        {"prepare fails",
         altrivox,
         "SELECT Model FROM Nope",
         "Model",
         {},
         {},
         "SQL prepare error in " + altrivox + ": no such table: Nope\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows;
        Console console = capture(
            [&] { rows = SqliteMethods::ReturnList(c.connection, c.sql, c.column, c.params); });
        EXPECT_EQ(rows, c.expected);
        // Each failure has its own message. A missing folder is named in quotes with its own
        // quotes escaped, and a bare file name names the empty folder.
        EXPECT_EQ(console.err, c.err);
    }
}

TEST_F(DbCatalogue, ReturnListStepErrorKeepsEarlierRows)
{
    const std::string path = catalogue("Altrivox");
    std::vector<std::string> rows;
    // abs() of the smallest integer overflows on the third row.
    Console console = capture([&] {
        rows = SqliteMethods::ReturnList(
            path,
            "SELECT abs(v) AS v FROM (SELECT 1 AS v UNION ALL SELECT 2 UNION ALL "
            "SELECT -9223372036854775808)",
            "v");
    });
    // Rows stepped before the error are kept: 1 and 2 come back, and the error message names the
    // file.
    EXPECT_EQ(rows, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(console.err.rfind("SQL step error in " + path + ": ", 0), 0u) << console.err;
}

// ---------------------------------------------------------------------------------------------
// Empty tables and files that are no database

TEST_F(DbCatalogue, EmptyCatalogueGivesEmptyResults)
{
    // A catalogue with no rows inserted: every reader and the search give their empty result.
    makeCatalogue("Empty", "");
    EXPECT_EQ(SqliteMethods::GetDeviceInfo("", "Full_Table", "Empty", "x").model, "");
    EXPECT_DOUBLE_EQ(SqliteMethods::GetDeviceDimensions("", "Full_Table", "Empty", "x").width, 0);
    EXPECT_TRUE(SqliteMethods::GetHardOptions("Empty", "x").empty());
    EXPECT_TRUE(SqliteMethods::GetSoftOptions("Empty", "x").empty());
    EXPECT_EQ(SqliteMethods::GetHardOption("Empty", "x").OptName, "");
    EXPECT_EQ(SqliteMethods::GetSoftOption("Empty", "x").OptName, "");
    EXPECT_TRUE(
        SqliteMethods::ReturnList(catalogue("Empty"), "SELECT Model FROM Full_Table", "Model")
            .empty());
    QComboBox box;
    box.addItem("Empty");
    QListView view;
    SqliteMethods::GetModelsFromFull("a", &box, &view);
    EXPECT_TRUE(modelTexts(view).isEmpty());
}

TEST_F(DbCatalogue, FileThatIsNoDatabase)
{
    QByteArray junk;
    for (int i = 0; i < 20; ++i)
        junk += "this is not a database\n";
    // 460 bytes of text under a catalogue name are no database, and reading it fails with SQLite's
    // 'file is not a database'.
    writeFile(folder() + "/Broken.xml", junk);
    const auto before = snapshot(home);
    // Clears troubles noted earlier, so the count below covers only these reads.
    zenta::catalogue::TakeTroubles();

    Console console = capture([&] {
        EXPECT_EQ(SqliteMethods::GetDeviceInfo("", "Full_Table", "Broken", "x").model, "");
        EXPECT_DOUBLE_EQ(SqliteMethods::GetDeviceDimensions("", "Full_Table", "Broken", "x").width,
                         0);
        EXPECT_TRUE(SqliteMethods::GetHardOptions("Broken", "x").empty());
        EXPECT_TRUE(SqliteMethods::GetSoftOptions("Broken", "x").empty());
        EXPECT_EQ(SqliteMethods::GetHardOption("Broken", "x").OptName, "");
        EXPECT_EQ(SqliteMethods::GetSoftOption("Broken", "x").OptName, "");
        EXPECT_EQ(SqliteMethods::ReturnValue(catalogue("Broken"), "SELECT 1 FROM Full_Table"), "");
    });
    EXPECT_EQ(console.err, "");
    // Each read noted the file for the window that asked to name it, once.
    const std::vector<zenta::catalogue::Trouble> noted = zenta::catalogue::TakeTroubles();
    // Seven reads of the same file leave one trouble, so a file is noted once however often it
    // fails.
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].path, catalogue("Broken"));
    EXPECT_EQ(noted[0].unreadable, "file is not a database");

    std::vector<std::string> rows;
    console = capture([&] {
        rows =
            SqliteMethods::ReturnList(catalogue("Broken"), "SELECT Model FROM Full_Table", "Model");
    });
    EXPECT_TRUE(rows.empty());
    // ReturnList, unlike the readers above, prints the prepare error.
    EXPECT_EQ(console.err,
              "SQL prepare error in " + catalogue("Broken") + ": file is not a database\n");

    QComboBox box;
    box.addItems({"Broken", "Orbilon"});
    QListView view;
    console = capture([&] { SqliteMethods::GetModelsFromAllDatabases("ob-", &box, &view); });
    // The broken catalogue is reported and skipped, and the search goes on to the next entry in
    // the box.
    EXPECT_EQ(modelTexts(view), (QStringList{"OB-AMP2", "OB-DSP16", "OB-IC4"}));
    EXPECT_EQ(console.err,
              "SQL prepare error in " + catalogue("Broken") + ": file is not a database\n");

    std::vector<DeviceCache> devices;
    std::vector<OptionCache> options;
    SqliteMethods::GetDatabaseCache(devices, options);
    // The cache skips the broken file: 23 devices, as with only the good catalogues, and the files
    // are unchanged.
    EXPECT_EQ(devices.size(), 23u);
    EXPECT_EQ(listing(snapshot(home)), listing(before));
}

} // namespace

// The main job's user story end to end: examples/user-story.scr in the real host program, as
// scripts/run.sh runs it, and what it leaves behind: the drawing (DXF and PNG) and the
// equipment and cable workbooks.
#include "hostrun.h"
#include "zentatest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <memory>

#include "SampleCatalogue.h"
#include "entityprobe.h"
#include "workbookreader.h"
#include "zhost_dxf.h"

using zentatest::occurrences;

namespace {

// Every value of every sheet, one line each.
QStringList workbookValues(const workbooks::ReadWorkbook& book)
{
    QStringList values;
    for (const workbooks::ReadSheet& sheet : book.sheets)
        for (const auto& row : sheet.cells)
            for (const workbooks::ReadCell& cell : row)
                if (!cell.isEmpty)
                    values << cell.value;
    return values;
}

class UserStory : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // The layout run.sh gives it: the workbooks go from the home folder to ../demo.
        m_home = tempDir() + QStringLiteral("/demo-home");
        m_work = tempDir() + QStringLiteral("/demo");
        QDir().mkpath(m_work);
        QString error;
        ASSERT_TRUE(zenta::sample::buildCatalogue(m_home, &error)) << error.toStdString();
    }

    QString m_home;
    QString m_work;
};

} // namespace

TEST_F(UserStory, ScriptWritesTheDrawingAndBothWorkbooks)
{
    const QString png = m_work + QStringLiteral("/user-story.png");
    const zentatest::HostRun run = commandstest::runHost(
        m_home, m_work, QStringLiteral(ZENTA_SOURCE_DIR "/examples/user-story.scr"),
        {QStringLiteral("--png"), png});
    ASSERT_TRUE(zentatest::endedCleanly(run));
    for (const char* command :
         {"Command: QORM\n", "Command: MarkCables\n", "Command: DrawRack\n", "Command: FILLRACK\n",
          "Command: CreatePanel\n", "Command: SchemesManager\n"})
        EXPECT_NE(run.out.find(command), std::string::npos) << command << "\n" << run.out;

    const QString dxf = m_work + QStringLiteral("/user-story.dxf");
    const QString equipment = m_work + QStringLiteral("/user-story-equipment.xlsx");
    const QString cables = m_work + QStringLiteral("/user-story-cables.xlsx");
    for (const QString& path : {dxf, png, equipment, cables}) {
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
    }

    // The drawing saved after the rename.
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxf(dxf.toStdString(), &error));
    ASSERT_NE(db, nullptr) << error;
    const std::string dump = zhost::dumpDatabase(db.get());
    EXPECT_EQ(occurrences(dump, "ATTRIB \"SYSNAME\"=\"MIC7\""), 1u) << dump;
    EXPECT_EQ(dump.find("ATTRIB \"SYSNAME\"=\"IC2\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("ATTRIB \"SYSNAME\"=\"AMP1\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("ATTRIB \"SYSNAME\"=\"IC1\""), std::string::npos) << dump;
    // The marked cable, the rack filled with the amplifier, the patch panel.
    EXPECT_EQ(occurrences(dump, "MTEXT layer=\"0\" contents=\"C1\""), 2u) << dump;
    EXPECT_NE(dump.find("xdata \"QORMMarkCablesReport\": 1000=\"C1\" 1000=\"AMP1|"),
              std::string::npos)
        << dump;
    // The picture is the project's showcase: the cable's two number texts stand well apart
    // (each marker runs about 30 units from its connector towards the other device).
    std::vector<double> numberAt;
    for (const zentatest::MTextLook& text : zentatest::mtexts(db.get()))
        if (text.contents == "C1")
            numberAt.push_back(text.location.x);
    ASSERT_EQ(numberAt.size(), 2u);
    EXPECT_GT(std::abs(numberAt[0] - numberAt[1]), 40.0) << numberAt[0] << " " << numberAt[1];
    EXPECT_NE(dump.find("INSERT block=\"R1_1\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("ATTRIB \"LOCATION\"=\"R1, Unit 2, FRONT\""), std::string::npos) << dump;
    EXPECT_EQ(occurrences(dump, "INSERT block=\"PP1_"), 4u) << dump;

    // The equipment workbook lists the renamed station, not its old name.
    const workbooks::ReadWorkbook equipmentBook = workbooks::readWorkbook(equipment);
    ASSERT_TRUE(equipmentBook.error.isEmpty()) << equipmentBook.error.toStdString();
    const QStringList equipmentValues = workbookValues(equipmentBook);
    EXPECT_TRUE(equipmentValues.contains(QStringLiteral("MIC7")))
        << equipmentValues.join('|').toStdString();
    EXPECT_TRUE(equipmentValues.contains(QStringLiteral("AMP1")))
        << equipmentValues.join('|').toStdString();
    EXPECT_FALSE(equipmentValues.contains(QStringLiteral("IC2")))
        << equipmentValues.join('|').toStdString();

    // The cable workbook holds the cable between the amplifier and the first station.
    const workbooks::ReadWorkbook cableBook = workbooks::readWorkbook(cables);
    ASSERT_TRUE(cableBook.error.isEmpty()) << cableBook.error.toStdString();
    const QStringList cableValues = workbookValues(cableBook);
    for (const char* value : {"C1", "AMP1", "IC1"})
        EXPECT_TRUE(cableValues.contains(QString::fromLatin1(value)))
            << value << ": " << cableValues.join('|').toStdString();
}

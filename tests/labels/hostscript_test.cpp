// Both commands end to end in the real host program: a drawing with sample devices is opened,
// the route is drawn with the host's PLINE, the MarkCables window marks a cable through its
// object names, ABOC draws a cable along the route, and the saved drawing is read back.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <memory>

#include "hostprocess.h"
#include "labels_support.h"
#include "zhost_dxf.h"

using namespace labels;

using zentatest::occurrences;

namespace {

class HostScript : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        work = tempDir() + QStringLiteral("/run");
        QDir().mkpath(work);
        zentatest::buildSampleCatalogue();
        zentatest::placeCatalogueDevice("Altrivox", "AX-CAM20", "CAM1", 0, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC1", 200, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC2", 200, -40);
        std::string error;
        ASSERT_TRUE(zhost::saveDxf(database(), (work + "/start.dxf").toStdString(), &error))
            << error;
    }

    zentatest::HostRun runHost(const std::string& text) const
    {
        return zentatest::runPluginScript(QStringLiteral(ZENTA_PLUGIN_PATH), work, QDir::homePath(),
                                          text);
    }

    QString work;
};

TEST_F(HostScript, MarkCablesWindowAndAbocRunFromAScript)
{
    const zentatest::HostRun run = runHost("open start.dxf\n"
                                           "PLINE\n"
                                           "22,-10\n100,-10\n100,-46\n178,-46\nenter\n"
                                           "MarkCables\n"
                                           "type FirstPart_TextBox_2 C\n"
                                           "type StartNumber_TextBox_2 5\n"
                                           "type FeatherLegWidthTextBox 30\n"
                                           "click ARR_OK_2\n"
                                           "21,-7\n23,-5\nenter\n"
                                           "177,-7\n179,-5\nenter\n"
                                           "close MarkCables\n"
                                           "ABOC\n"
                                           "pick 60,-10\n"
                                           "21,-7\n23,-5\n21,-11\n23,-9\nenter\n"
                                           "177,-7\n179,-5\n177,-47\n179,-45\nenter\n"
                                           "save out.dxf\n");
    ASSERT_TRUE(zentatest::endedCleanly(run));

    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxf((work + "/out.dxf").toStdString(), &error));
    ASSERT_NE(db, nullptr) << error;

    // The marked cable: two numbered texts with the report data, two arrow outlines.
    const std::vector<zentatest::MTextLook> texts = zentatest::mtexts(db.get());
    ASSERT_EQ(texts.size(), 2u);
    for (const auto& text : texts) {
        EXPECT_EQ(text.contents, "C5");
        const std::vector<std::string> report =
            zentatest::xdataItems(text.id, L"QORMMarkCablesReport");
        ASSERT_EQ(report.size(), 4u);
        EXPECT_EQ(report[1], "1000:C5");
        EXPECT_EQ(report[2].rfind("1000:CAM1|", 0), 0u) << report[2];
        EXPECT_EQ(report[3].rfind("1000:DEC1|", 0), 0u) << report[3];
    }
    const std::string dump = zhost::dumpDatabase(db.get());
    EXPECT_EQ(occurrences(dump, "CIRCLE"), 0u) << dump;

    // The route as drawn, arrows with a 30 leg, one cable along the route.
    std::vector<std::vector<std::string>> lines;
    for (const auto& line : zentatest::polylines(db.get()))
        lines.push_back(line.points());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"22,-10", "100,-10", "100,-46", "178,-46"}));
    EXPECT_EQ(lines[1][1], "52,-6");
    EXPECT_EQ(lines[2][0], "178,-6");
    EXPECT_EQ(lines[2][7], "149.6,-6");
    EXPECT_EQ(lines[3], (std::vector<std::string>{"22,-6", "100,-6", "100,-6", "178,-6"}));
}

} // namespace

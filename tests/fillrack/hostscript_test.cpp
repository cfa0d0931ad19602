// "FillRack" and "DrawFree" in the real host program, started from the Racks window's buttons
// as the user does: the queued command strings reach the commands, the FillRack window fills
// the rack, free placement moves a device, and the drawing is dumped.
#include "hostscripttest.h"
#include "rackprobe.h"

#include "SampleCatalogue.h"
#include "zhost_dxf.h"

using namespace racks;

using zentatest::occurrences;

namespace {

class FillRackEndToEnd : public HostScriptTest
{
protected:
    void SetUp() override
    {
        HostScriptTest::SetUp();
        QString error;
        ASSERT_TRUE(zenta::sample::buildCatalogue(m_home, &error)) << error.toStdString();
    }
};

} // namespace

TEST_F(FillRackEndToEnd, RacksWindowStartsFillAndFreePlacementInTheHost)
{
    // The drawing: rack R1 in front and side view, two devices of the sample catalogue.
    drawRack("Front", "R1", "12", "0,0");
    drawRack("Side", "R1", "12", "100,0");
    placeDeviceBlock(L"DSP", L"Orbilon OB-DSP16", 400, 0);
    placeDeviceBlock(L"AMP", L"Orbilon OB-AMP2", 450, 0);
    const QString drawing = m_work + QStringLiteral("/racks.dxf");
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(database(), drawing.toStdString(), &error)) << error;

    const zentatest::HostRun run = runScript("DrawRack\n"
                                             "click FillRackBtn\n"
                                             "; FILLRACK runs once the button's slot has returned\n"
                                             "choose RacksListView R1\n"
                                             "choose StartUnitComboBox 2\n"
                                             "check FrontViewCheckBox on\n"
                                             "check SideViewCheckBox on\n"
                                             "click AddToRackBtn\n"
                                             "pick 400,0\n"
                                             "pick 450,0\n"
                                             "enter\n"
                                             "DrawRack\n"
                                             "click DrawFreeBtn\n"
                                             "pick 400,0\n"
                                             "-24.13,-30.8\n"
                                             "close Racks\n"
                                             "dump\n",
                                             {drawing});
    ASSERT_TRUE(zentatest::endedCleanly(run, {zentatest::kUnknownCommand}));
    EXPECT_NE(run.out.find("Command: FILLRACK"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Command: DRAWFREE"), std::string::npos) << run.out;

    // AMP: filled at unit 3 (DSP took unit 2) in front and side view, and so are its own
    // block and copies. DSP: moved by free placement to unit 6, with its side copy.
    EXPECT_EQ(occurrences(run.out, "ATTRIB \"LOCATION\"=\"R1, Unit 3, FRONT\""), 3u) << run.out;
    EXPECT_EQ(occurrences(run.out, "ATTRIB \"LOCATION\"=\"R1, Unit 6, FRONT\""), 3u) << run.out;
    EXPECT_EQ(run.out.find("Unit 2, FRONT"), std::string::npos) << run.out;
}

// "CreatePanel" end to end: zenta-host loads the plug-in and a script works the Panels window
// as a user would, then the drawing is dumped.
#include "hostscripttest.h"

using zentatest::occurrences;

namespace {

// Runs zenta-host end to end with a script that starts CreatePanel, fills the Panels window field
// by field, answers the point prompts with plain "x,y" lines and finally dumps the drawing as
// text. Lines such as "escape", "close Panels" and "answer OK" act as the user would on the window
// and its message boxes. Each test then reads the captured run.out and counts substrings with
// occurrences or searches for insertion points.
class PanelsHostScript : public HostScriptTest
{
};

} // namespace

TEST_F(PanelsHostScript, ScriptDrawsAPatchPanelAndATerminationPanel)
{
    // Builds a 12-row patch panel PP1 in inches placed from 10,20, then switches tab and builds a
    // termination panel TP1 from HDMI and BNC placed from 60,20, before closing the window and
    // dumping.
    const zentatest::HostRun run = runScript("CreatePanel\n"
                                             "type PatchNameTextBox PP1\n"
                                             "type PatchConnectorTypeTextBox RJ45\n"
                                             "type PatchQuantityTextBox 12\n"
                                             "check PatchInchesRbtn on\n"
                                             "click CreatePatchBtn\n"
                                             "move 5,5\n"
                                             "10,20\n"
                                             "choose tabWidget Termination Panels\n"
                                             "type TermNameTextBox TP1\n"
                                             "choose TermAvailableConnectorsListBox HDMI\n"
                                             "click TermAddConnectorToSelectedBtn\n"
                                             "choose TermAvailableConnectorsListBox BNC\n"
                                             "click TermAddConnectorToSelectedBtn\n"
                                             "click CreateTermBtn\n"
                                             "60,20\n"
                                             "close Panels\n"
                                             "dump\n");
    // The run must end in one of the two listed ways; ASSERT stops here so the dump checks never
    // read the output of a run that went wrong.
    ASSERT_TRUE(zentatest::endedCleanly(run, {zentatest::kModalClosed, zentatest::kError}));
    // rfind starting at position 0 can only match at the very start, so this checks that the
    // output begins with the command echo.
    EXPECT_EQ(run.out.rfind("Command: CreatePanel\n", 0), 0u) << run.out;

    // A quantity of 12 gives twelve references whose block names start with PP1_, and every row
    // carries the name and the inch depth attributes.
    EXPECT_EQ(occurrences(run.out, "INSERT block=\"PP1_"), 12u) << run.out;
    EXPECT_EQ(occurrences(run.out, "ATTRIB \"PATCHNAME\"=\"PP1\""), 12u) << run.out;
    EXPECT_EQ(occurrences(run.out, "ATTRIB \"PATCHDEPTH\"=\"3\\\"\""), 12u) << run.out;
    EXPECT_NE(run.out.find("INSERT block=\"PP1_12\""), std::string::npos) << run.out;
    // The first row sits at the picked point; the row checked next sits 44 lower: 20 - 11 x 4 =
    // -24, eleven steps of 4 down to the twelfth row.
    EXPECT_NE(run.out.find(" at (10.0000,20.0000,0.0000)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" at (10.0000,-24.0000,0.0000)"), std::string::npos) << run.out;

    // Two selected connectors give two TP1_ rows; each row's FULL DESCRIPTION lists the selection
    // in order, with a comma after every entry.
    EXPECT_EQ(occurrences(run.out, "INSERT block=\"TP1_"), 2u) << run.out;
    EXPECT_EQ(occurrences(run.out, "ATTRIB \"FULL DESCRIPTION\"=\"HDMI,BNC,\""), 2u) << run.out;
    EXPECT_NE(run.out.find("ATTRIB \"TYPE\"=\"BNC\""), std::string::npos) << run.out;
    // The second termination row is 4 below the picked 60,20.
    EXPECT_NE(run.out.find(" at (60.0000,16.0000,0.0000)"), std::string::npos) << run.out;
}

TEST_F(PanelsHostScript, EscapeDuringTheDragCancelsAndTheWindowStays)
{
    // Escape arrives while PP1 is being dragged, so PP1 is cancelled; the window stays open and
    // the PP2 create that follows runs normally.
    const zentatest::HostRun run = runScript("CreatePanel\n"
                                             "type PatchNameTextBox PP1\n"
                                             "click CreatePatchBtn\n"
                                             "escape\n"
                                             "type PatchNameTextBox PP2\n"
                                             "click CreatePatchBtn\n"
                                             "0,0\n"
                                             "dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Operation has been cancelled."), std::string::npos) << run.out;
    // Exactly one insert: the cancelled PP1 leaves nothing in the drawing.
    EXPECT_EQ(occurrences(run.out, "INSERT block="), 1u) << run.out;
    EXPECT_NE(run.out.find("INSERT block=\"PP2_1\""), std::string::npos) << run.out;
}

TEST_F(PanelsHostScript, ClosingTheWindowWhileItsDuplicateBoxWaitsEndsCleanly)
{
    // Duplicate checking is on, so the second PP1 create raises a box; the window is closed while
    // that box is still open, and only then is the box answered.
    const zentatest::HostRun run =
        runScript("CreatePanel\n"
                  "type PatchNameTextBox PP1\n"
                  "check CheckPatchDuplicatesCheckBox on\n"
                  "click CreatePatchBtn\n"
                  "0,-100\n"
                  "; the duplicate box waits while the window is closed\n"
                  "click CreatePatchBtn\n"
                  "close Panels\n"
                  "answer OK\n"
                  "dump\n");
    ASSERT_TRUE(zentatest::endedCleanly(run, {zentatest::kModalClosed, zentatest::kError}));
    // Only the first PP1, placed at 0,-100, is drawn; the duplicate adds nothing.
    EXPECT_EQ(occurrences(run.out, "INSERT block=\"PP1_"), 1u) << run.out;
    EXPECT_NE(run.out.find(" at (0.0000,-100.0000,0.0000)"), std::string::npos) << run.out;
}

// "DrawRack" and "ZENTABlocksAlign" run from a script in the real host program, as a user
// would: the Racks window draws two rack views, the BlocksAlign dialog lines one up below the
// other, and the drawing is dumped.
#include "hostscripttest.h"

#include <string>

using zentatest::occurrences;

namespace {

class RacksEndToEnd : public HostScriptTest
{
};

} // namespace

TEST_F(RacksEndToEnd, RackViewsDrawnAndAlignedFromAScript)
{
    const zentatest::HostRun run = runScript("DrawRack\n"
                                             "type RackNameTextBox R1\n"
                                             "type RackUnitsTextBox 12\n"
                                             "type RackDepthTextBox 600\n"
                                             "click RackDrawFrontBtn\n"
                                             "0,0\n"
                                             "click RackDrawSideBtn\n"
                                             "200,0\n"
                                             "; the same front view again is refused\n"
                                             "click RackDrawFrontBtn\n"
                                             "answer OK\n"
                                             "type RackNameTextBox R2\n"
                                             "click RackDrawFrontBtn\n"
                                             "100,0\n"
                                             "close Racks\n"
                                             "ZENTABlocksAlign\n"
                                             "check VerticalRbtn on\n"
                                             "type DistanceLineEdit 0\n"
                                             "click SubmitBtn\n"
                                             "pick 0,0\n"
                                             "pick 100,0\n"
                                             "enter\n"
                                             "dump\n");
    ASSERT_TRUE(
        zentatest::endedCleanly(run, {zentatest::kUnknownCommand, zentatest::kModalClosed}));
    EXPECT_EQ(occurrences(run.out, "INSERT block=\"R1_"), 2u) << run.out;
    EXPECT_EQ(occurrences(run.out, "INSERT block=\"R2_1\""), 1u) << run.out;

    // R2 hangs below R1: its leftmost line end under R1's, its insertion point 2 below R1's
    // frame bottom (12 units = 52.8).
    const size_t r2 = run.out.find("INSERT block=\"R2_1\"");
    ASSERT_NE(r2, std::string::npos);
    const std::string line = run.out.substr(r2, run.out.find('\n', r2) - r2);
    EXPECT_NE(line.find("at (0.0000,-54.8000,0.0000)"), std::string::npos) << line;
    EXPECT_NE(run.out.find("ATTRIB \"RACKVIEW\"=\"SIDE\""), std::string::npos) << run.out;
}

TEST_F(RacksEndToEnd, ClosingTheWindowWhileItsDuplicateBoxWaitsEndsCleanly)
{
    const zentatest::HostRun run =
        runScript("DrawRack\n"
                  "type RackNameTextBox R1\n"
                  "check RackCheckDuplicatesCheckBox on\n"
                  "click RackDrawFrontBtn\n"
                  "0,-100\n"
                  "; the duplicate box waits while the window is closed\n"
                  "click RackDrawFrontBtn\n"
                  "close Racks\n"
                  "answer OK\n"
                  "dump\n");
    ASSERT_TRUE(zentatest::endedCleanly(run, {zentatest::kModalClosed, zentatest::kError}));
    EXPECT_EQ(occurrences(run.out, "INSERT block=\"R1_"), 1u) << run.out;
    EXPECT_NE(run.out.find("at (0.0000,-100.0000,0.0000)"), std::string::npos) << run.out;
}

// A name holding U+0000 or "|" typed into a window of the host program is refused: nothing is
// drawn, no prompt waits, and closing the window while the refusal waits ends cleanly.
TEST_F(RacksEndToEnd, NamesTheDrawingCannotKeepAreRefusedAndTheWindowClosesCleanly)
{
    using namespace std::string_literals;
    const struct
    {
        const char* name;
        std::string script;
    } cases[] = {
        {"rack name with NUL", "DrawRack\ntype RackNameTextBox R\0"s
                               "9\nclick RackDrawFrontBtn\nclose Racks\n"},
        {"rack name with |", "DrawRack\ntype RackNameTextBox R|9\nclick RackDrawSideBtn\n"
                             "close Racks\n"},
        {"patch panel name with NUL", "CreatePanel\ntype PatchNameTextBox P\0"s
                                      "Q\nclick CreatePatchBtn\nclose Panels\n"},
        {"marking prefix with |", "MarkCables\ntype FirstPart_TextBox_2 C|\nclick OK_2\n"
                                  "close MarkCables\n"},
    };
    for (const auto& c : cases) {
        const zentatest::HostRun run = runScript(c.script + "answer OK\ndump\n");
        EXPECT_TRUE(zentatest::endedCleanly(run)) << c.name;
        EXPECT_EQ(occurrences(run.out, "INSERT"), 0u) << c.name << "\n" << run.out;
        EXPECT_EQ(occurrences(run.out, "MTEXT"), 0u) << c.name;
    }
}

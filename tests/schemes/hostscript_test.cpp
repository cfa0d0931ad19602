// The command run from a script in the real host program, on a drawing saved as DXF.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "GUI/autocad_get.h"
#include "drawingprobe.h"
#include "entityprobe.h"
#include "hostscripttest.h"
#include "schemes_drawing_support.h"
#include "zentatest.h"
#include "zhost_dxf.h"

#include <algorithm>

namespace {

// Drives the Schemes Manager through scripts run in the host program, then reopens the drawing the
// script saved and checks its device names, number texts and assignments. SetUp builds the plant
// drawing on top of HostScriptTest's folders and saves it as plan.dxf in m_work. run hands a
// script and that file to runScript. The drawing checks read the working database, so each test
// calls openSaved first and only then calls sysnames, the mtext reads or GetAssignmentList.
class SchemesHostProgram : public HostScriptTest
{
protected:
    void SetUp() override
    {
        HostScriptTest::SetUp();
        smdraw::buildPlant();
        std::string error;
        // If the drawing cannot be written, the test stops before any script runs, and the
        // writer's message is shown.
        ASSERT_TRUE(zhost::saveDxf(database(), (m_work + "/plan.dxf").toStdString(), &error))
            << error;
    }

    zentatest::HostRun run(const std::string& script) const
    {
        return runScript(script, {m_work + "/plan.dxf"});
    }

    // Opens the drawing the script saved in the job folder as the current one.
    ::testing::AssertionResult openSaved(const QString& name) const
    {
        std::string error;
        // The path is converted to a wide string for openDocument; on failure the host's message
        // goes into the assertion result, so ASSERT_TRUE at the call site prints it.
        if (!zhost::openDocument((m_work + "/" + name).toStdWString(), &error))
            return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }

    // The device names in the open drawing, sorted.
    static std::vector<std::string> sysnames()
    {
        std::vector<std::string> names;
        // Every block reference of the working database is scanned, and those whose SYSNAME reads
        // "not_found" are skipped. Call openSaved first, or this reads whichever drawing is
        // current.
        for (const zentatest::BlockReference& b :
             zentatest::blockReferences(zentatest::workingDatabase()))
            if (b.attribute("SYSNAME") != "not_found")
                names.push_back(b.attribute("SYSNAME"));
        // Sorting makes the comparison independent of the order of blocks in the drawing;
        // duplicates are kept, so two blocks with one name appear twice.
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(SchemesHostProgram, OpensTheWindowOnTheDrawingsFolder)
{
    // The drawing lies in a folder of its own, not in the one the program runs in.
    const QString drawings = tempDir() + "/drawings";
    ASSERT_TRUE(QDir().mkpath(drawings));
    ASSERT_TRUE(QFile::copy(m_work + "/plan.dxf", drawings + "/plan.dxf"));
    const zentatest::HostRun result = runScript("SchemesManager\n"
                                                "choose tabWidget Cable List\n"
                                                "click ScanAginCableListBtn\n"
                                                "close SchemesManager\n",
                                                {drawings + "/plan.dxf"});
    ASSERT_TRUE(zentatest::endedCleanly(result, {zentatest::kError}));
    EXPECT_NE(result.out.find("Command: SchemesManager"), std::string::npos) << result.out;
    // The parameter database is created beside the opened drawing, not in m_work, where the
    // program runs.
    EXPECT_TRUE(QFile::exists(drawings + "/ZentaParameters.sqlite3"));
    EXPECT_FALSE(QFile::exists(m_work + "/ZentaParameters.sqlite3"));
}

TEST_F(SchemesHostProgram, RenamesADeviceThroughTheTablesContextMenu)
{
    // The script filters the devices to CAM2, renames that row to MON through its context menu and
    // confirms with pushButton_2. It then deletes cable 3 on the cable tab, closes the window and
    // saves renamed.dxf into m_work.
    const zentatest::HostRun result = run("SchemesManager\n"
                                          "type EquipmentListTableFilterSysname CAM2\n"
                                          "menu EquipmentListTableView CAM2 Rename\n"
                                          "type SysnameTextBox MON\n"
                                          "click pushButton_2\n"
                                          "choose tabWidget Cable List\n"
                                          "menu CableListTableView 3 Delete\n"
                                          "close SchemesManager\n"
                                          "save renamed.dxf\n");
    ASSERT_TRUE(zentatest::endedCleanly(result, {zentatest::kError, zentatest::kModalClosed}));

    ASSERT_TRUE(openSaved("renamed.dxf"));
    EXPECT_EQ(sysnames(), std::vector<std::string>({"CAM1", "DISP1", "MON", "SW1"}));
    // No text may read "3" or "CAM2 OUT1", so cable 3 and the old marker name are gone. Texts
    // reading "2" are cable 2's two number texts, which the delete must leave alone.
    int cableTexts = 0;
    for (const zentatest::MTextLook& text : zentatest::mtexts(zentatest::workingDatabase())) {
        EXPECT_NE(text.contents, "3");
        if (text.contents == "2")
            ++cableTexts;
        EXPECT_NE(text.contents, "CAM2 OUT1");
    }
    EXPECT_EQ(cableTexts, 2);
}

TEST_F(SchemesHostProgram, ClosingTheWindowWhileTheRenameDialogWaitsEndsCleanly)
{
    // The window closes while the rename dialog is still open. The type and click after that still
    // reach the dialog, and the rename must show up in the saved drawing.
    const zentatest::HostRun result = run("SchemesManager\n"
                                          "type EquipmentListTableFilterSysname CAM2\n"
                                          "menu EquipmentListTableView CAM2 Rename\n"
                                          "; the rename dialog waits while the window is closed\n"
                                          "close SchemesManager\n"
                                          "type SysnameTextBox MON\n"
                                          "click pushButton_2\n"
                                          "save renamed.dxf\n");
    ASSERT_TRUE(zentatest::endedCleanly(result, {zentatest::kError, zentatest::kModalClosed}));

    ASSERT_TRUE(openSaved("renamed.dxf"));
    EXPECT_EQ(sysnames(), std::vector<std::string>({"CAM1", "DISP1", "MON", "SW1"}));
}

// "#1" on each table is the first row of devices, cables or assignments below the filter row, the
// one a user sees first: the rename dialog opens for it, or it is deleted. A row number past the
// last stops the script.
TEST_F(SchemesHostProgram, MenuTakesRowNumbersOnEachTable)
{
    // Each "#1" is the first row shown after its filter: CAM2 on devices (renamed to MON), cable 3
    // on cables (renamed with prefix W and start number 7), and the Power family on assignments
    // (deleted).
    const zentatest::HostRun result = run("SchemesManager\n"
                                          "type EquipmentListTableFilterSysname CAM2\n"
                                          "menu EquipmentListTableView #1 Rename\n"
                                          "type SysnameTextBox MON\n"
                                          "click pushButton_2\n"
                                          "choose tabWidget Cable List\n"
                                          "type CableListTableFilterCableNumber 3\n"
                                          "menu CableListTableView #1 Rename\n"
                                          "type PrefixTextBox W\n"
                                          "type StartNumberTextBox 7\n"
                                          "click SubmitBtn\n"
                                          "choose tabWidget Assignments\n"
                                          "type AssignmentsListTableFilterFamily Power\n"
                                          "menu AssignmentsListTableView #1 Delete\n"
                                          "close SchemesManager\n"
                                          "save renamed.dxf\n");
    ASSERT_TRUE(zentatest::endedCleanly(result, {zentatest::kError, zentatest::kModalClosed}));

    ASSERT_TRUE(openSaved("renamed.dxf"));
    EXPECT_EQ(sysnames(), std::vector<std::string>({"CAM1", "DISP1", "MON", "SW1"}));
    QStringList families;
    // GetAssignmentList reads the drawing openSaved made current.
    for (const Assignment& assignment : AutoCAD_Get::GetAssignmentList())
        families.append(assignment.Family);
    EXPECT_FALSE(families.contains("Power")) << "the row shown first was deleted";
    EXPECT_TRUE(families.contains("Cables") && families.contains("Mounts"));
    int renumbered = 0;
    for (const zentatest::MTextLook& text : zentatest::mtexts(zentatest::workingDatabase())) {
        EXPECT_NE(text.contents, "3");
        // Each text reading "W7" adds one. Cable 3 has two number texts, so the expected count is
        // 2.
        renumbered += text.contents == "W7";
    }
    EXPECT_EQ(renumbered, 2) << "both number texts of cable 3";

    const zentatest::HostRun past = run("SchemesManager\n"
                                        "choose tabWidget Cable List\n"
                                        "menu CableListTableView #5 Rename\n"
                                        "save never.dxf\n");
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_NE((past.out + past.err)
                  .find("Script line 3: \"CableListTableView\" (QTableView) has no row #5; "
                        "it shows 4 rows."),
              std::string::npos)
        << past.out << past.err;
    EXPECT_FALSE(QFile::exists(m_work + "/never.dxf"));
}

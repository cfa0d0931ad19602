// Host scripts run in the test's own process.
#include "zentatest.h"

#include <QFile>

#include "zhost_dxf.h"

#include "app_support.h"

namespace {

// Asks for two points and draws a line between them.
void lineCommand()
{
    ads_point a = {0, 0, 0};
    ads_point b = {0, 0, 0};
    // Any answer other than RTNORM, such as a cancel or a line that is no point, ends the command
    // without drawing.
    if (acedGetPoint(nullptr, L"\nFrom point: ", a) != RTNORM)
        return;
    // The first point is passed as the base for the second prompt.
    if (acedGetPoint(a, L"\nTo point: ", b) != RTNORM)
        return;
    apptest::addLine(a[0], a[1], b[0], b[1]);
    acutPrintf(L"Line drawn.\n");
}

class AppScripts : public ZentaTest
{
protected:
    // The command table is cleared before TwoPointLine is registered, so only this fixture's
    // commands are present.
    void SetUp() override
    {
        ZentaTest::SetUp();
        zhost::clearCommands();
        AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"))
            ->addCommand(L"SCRIPTTEST", L"TwoPointLine", L"TwoPointLine", 0, lineCommand);
    }
    void TearDown() override
    {
        // Clearing again keeps this fixture's commands, including those a test adds, from reaching
        // later tests.
        zhost::clearCommands();
        ZentaTest::TearDown();
    }
};

} // namespace

TEST_F(AppScripts, ParseDropsCommentsAndBlankLines)
{
    // Parsing strips a leading byte-order mark and accepts both CRLF and LF. It trims whitespace
    // around each line and drops blank lines and lines starting with a semicolon, so "   1,2  "
    // becomes "1,2".
    const std::string text =
        "\xEF\xBB\xBF; a comment\r\nTWOPOINTLINE\r\n\r\n   1,2  \n;2,2\n\tenter\n";
    EXPECT_EQ(zhost::ScriptRunner::parse(text),
              (std::vector<std::string>{"TWOPOINTLINE", "1,2", "enter"}));
}

TEST_F(AppScripts, PromptsTakeTheFollowingLinesAndTheRestAreCommands)
{
    zhost::ScriptRunner runner;
    runner.run({"twopointline", "0,0", "5,0", "REGENALL", "TwoPointLine", "1,1", "escape", "7,7",
                "REGENALL"});
    EXPECT_EQ(transcript(), "Command: twopointline\n"
                            "From point: 0,0\n"
                            "To point: 5,0\n"
                            "Line drawn.\n"
                            "Command: REGENALL\n"
                            "Regenerating model.\n"
                            "Command: TwoPointLine\n"
                            "From point: 1,1\n"
                            "To point: *Cancel*\n"
                            "Command: 7,7\n"
                            "Unknown command \"7,7\".\n"
                            "Script line 8: unknown command \"7,7\".\n");
    EXPECT_EQ(runner.commandsRun(), 3);
    EXPECT_EQ(runner.unknownCommands(), 1);
    EXPECT_EQ(runner.error(), "Script line 8: unknown command \"7,7\".");
    EXPECT_TRUE(zhost::remainingInput().empty()) << "nothing after the line runs";
}

TEST_F(AppScripts, AnswerThatDoesNotFitIsTheNextCommand)
{
    zhost::ScriptRunner runner;
    // "REGENALL" is no point, so the To point prompt cancels without consuming it, and it then
    // runs as the next command.
    runner.run({"TWOPOINTLINE", "1,1", "REGENALL"});
    EXPECT_EQ(transcript(), "Command: TWOPOINTLINE\n"
                            "From point: 1,1\n"
                            "To point: *Cancel*\n"
                            "Command: REGENALL\n"
                            "Regenerating model.\n");
    EXPECT_EQ(zhost::regenCount(), 1);
}

TEST_F(AppScripts, DumpWritesTheDrawingToTheCommandLine)
{
    zhost::ScriptRunner runner;
    runner.run({"TWOPOINTLINE", "0,0", "5,0", "dump"});
    const std::string dump = zhost::dumpDocument();
    ASSERT_FALSE(dump.empty());
    const std::string t = transcript();
    // dump writes the dumpDocument text as the last part of the transcript.
    EXPECT_EQ(t.substr(t.size() - dump.size()), dump);
}

TEST_F(AppScripts, DumpWithAFileWritesTheTextThere)
{
    const QString file = tempDir() + QStringLiteral("/dump.txt");
    zhost::ScriptRunner runner;
    // With a file argument, the same text goes to the file and the transcript only reports where
    // it went.
    runner.run({"TWOPOINTLINE", "0,0", "5,0", "dump " + file.toStdString()});
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), zhost::dumpDocument());
    EXPECT_NE(transcript().find("Drawing text written to "), std::string::npos);
}

TEST_F(AppScripts, SaveWritesDxfAndOpenReadsItBack)
{
    const QString file = tempDir() + QString::fromUtf8("/plan \xC3\xA4.dxf");
    zhost::ScriptRunner runner;
    // save writes DXF to a path with a non-ASCII name and sets the document's file name to that
    // path and its title to the base name.
    runner.run({"TWOPOINTLINE", "0,0", "5,0", "save " + file.toStdString()});
    const std::string drawn = zhost::dumpDocument();
    EXPECT_NE(drawn.find("LINE"), std::string::npos);
    EXPECT_EQ(QString::fromWCharArray(document()->fileName()), file);
    EXPECT_STREQ(document()->docTitle(), L"plan \u00E4.dxf");
    EXPECT_NE(transcript().find("Saved " + file.toStdString()), std::string::npos);

    // open adds a second document and makes it current, with its database as the working database.
    // Its dump matches the drawing that was saved.
    runner.run({"open " + file.toStdString()});
    ASSERT_EQ(acDocManager->documentCount(), 2);
    AcApDocument* opened = acDocManager->curDocument();
    EXPECT_NE(opened, document());
    EXPECT_EQ(QString::fromWCharArray(opened->fileName()), file);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), opened->database());
    EXPECT_EQ(zhost::dumpDocument(opened), drawn);
}

TEST_F(AppScripts, OpenOfAMissingFileStopsTheScript)
{
    zhost::ScriptRunner runner;
    const std::string missing = (tempDir() + QStringLiteral("/none.dxf")).toStdString();
    // The failed open stops the script with an error naming the path, so the save never runs and
    // no file is created. openDocument answers null and fills its error text.
    runner.run({"open " + missing, "save " + missing});
    EXPECT_EQ(acDocManager->documentCount(), 1);
    EXPECT_EQ(runner.error().rfind("Script line 1: cannot open \"" + missing + "\": ", 0), 0u)
        << runner.error();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing))) << "the save after it did not run";
    std::string error;
    EXPECT_EQ(zhost::openDocument(L"/no/such/file.dxf", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(AppScripts, ActionsCanBeReplaced)
{
    zhost::ScriptRunner runner;
    std::string got;
    // The replaced action gets the rest of the line after the verb and one space, inner spaces
    // included. It is registered as "SAVE" but matches "save".
    runner.setAction("SAVE", [&got](const std::string& argument) { got = argument; });
    runner.run({"save some file.dxf"});
    EXPECT_EQ(got, "some file.dxf");
}

TEST_F(AppScripts, MissingScriptFileIsAnError)
{
    // A file under a file is no missing file but one that cannot be read.
    QFile plain(tempDir() + QStringLiteral("/plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case
    {
        const char* name;
        const char* message;
    };
    // "/none.scr" does not exist. The second path runs through a regular file, so it exists in no
    // readable form. An empty name gives the directory itself.
    const Case cases[] = {
        {"/none.scr", "does not exist"},
        {"/plain.txt/x.scr", "cannot read the script"},
        {"", "is no regular file"},
    };
    for (const Case& c : cases) {
        zhost::ScriptRunner runner;
        std::vector<std::string> lines;
        std::string error;
        EXPECT_FALSE(runner.loadFile(tempDir().toStdString() + c.name, lines, &error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

namespace {

// This holds the space that LEAVEOPEN opens, so the test can close it afterwards.
AcDbBlockTableRecord* g_heldSpace = nullptr;

// Leaves the current space open for write.
void leaveOpenCommand()
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // The object is left open when the command returns, which the watched ledger must report.
    acdbOpenObject(g_heldSpace, db->currentSpaceId(), AcDb::kForWrite);
}

// Locks the document and never unlocks it.
void leaveLockedCommand()
{
    acDocManager->lockDocument(acDocManager->curDocument());
}

// Closes an object twice.
void closeTwiceCommand()
{
    const AcDbObjectId id = apptest::addLine(0, 0, 1, 1);
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk)
        return;
    ent->close();
    ent->close();
}

} // namespace

TEST_F(AppScripts, WatchedLedgerReportsWhatACommandLeftBehind)
{
    auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
    stack->addCommand(L"SCRIPTTEST", L"LEAVEOPEN", L"LEAVEOPEN", 0, leaveOpenCommand);
    stack->addCommand(L"SCRIPTTEST", L"LEAVELOCKED", L"LEAVELOCKED", 0, leaveLockedCommand);
    stack->addCommand(L"SCRIPTTEST", L"CLOSETWICE", L"CLOSETWICE", 0, closeTwiceCommand);

    // With the ledger watched, a clean TwoPointLine leaves it untroubled. CLOSETWICE's second
    // close is reported as a ledger fault, LEAVEOPEN as the model space record open for write, and
    // LEAVELOCKED as a lock. None of these stops the script.
    zhost::ScriptRunner runner;
    runner.setWatchLedger(true);
    runner.run({"TwoPointLine", "0,0", "1,0"});
    EXPECT_FALSE(runner.ledgerTroubled()) << transcript();

    runner.run({"CLOSETWICE", "LEAVEOPEN", "REGENALL", "LEAVELOCKED"});
    EXPECT_FALSE(runner.stopped()) << runner.error();
    EXPECT_TRUE(runner.ledgerTroubled());
    const std::string text = transcript();
    EXPECT_NE(text.find("Command: LEAVEOPEN\n*Objects left open*\n"), std::string::npos) << text;
    EXPECT_NE(text.find("*Model_Space\" open for write"), std::string::npos) << text;
    EXPECT_NE(text.find("*Document left locked* "), std::string::npos) << text;
    EXPECT_NE(text.find("*Ledger fault* "), std::string::npos) << text;
    // Reported when it changes, not again after every line.
    const size_t first = text.find("*Objects left open*");
    // Any second "*Objects left open*" report must come no earlier than LEAVELOCKED's command
    // line. So REGENALL, run while the space is still open, does not repeat it.
    EXPECT_EQ(text.find("*Objects left open*", first + 1),
              text.find("*Objects left open*", text.find("Command: LEAVELOCKED")));

    // Left as found for the fixture.
    g_heldSpace->close();
    g_heldSpace = nullptr;
    acDocManager->unlockDocument(acDocManager->curDocument());
    // The ledger and document faults are reset so the fixture's teardown starts from a clean
    // ledger.
    zhost::resetLedger();
    zhost::clearDocumentFaults();
}

TEST_F(AppScripts, FailedWritesStopTheScriptAndLeaveNothingHalfWritten)
{
    // Regular is a file, so nothing can be created below it, and every target in the loop fails.
    const QString regular = tempDir() + QStringLiteral("/regular");
    {
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    for (const std::string verb : {"dump", "png", "save"}) {
        SCOPED_TRACE(verb);
        zhost::ScriptRunner runner;
        const std::string target = (regular + QStringLiteral("/out.file")).toStdString();
        runner.run({verb + " " + target, "REGENALL"});
        EXPECT_EQ(runner.error().rfind("Script line 1: cannot ", 0), 0u) << runner.error();
        EXPECT_EQ(transcript().find("Regenerating"), std::string::npos) << "nothing after it ran";
        zhost::clearTranscript();
    }
    QFile kept(regular);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));

    // A drawing never saved has no file to save to.
    zhost::ScriptRunner runner;
    // A bare save on a never-saved drawing has no file name and stops with its own error.
    runner.run({"save"});
    EXPECT_EQ(runner.error(),
              "Script line 1: save: a file name is needed (the drawing was never saved).");
}

TEST_F(AppScripts, DeeplyNestedBlocksMeasureAndSaveInLinearTime)
{
    // Nine levels, each inserting the one below ten times: a billion lines when expanded.
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(database()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId below;
    // Level 0 holds ten unit-high lines from x=i to x=i+1. Each higher level holds ten references
    // to the level below, offset by y=i.
    for (int level = 0; level < 9; ++level) {
        auto* block = new AcDbBlockTableRecord;
        block->setName((L"NEST" + std::to_wstring(level)).c_str());
        AcDbObjectId id;
        ASSERT_EQ(table->add(id, block), Acad::eOk);
        for (int i = 0; i < 10; ++i) {
            AcDbEntity* ent =
                level == 0
                    ? static_cast<AcDbEntity*>(
                        new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i + 1, 1, 0)))
                    : static_cast<AcDbEntity*>(new AcDbBlockReference(AcGePoint3d(0, i, 0), below));
            ASSERT_EQ(block->appendAcDbEntity(ent), Acad::eOk);
            ent->close();
        }
        block->close();
        // The next level refers to the block just built.
        below = id;
    }
    table->close();
    const AcDbObjectId top =
        apptest::addToModelSpace(new AcDbBlockReference(AcGePoint3d(0, 0, 0), below));
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(ent, top, AcDb::kForRead), Acad::eOk);
    AcDbExtents extents;
    EXPECT_EQ(ent->getGeomExtents(extents), Acad::eOk);
    zhost::Segments outline;
    zhost::entityOutline(ent, outline);
    ent->close();
    EXPECT_EQ(extents.minPoint(), AcGePoint3d(0, 0, 0));
    // x spans the level 0 lines, from 0 to 10. y is 1 from the lines plus up to 9 from each of the
    // eight nesting levels, so 1+8*9 = 73.
    EXPECT_EQ(extents.maxPoint(), AcGePoint3d(10, 73, 0));
    EXPECT_LT(outline.size(), 1000000u) << "past the budget references are drawn as boxes";
    std::string error;
    // dxfText has to finish and give text for the whole nested drawing.
    const std::string text = zhost::dxfText(database(), &error);
    EXPECT_FALSE(text.empty()) << error;
}

TEST_F(AppScripts, ExtendedDataOfTooManyApplicationsIsRefusedAtOnce)
{
    resbuf* chain = nullptr;
    // Tail always points at the last link, so each new list is appended without walking the chain
    // from its start.
    resbuf** tail = &chain;
    for (int i = 0; i < 40000; ++i) {
        const std::wstring app = L"APP" + std::to_wstring(i);
        ASSERT_EQ(acdbRegApp(app.c_str()), RTNORM);
        *tail = acutBuildList(1001, app.c_str(), 1000, L"x", RTNONE);
        // This walks past the list that was just built, so tail ends on its last null link.
        while (*tail)
            tail = &(*tail)->rbnext;
    }
    const AcDbObjectId line = apptest::addLine(0, 0, 1, 0);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(ent, line, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(ent->setXData(chain), Acad::eXdataSizeExceeded);
    ent->close();
    // The chain is released after the refused call.
    acutRelRb(chain);
}

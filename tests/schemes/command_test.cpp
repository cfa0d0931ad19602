// The "SchemesManager" command: no document, a drawing never saved, a saved drawing.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

#include "GUI/ModuleWindows.h"
#include "GUI/SchemesManager.h"
#include "modalanswer.h"
#include "workingfolder.h"
#include "zentatest.h"
#include "zhost.h"

// Declares the plug-in's entry point so the fixture can load and unload the application by sending
// it the init and unload messages directly.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

namespace {

// Scans the top-level widgets afresh on each call, so a window that has been deleted no longer
// appears in the list. QPointer entries turn null if a listed window is destroyed later.
QList<QPointer<SchemesManager>> openWindows()
{
    QList<QPointer<SchemesManager>> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SchemesManager*>(w))
            found.append(s);
    return found;
}

class SchemesCommandTest : public ZentaTest
{
protected:
    // Order matters here: the base fixture comes first, then leftover commands are cleared, and
    // only then does kInitAppMsg register the commands. The ASSERT stops the test if the
    // application fails to load.
    void SetUp() override
    {
        ZentaTest::SetUp();
        zhost::clearCommands();
        ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &m_appId), AcRx::kRetOK);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, unloading the application before clearing its commands
        // and tearing down the base fixture.
        acrxEntryPoint(AcRx::kUnloadAppMsg, &m_appId);
        zhost::clearCommands();
        ZentaTest::TearDown();
    }
    // Its address is passed as appId to both the init and unload messages, so each message gets
    // the same pointer.
    int m_appId = 0;
};

} // namespace

TEST_F(SchemesCommandTest, IsRegisteredInTheGroup)
{
    // The command is looked up by name within the "ZENTA" group, so registering it under any other
    // group fails this test.
    const std::vector<std::wstring> names = zhost::commandNames(L"ZENTA");
    EXPECT_NE(std::find(names.begin(), names.end(), L"SchemesManager"), names.end());
}

TEST_F(SchemesCommandTest, WithoutADocumentShowsTheErrorAndOpensNothing)
{
    zhost::setCurrentDocument(nullptr);
    // The answer is armed before the command runs, because the error box appears during
    // runCommand. It clicks "OK" only on a box with this title and text, and answered records that
    // it did.
    auto box = zentatest::clickInNextModal("OK", "SchemesManager Error",
                                           "Exception:\nNo active document.");
    zhost::runCommand("SchemesManager");
    EXPECT_TRUE(box->answered);
    EXPECT_TRUE(openWindows().isEmpty());
    // Puts the fixture's document back so the teardown runs with a current document.
    zhost::setCurrentDocument(document());
}

// Names without a folder of their own: the one a new drawing has, and one Qt takes for a
// resource, which the system resolves against the working folder.
TEST_F(SchemesCommandTest, ADrawingNeverSavedIsRefusedAndNoFileIsMade)
{
    const QString work = tempDir() + "/cwd";
    // There are three names: one with no folder at all, and two with a leading ':' that Qt reads
    // as resource paths.
    for (const wchar_t* name : {L"Drawing1.dxf", L":Drawing1.dxf", L":/plans/Drawing1.dxf"}) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        zhost::setDocumentFileName(document(), name);
        auto box = zentatest::clickInNextModal("OK", "SchemesManager Error",
                                               "Exception:\nSave the drawing first.");
        {
            // The working folder is switched only for the scope of the run. The empty-folder check
            // below shows the refused command created nothing relative to it.
            const zentatest::WorkingFolder folder(work);
            zhost::runCommand("SchemesManager");
        }
        EXPECT_TRUE(box->answered);
        EXPECT_EQ(box->text, "Exception:\nSave the drawing first.");
        EXPECT_TRUE(openWindows().isEmpty());
        EXPECT_TRUE(QDir(work).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

TEST_F(SchemesCommandTest, ASavedDrawingOpensTheWindowOnItsFolder)
{
    // The space in the folder name exercises paths that need no quoting.
    const QString folder = tempDir() + "/jobs/site a";
    QDir().mkpath(folder);
    zhost::setDocumentFileName(document(), (folder + "/plan.dwg").toStdWString());
    EXPECT_TRUE(zhost::runCommand("SchemesManager"));
    const auto windows = openWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    // Because of this attribute, close() schedules the window's deletion rather than only hiding
    // it.
    EXPECT_TRUE(windows[0]->testAttribute(Qt::WA_DeleteOnClose));
    // The database path is the drawing's folder plus ZentaParameters.sqlite3, and the next check
    // shows the command creates that file.
    EXPECT_EQ(windows[0]->ProjectDatabasePath(), folder + "/ZentaParameters.sqlite3");
    EXPECT_TRUE(QFile::exists(folder + "/ZentaParameters.sqlite3"));

    // Each run makes another window on the same database.
    EXPECT_TRUE(zhost::runCommand("SchemesManager"));
    EXPECT_EQ(openWindows().size(), 2);
    for (const auto& w : openWindows())
        w->close();
    // Delivers the pending deletions queued by close(), so the deleted windows drop out of the
    // top-level list.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(openWindows().isEmpty());
}

// The module entry: load, unload and other messages, the command group and its commands.
#include "GUI/ModuleWindows.h"
#include "GUI/SettingsWindow.h"
#include "zentatest.h"

#include "zhost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

namespace {

// The whole command table in registration order. Rows join as their windows are built, so
// what is registered must be these names, in this order, with some perhaps still missing.
const std::vector<std::wstring> kCommandTable{
    L"QORM",        L"SchemesManager",  L"DrawRack",
    L"CreatePanel", L"MarkCables",      L"EquipmentAssignments",
    L"FillRack",    L"DrawFree",        L"ZentaSettings",
    L"ABOC",        L"ZENTABlocksAlign"};

// True when names appear in kCommandTable's order, each at most once, all of them table rows.
bool followsTheTable(const std::vector<std::wstring>& names)
{
    // next only moves forward, so each name must be found at or after the row after the previous
    // match. Example: {QORM, DrawRack} matches rows 0 and 2 and passes; {DrawRack, QORM} matches
    // row 2, then finds no QORM from row 3 on, reaches 11 and fails. An empty list passes.
    size_t next = 0;
    for (const std::wstring& name : names) {
        while (next < kCommandTable.size() && kCommandTable[next] != name)
            ++next;
        if (next == kCommandTable.size())
            return false;
        // Step past the matched row, so a repeated name cannot match the same row again.
        ++next;
    }
    return true;
}

bool contains(const std::vector<std::wstring>& names, const std::wstring& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// QPointer lets the tests see a window become null once Qt deletes it.
std::vector<QPointer<SettingsWindow>> openSettingsWindows()
{
    std::vector<QPointer<SettingsWindow>> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* s = qobject_cast<SettingsWindow*>(w))
            found.emplace_back(s);
    }
    return found;
}

class Entry : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // Clears commands before the test, so no group left by an earlier test is counted.
        zhost::clearCommands();
    }
    void TearDown() override
    {
        // Unloads even when the test stopped at an ASSERT, so its windows are deleted and its
        // command group removed before the next test.
        acrxEntryPoint(AcRx::kUnloadAppMsg, &appId);
        zhost::clearCommands();
        ZentaTest::TearDown();
    }
    // Only its address is used: it is the application id handed to the entry point and compared
    // with the id in each linker call.
    int appId = 0;
};

TEST_F(Entry, InitMessageUnlocksDeclaresMdiAndRegistersTheTableInOrder)
{
    EXPECT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);

    const std::vector<zhost::LinkerCall> calls = zhost::linkerCalls();
    // Exactly two linker calls, the unlock before the MDI declaration, both with this test's id.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "unlockApplication");
    EXPECT_EQ(calls[0].appId, &appId);
    EXPECT_EQ(calls[1].function, "registerAppMDIAware");
    EXPECT_EQ(calls[1].appId, &appId);

    const std::vector<std::wstring> registered = zhost::commandNames(L"ZENTA");
    EXPECT_TRUE(followsTheTable(registered)) << ::testing::PrintToString(registered);
    EXPECT_TRUE(contains(registered, L"ZentaSettings"));
    std::vector<std::wstring> seen;
    // Walks the host's registry for this group: each command must have equal global and local
    // names and flags 0. seen keeps registry order, so comparing it with registered checks that
    // both lists agree.
    for (const zhost::CommandInfo& c : zhost::registeredCommands()) {
        if (c.group != L"ZENTA")
            continue;
        EXPECT_EQ(c.globalName, c.localName);
        EXPECT_EQ(c.flags, 0);
        seen.push_back(c.globalName);
    }
    EXPECT_EQ(seen, registered);

    // The host's registered command stack must find each name too, in the ZENTA group, with
    // function code -1 and a function address.
    AcEdCommandStack* stack =
        AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
    ASSERT_NE(stack, nullptr);
    for (const std::wstring& name : registered) {
        AcEdCommand* cmd = stack->lookupCmd(name.c_str());
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(std::wstring(cmd->groupName()), L"ZENTA");
        EXPECT_EQ(cmd->functionCode(), -1);
        EXPECT_NE(cmd->functionAddr(), nullptr);
    }
}

TEST_F(Entry, UnloadMessageRemovesTheWholeGroup)
{
    ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);
    ASSERT_FALSE(zhost::commandNames(L"ZENTA").empty());

    EXPECT_EQ(acrxEntryPoint(AcRx::kUnloadAppMsg, &appId), AcRx::kRetOK);

    EXPECT_TRUE(zhost::commandNames(L"ZENTA").empty());
    // The group itself must be gone from the group list, not only emptied.
    for (const std::wstring& group : zhost::commandGroups())
        EXPECT_NE(group, L"ZENTA");
    EXPECT_FALSE(zhost::isCommand(L"ZentaSettings"));
}

class EntryOtherMessage : public Entry, public ::testing::WithParamInterface<int>
{
};

TEST_P(EntryOtherMessage, ReturnsOkAndDoesNothing)
{
    EXPECT_EQ(acrxEntryPoint(static_cast<AcRx::AppMsgCode>(GetParam()), &appId), AcRx::kRetOK);
    EXPECT_TRUE(zhost::commandNames(L"ZENTA").empty());
    EXPECT_TRUE(zhost::linkerCalls().empty());
}

// The host's message enumeration holds 0 to 2 here; 3 is the widest value it can still carry
// without undefined behaviour.
INSTANTIATE_TEST_SUITE_P(Messages, EntryOtherMessage, ::testing::Values(0, 3));

TEST_F(Entry, OtherMessageLeavesARegisteredGroupAlone)
{
    ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);
    const std::vector<std::wstring> registered = zhost::commandNames(L"ZENTA");
    // 3 is a message other than init and unload; it must leave the registered names exactly as
    // they were.
    EXPECT_EQ(acrxEntryPoint(static_cast<AcRx::AppMsgCode>(3), &appId), AcRx::kRetOK);
    EXPECT_EQ(zhost::commandNames(L"ZENTA"), registered);
}

TEST_F(Entry, ZentaSettingsOpensAModelessWindowOnTheHostsActiveWindow)
{
    QMainWindow host;
    host.show();
    QApplication::setActiveWindow(&host);
    // Waits until the host really is active, since the command parents its window to the active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);
    ASSERT_TRUE(zhost::runCommand(L"ZentaSettings"));

    const auto windows = openSettingsWindows();
    ASSERT_EQ(windows.size(), 1u);
    SettingsWindow* w = windows[0];
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(w->parentWidget(), &host);
    EXPECT_EQ(ModuleWindows::openCount(), 1);
    EXPECT_EQ(zhost::commandExceptionCount(), 0);

    // Closing the window destroys it.
    w->close();
    // close() with WA_DeleteOnClose only posts a deferred delete; sending the posted
    // DeferredDelete events runs it now, without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows[0].isNull());
    EXPECT_EQ(ModuleWindows::openCount(), 0);
}

TEST_F(Entry, EveryRunOpensAnotherWindowAndNamesMatchWithoutCase)
{
    ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);
    ASSERT_TRUE(zhost::runCommand(L"ZentaSettings"));
    // The upper-case name runs the same command, and it opens a second window instead of reusing
    // the first.
    ASSERT_TRUE(zhost::runCommand(L"ZENTASETTINGS"));
    EXPECT_EQ(openSettingsWindows().size(), 2u);
    EXPECT_EQ(ModuleWindows::openCount(), 2);
}

// Unloading deletes the windows the module opened before their code goes away.
TEST_F(Entry, UnloadDeletesOpenWindowsAndRemovesTheGroup)
{
    ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);
    ASSERT_TRUE(zhost::runCommand(L"ZentaSettings"));
    ASSERT_TRUE(zhost::runCommand(L"ZentaSettings"));
    const auto windows = openSettingsWindows();
    ASSERT_EQ(windows.size(), 2u);

    EXPECT_EQ(acrxEntryPoint(AcRx::kUnloadAppMsg, &appId), AcRx::kRetOK);

    EXPECT_TRUE(windows[0].isNull());
    EXPECT_TRUE(windows[1].isNull());
    EXPECT_TRUE(openSettingsWindows().empty());
    EXPECT_TRUE(zhost::commandNames(L"ZENTA").empty());
}

TEST_F(Entry, UnloadAfterTheUserClosedAWindowDeletesOnlyTheOtherOne)
{
    ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);
    ASSERT_TRUE(zhost::runCommand(L"ZentaSettings"));
    ASSERT_TRUE(zhost::runCommand(L"ZentaSettings"));
    const auto windows = openSettingsWindows();
    ASSERT_EQ(windows.size(), 2u);
    // The user's close is flushed first, so at unload windows[0] is already gone and only
    // windows[1] is left to delete.
    windows[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(acrxEntryPoint(AcRx::kUnloadAppMsg, &appId), AcRx::kRetOK);

    EXPECT_TRUE(windows[0].isNull());
    EXPECT_TRUE(windows[1].isNull());
}

} // namespace

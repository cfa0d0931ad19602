// Runtime of the host stand-in: registry, dynamic linker, command stack, running commands and
// the sendStringToExecute queue.
#include "zentatest.h"

#include <stdexcept>

#include "arxhost.h"
#include "entityprobe.h"

namespace {

// One log, a function-local static, is shared by every command function below; SetUp clears it so
// each test sees only its own calls.
std::vector<std::string>& calls()
{
    static std::vector<std::string> log;
    return log;
}

void first()
{
    calls().push_back("first");
}
void second()
{
    calls().push_back("second");
}
void third()
{
    calls().push_back("third");
}

// Queues two strings while it holds a write lock and logs the queue length inside the call; the
// test expects "queued 2" and expects both queued commands to run only after "sender ends".
void sender()
{
    calls().push_back("sender begins");
    AcApDocument* doc = acDocManager->curDocument();
    acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true);
    acDocManager->sendStringToExecute(doc, L"SECOND\n", true, false, true);
    // The lowercase "third" still runs the command registered as THIRD, since command names match
    // case-insensitively.
    acDocManager->sendStringToExecute(doc, L"third\n", true, false, true);
    // Never inside the call.
    calls().push_back("queued " + std::to_string(zhost::queuedStrings().size()));
    acDocManager->unlockDocument(doc);
    calls().push_back("sender ends");
}

// Each run queues "first" behind any text already queued, so CHAIN shows how nested queuing is
// ordered.
void chain()
{
    calls().push_back("chain");
    acDocManager->sendStringToExecute(acDocManager->curDocument(), L"first\n");
}

void thrower()
{
    throw std::runtime_error("boom");
}
// Throws a value that is not a std::exception, so the host has no message to report and prints a
// plain full stop instead.
void throwsInt()
{
    throw 7;
}

AcEdCommandStack* stack()
{
    // Registry lookup and downcast together; a wrong entry type gives nullptr, as the linker check
    // in the first test shows.
    return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

void add(const wchar_t* group, const wchar_t* name, AcRxFunctionPtr fn)
{
    // Global and local names are the same. A failing ASSERT in a void helper only returns from the
    // helper, so the calling test goes on after a refused registration.
    ASSERT_EQ(stack()->addCommand(group, name, name, 0, fn, nullptr, -1,
                                  AcRxResourceInstance::empty(), nullptr),
              Acad::eOk);
}

class AppCommands : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // Commands are cleared both before and after each test, so registrations never carry over
        // from one test to the next.
        zhost::clearCommands();
        calls().clear();
    }
    void TearDown() override
    {
        zhost::clearCommands();
        ZentaTest::TearDown();
    }
};

} // namespace

TEST_F(AppCommands, RegistryHoldsTheLinkerAndTheCommandStack)
{
    AcRxObject* linker = acrxSysRegistry()->at(L"DynamicLinker");
    ASSERT_NE(AcRxDynamicLinker::cast(linker), nullptr);
    EXPECT_EQ(AcEdCommandStack::cast(linker), nullptr);
    ASSERT_NE(stack(), nullptr);
    EXPECT_EQ(static_cast<AcRxObject*>(stack()),
              acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
    EXPECT_EQ(acrxSysRegistry()->at(L"NoSuchEntry"), nullptr);
    // Both an unknown key and a null key give nullptr rather than failing.
    EXPECT_EQ(acrxSysRegistry()->at(nullptr), nullptr);
}

TEST_F(AppCommands, LinkerCallsAreRecorded)
{
    int appToken = 0;
    auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"));
    EXPECT_TRUE(linker->unlockApplication(&appToken));
    EXPECT_TRUE(linker->registerAppMDIAware(&appToken));
    // Each linker call is recorded in call order with the app id pointer it was given.
    const std::vector<zhost::LinkerCall> recorded = zhost::linkerCalls();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].function, "unlockApplication");
    EXPECT_EQ(recorded[0].appId, &appToken);
    EXPECT_EQ(recorded[1].function, "registerAppMDIAware");
}

TEST_F(AppCommands, GroupsAndCommandsKeepRegistrationOrder)
{
    add(L"ZENTA", L"QORM", first);
    add(L"ZENTA", L"SchemesManager", second);
    add(L"OTHER", L"Zebra", third);
    // The group name matches case-insensitively, so "zenta" joins the existing ZENTA group, which
    // keeps its first spelling.
    add(L"zenta", L"DrawRack", third); // same group, any case
    EXPECT_EQ(zhost::commandGroups(), (std::vector<std::wstring>{L"ZENTA", L"OTHER"}));
    EXPECT_EQ(zhost::commandNames(L"ZENTA"),
              (std::vector<std::wstring>{L"QORM", L"SchemesManager", L"DrawRack"}));
    const std::vector<zhost::CommandInfo> all = zhost::registeredCommands();
    ASSERT_EQ(all.size(), 4u);
    // registeredCommands lists group by group: the three ZENTA commands come first, so Zebra,
    // registered third, is at index 3.
    EXPECT_EQ(all[3].group, L"OTHER");
    EXPECT_EQ(all[3].globalName, L"Zebra");
    EXPECT_EQ(all[3].localName, L"Zebra");
    EXPECT_EQ(all[3].flags, 0);
}

TEST_F(AppCommands, RemoveGroupRemovesAllItsCommands)
{
    add(L"ZENTA", L"QORM", first);
    add(L"ZENTA", L"FillRack", second);
    add(L"OTHER", L"Keep", third);
    EXPECT_EQ(stack()->removeGroup(L"ZENTA"), Acad::eOk);
    EXPECT_EQ(zhost::commandGroups(), (std::vector<std::wstring>{L"OTHER"}));
    EXPECT_FALSE(zhost::isCommand(L"FillRack"));
    // The group is already gone, so a second removal reports eKeyNotFound.
    EXPECT_EQ(stack()->removeGroup(L"ZENTA"), Acad::eKeyNotFound);
    EXPECT_FALSE(zhost::runCommand(L"QORM"));
    EXPECT_TRUE(calls().empty());
    EXPECT_NE(transcript().find("Unknown command \"QORM\"."), std::string::npos);
}

TEST_F(AppCommands, RegistrationRefusesDuplicatesAndMissingParts)
{
    add(L"ZENTA", L"QORM", first);
    // Duplicate names are found regardless of case: "qorm" clashes with "QORM".
    EXPECT_EQ(stack()->addCommand(L"ZENTA", L"qorm", L"qorm", 0, second),
              Acad::eDuplicateRecordName);
    EXPECT_EQ(stack()->addCommand(L"ZENTA", L"NoFunction", L"NoFunction", 0, nullptr),
              Acad::eInvalidInput);
    EXPECT_EQ(stack()->addCommand(L"ZENTA", nullptr, nullptr, 0, first), Acad::eInvalidInput);
    EXPECT_EQ(stack()->addCommand(nullptr, L"X", L"X", 0, first), Acad::eInvalidInput);
    AcEdCommand* made = nullptr;
    // The last argument receives the new command, which lookupCmd then finds under the upper-case
    // name.
    EXPECT_EQ(stack()->addCommand(L"ZENTA", L"Made", L"Made", 0, third, nullptr, -1,
                                  AcRxResourceInstance::empty(), &made),
              Acad::eOk);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->globalName(), L"Made");
    EXPECT_STREQ(made->groupName(), L"ZENTA");
    EXPECT_EQ(stack()->lookupCmd(L"MADE"), made);
    // The refused registrations added nothing: ZENTA holds only QORM and Made.
    EXPECT_EQ(zhost::commandNames(L"ZENTA").size(), 2u);
}

TEST_F(AppCommands, NamesAreMatchedCaseInsensitively)
{
    add(L"ZENTA", L"FillRack", first);
    add(L"ZENTA", L"DrawFree", second);
    struct Case
    {
        const wchar_t* typed;
        const char* ran;
    };
    // Case, a leading underscore and surrounding spaces do not change which command runs.
    const Case cases[] = {{L"FILLRACK", "first"},
                          {L"fillrack", "first"},
                          {L"DRAWFREE", "second"},
                          {L"_DrawFree", "second"},
                          {L"  drawfree  ", "second"}};
    for (const Case& c : cases) {
        calls().clear();
        EXPECT_TRUE(zhost::runCommand(c.typed)) << QString::fromWCharArray(c.typed).toStdString();
        EXPECT_EQ(calls(), std::vector<std::string>{c.ran});
    }
    EXPECT_TRUE(zhost::isCommand(L"FILLRACK"));
    // REGENALL is a host command and is known without being registered; a longer name such as
    // FILLRACKS is no match.
    EXPECT_TRUE(zhost::isCommand(L"regenall"));
    EXPECT_FALSE(zhost::isCommand(L"FILLRACKS"));
}

TEST_F(AppCommands, SentStringsRunAfterTheSenderReturnsInOrder)
{
    add(L"T", L"SENDER", sender);
    add(L"T", L"SECOND", second);
    add(L"T", L"THIRD", third);
    EXPECT_TRUE(zhost::runCommand(L"sender"));
    // Traced order: the sender's own three log lines first, then the two queued commands in the
    // order they were sent.
    EXPECT_EQ(calls(), (std::vector<std::string>{"sender begins", "queued 2", "sender ends",
                                                 "second", "third"}));
    EXPECT_TRUE(zhost::queuedStrings().empty());
    // sentStrings keeps every string ever sent after the queue is empty, while queuedStrings holds
    // only what is still pending.
    EXPECT_EQ(zhost::sentStrings(), (std::vector<std::wstring>{L"SECOND\n", L"third\n"}));
    EXPECT_EQ(transcript(), "Command: sender\nCommand: SECOND\nCommand: third\n");
}

TEST_F(AppCommands, StringsQueuedByQueuedCommandsRunAfterThem)
{
    add(L"T", L"CHAIN", chain);
    add(L"T", L"FIRST", first);
    AcApDocument* doc = acDocManager->curDocument();
    // One call holding two lines is one queue entry. A single runQueuedCommands runs CHAIN, CHAIN,
    // then the two "first" strings they queued: 4 commands.
    acDocManager->sendStringToExecute(doc, L"CHAIN\nCHAIN\n");
    EXPECT_EQ(zhost::queuedStrings().size(), 1u);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(zhost::runQueuedCommands(), 4);
    EXPECT_EQ(calls(), (std::vector<std::string>{"chain", "chain", "first", "first"}));
}

TEST_F(AppCommands, RegenAllIsAHostCommandThatChangesNothing)
{
    AcApDocument* doc = acDocManager->curDocument();
    const std::string before = zhost::dumpDocument(doc);
    acDocManager->sendStringToExecute(doc, L"REGENALL\n", true, false, true);
    EXPECT_EQ(zhost::queuedStrings(), std::vector<std::wstring>{L"REGENALL\n"});
    // Queuing REGENALL does not regenerate yet; the count rises only when the queue is run.
    EXPECT_EQ(zhost::regenCount(), 0);
    zhost::runQueuedCommands();
    EXPECT_EQ(zhost::regenCount(), 1);
    EXPECT_EQ(zhost::dumpDocument(doc), before);
    EXPECT_EQ(transcript(), "Command: REGENALL\nRegenerating model.\n");
}

TEST_F(AppCommands, TextWithoutFinalLineBreakIsNotRun)
{
    add(L"T", L"FIRST", first);
    // Queued text without a final line break is never run, so the queue run reports 0 commands.
    acDocManager->sendStringToExecute(acDocManager->curDocument(), L"FIRST");
    EXPECT_EQ(zhost::runQueuedCommands(), 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(AppCommands, QueuedTextForAClosedDocumentIsDropped)
{
    add(L"T", L"FIRST", first);
    // With false, the new document is not made current.
    AcApDocument* other = zhost::newDocument(L"other.dwg", false);
    acDocManager->sendStringToExecute(other, L"FIRST\n");
    zhost::closeDocument(other);
    EXPECT_EQ(zhost::runQueuedCommands(), 0);
    EXPECT_TRUE(calls().empty());
    // Closing a document drops the text queued for it, and the drop is written to the transcript.
    EXPECT_NE(transcript().find("Queued text for a closed drawing is dropped: FIRST"),
              std::string::npos);
}

TEST_F(AppCommands, QueuedTextActivatesItsDocument)
{
    add(L"T", L"FIRST", first);
    AcApDocument* other = zhost::newDocument(L"other.dwg", false);
    acDocManager->sendStringToExecute(other, L"FIRST\n", true);
    // Running text queued for another document makes that document current and its database the
    // working database.
    zhost::runQueuedCommands();
    EXPECT_EQ(acDocManager->curDocument(), other);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), other->database());
}

TEST_F(AppCommands, UnknownCommandIsReported)
{
    EXPECT_FALSE(zhost::runCommand(L"NOSUCH"));
    EXPECT_EQ(transcript(), "Command: NOSUCH\nUnknown command \"NOSUCH\".\n");
}

TEST_F(AppCommands, ExceptionsLeavingACommandAreCaughtAndCounted)
{
    add(L"T", L"THROWER", thrower);
    add(L"T", L"THROWSINT", throwsInt);
    EXPECT_TRUE(zhost::runCommand(L"THROWER"));
    EXPECT_TRUE(zhost::runCommand(L"THROWSINT"));
    // Exceptions of both kinds are caught: runCommand still returns true, each one is counted, and
    // no command is left active.
    EXPECT_EQ(zhost::commandExceptionCount(), 2);
    EXPECT_NE(transcript().find("Unhandled exception in command THROWER: boom"), std::string::npos);
    EXPECT_NE(transcript().find("Unhandled exception in command THROWSINT."), std::string::npos);
    EXPECT_EQ(zhost::activeCommand(), L"");
}

TEST_F(AppCommands, CommandSIsRecordedAndChangesNothing)
{
    acedPostCommandPrompt();
    // The tokens are recorded in order, the empty string included; RTNONE ends the list and is not
    // recorded.
    EXPECT_EQ(acedCommandS(RTSTR, L"_SELECT", RTSTR, L"_ALL", RTSTR, L"", RTNONE), RTNORM);
    EXPECT_EQ(zhost::postCommandPromptCount(), 1);
    const auto recorded = zhost::commandSCalls();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], (std::vector<std::wstring>{L"_SELECT", L"_ALL", L""}));
}

TEST_F(AppCommands, PlineDrawsAPolylineThroughTheGivenPoints)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> answers;
        std::vector<std::string> vertices; // empty: nothing drawn
    };
    // Enter or an empty answer ends the point list; Escape, a single point, no start point or
    // answers running out all draw nothing.
    const std::vector<Case> cases = {
        {"points, then Enter",
         {"22,-10", "100,-10", "100,-46", "178,-46", "enter"},
         {"22,-10", "100,-10", "100,-46", "178,-46"}},
        {"two points", {"0,0", "5.5,2", ""}, {"0,0", "5.5,2"}},
        {"Escape draws nothing", {"0,0", "5,5", "escape"}, {}},
        {"one point is no polyline", {"0,0", "enter"}, {}},
        {"no start point", {"enter"}, {}},
        {"input runs out", {"0,0", "1,1"}, {}},
    };
    for (const Case& c : cases) {
        const size_t before = zentatest::polylines(database()).size();
        zhost::pushInput(c.answers);
        EXPECT_TRUE(zhost::runCommand(L"pline")) << c.what;
        // In every case each queued answer is read, including the Escape and Enter answers.
        EXPECT_TRUE(zhost::remainingInput().empty()) << c.what << ": every answer is read";
        const std::vector<zentatest::PolylineLook> after = zentatest::polylines(database());
        if (c.vertices.empty()) {
            EXPECT_EQ(after.size(), before) << c.what;
            continue;
        }
        ASSERT_EQ(after.size(), before + 1) << c.what;
        EXPECT_EQ(after.back().points(), c.vertices) << c.what;
        EXPECT_FALSE(after.back().closed) << c.what;
        // The new polyline is open and lies on layer "0".
        EXPECT_EQ(after.back().layer, "0") << c.what;
    }
    EXPECT_TRUE(zhost::isCommand(L"PLINE"));
    EXPECT_NE(transcript().find("Specify start point: 22,-10\n"
                                "Specify next point or Enter to end: 100,-10\n"),
              std::string::npos)
        << transcript();
    EXPECT_NE(transcript().find("A polyline needs two points: nothing drawn."), std::string::npos);
}

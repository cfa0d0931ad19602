// Point and text prompts and the editor input.
#include "zentatest.h"

#include "arxhost.h"

using AppPrompts = ZentaTest;

// Each row queues its line and then a sentinel "next" before calling acedGetPoint. Consumed says
// whether the prompt took the line, so afterwards one line remains (only "next") or two remain
// (the refused line is still there).
TEST_F(AppPrompts, PointAnswersTable)
{
    struct Case
    {
        const char* line;
        int status;
        // The expected point after the call. Every row that does not answer RTNORM expects 9,9,9,
        // the value the point starts with, so a refused or cancelled prompt must leave the point
        // untouched.
        double x, y, z;
        bool consumed;
    };
    // Two coordinates give z 0, so "1,2" gives 1,2,0, and spaces around numbers are allowed. Enter
    // answers RTNONE and escape answers RTCAN, and both consume their line. Pick and window
    // answers, four coordinates, a semicolon separator, plain text and non-finite or overflowing
    // numbers also answer RTCAN, but they stay queued for the next reader.
    const Case cases[] = {
        {"1,2", RTNORM, 1, 2, 0, true},
        {"1.5,-2.25,3", RTNORM, 1.5, -2.25, 3, true},
        {" 1 , 2 ", RTNORM, 1, 2, 0, true},
        {"+1e2,0", RTNORM, 100, 0, 0, true},
        {"enter", RTNONE, 9, 9, 9, true},
        {"ENTER", RTNONE, 9, 9, 9, true},
        {"escape", RTCAN, 9, 9, 9, true},
        {"pick 1,2", RTCAN, 9, 9, 9, false},
        {"window 0,0 1,1", RTCAN, 9, 9, 9, false},
        {"1,2,3,4", RTCAN, 9, 9, 9, false},
        {"1;2", RTCAN, 9, 9, 9, false},
        {"QORM", RTCAN, 9, 9, 9, false},
        // Not numbers a person can click: refused like any other non-point.
        {"nan,nan", RTCAN, 9, 9, 9, false},
        {"inf,-inf", RTCAN, 9, 9, 9, false},
        {"1,2,NaN", RTCAN, 9, 9, 9, false},
        {"1e400,5", RTCAN, 9, 9, 9, false},
    };
    for (const Case& c : cases) {
        // Clearing first keeps a line that the previous row left unconsumed from becoming this
        // row's answer.
        zhost::clearInput();
        pushInput({c.line, "next"});
        ads_point p = {9, 9, 9};
        EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), c.status) << c.line;
        EXPECT_DOUBLE_EQ(p[0], c.x) << c.line;
        EXPECT_DOUBLE_EQ(p[1], c.y) << c.line;
        EXPECT_DOUBLE_EQ(p[2], c.z) << c.line;
        EXPECT_EQ(zhost::remainingInput().size(), c.consumed ? 1u : 2u) << c.line;
    }
    // This drops the last row's leftovers so they cannot answer prompts in later tests.
    zhost::clearInput();
}

// With nothing queued, the point, corner, string and both selection prompts answer RTCAN and echo
// "*Cancel*" after their prompt. The cancelled selections allocate no selection set. "Select
// objects: " is echoed even though neither acedSSGet call passes a prompt.
TEST_F(AppPrompts, ExhaustedInputAnswersEscape)
{
    ads_point p = {0, 0, 0};
    EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTCAN);
    const ads_point base = {0, 0, 0};
    EXPECT_EQ(acedGetCorner(base, L"\nCorner: ", p), RTCAN);
    ACHAR text[32];
    EXPECT_EQ(acedGetString(1, L"\nName: ", text), RTCAN);
    ads_name ss = {0, 0};
    EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTCAN);
    EXPECT_EQ(acedSSGet(L"_:S", nullptr, nullptr, nullptr, ss), RTCAN);
    EXPECT_EQ(zhost::selectionSetsAllocated(), 0);
    EXPECT_EQ(transcript(), "Point: *Cancel*\nCorner: *Cancel*\nName: *Cancel*\n"
                            "Select objects: *Cancel*\nSelect objects: *Cancel*\n");
}

// A null base makes acedGetCorner answer RTERROR before it reads input, so the queued line is
// still there for the next call, which has a base.
TEST_F(AppPrompts, CornerNeedsItsBasePoint)
{
    pushInput({"1,1"});
    ads_point p = {0, 0, 0};
    EXPECT_EQ(acedGetCorner(nullptr, L"\nCorner: ", p), RTERROR);
    EXPECT_EQ(zhost::remainingInput().size(), 1u);
    const ads_point base = {0, 0, 0};
    EXPECT_EQ(acedGetCorner(base, L"\nCorner: ", p), RTNORM);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
}

// The transcript echoes each prompt without its leading newline, followed by the answer. An Enter
// answer adds nothing after "Next point" but still ends the line, and a null prompt echoes only
// the answer. printed() keeps acutPrintf text alone.
TEST_F(AppPrompts, PromptsAreEchoedLikeACommandLine)
{
    pushInput({"1,2", "enter", "3,4"});
    ads_point p = {0, 0, 0};
    acutPrintf(L"Before");
    acedGetPoint(nullptr, L"\nFirst point: ", p);
    acedGetPoint(nullptr, L"\nNext point", p);
    acedGetPoint(nullptr, nullptr, p);
    EXPECT_EQ(transcript(), "Before\nFirst point: 1,2\nNext point\n3,4\n");
    EXPECT_EQ(printed(), "Before");
}

// With cronly 1 the whole line is the answer. With 0 the answer stops at the first space, so
// "hello world" gives "hello". Enter gives an empty string with RTNORM. UTF-8 input comes back as
// wide text, including a code point above U+FFFF.
TEST_F(AppPrompts, StringAnswers)
{
    ACHAR text[64];
    pushInput({"hello world"});
    EXPECT_EQ(acedGetString(1, L"Text: ", text), RTNORM);
    EXPECT_STREQ(text, L"hello world");
    pushInput({"hello world"});
    EXPECT_EQ(acedGetString(0, L"Word: ", text), RTNORM);
    EXPECT_STREQ(text, L"hello");
    pushInput({"enter"});
    EXPECT_EQ(acedGetString(1, L"Text: ", text), RTNORM);
    EXPECT_STREQ(text, L"");
    pushInput({"R\xC3\xA4"
               "ck \xF0\x9F\x98\x80"});
    EXPECT_EQ(acedGetString(1, L"Text: ", text), RTNORM);
    EXPECT_STREQ(text, L"R\u00E4ck \U0001F600");
    pushInput({"escape"});
    EXPECT_EQ(acedGetString(1, L"Text: ", text), RTCAN);
    // A buffer of 4 holds three characters and the terminator, so "abcdef" is cut to "abc" and the
    // call answers RTINPUTTRUNCATED instead of RTNORM.
    ACHAR small[4];
    pushInput({"abcdef"});
    EXPECT_EQ(acedGetString(1, L"Text: ", small, 4), RTINPUTTRUNCATED);
    EXPECT_STREQ(small, L"abc");
}

TEST_F(AppPrompts, InputCanBeInspectedAndCleared)
{
    // pushInput appends both a list and a single line in order. remainingInput shows the queue
    // without consuming it.
    pushInput({"1,1", "enter"});
    pushInput("escape");
    EXPECT_EQ(zhost::remainingInput(), (std::vector<std::string>{"1,1", "enter", "escape"}));
    zhost::clearInput();
    EXPECT_TRUE(zhost::remainingInput().empty());
}

// Modeless windows prompt from their slots, outside any command: a person at the interactive
// host answers those prompts too, while a look at the input from nowhere asks nobody.
TEST_F(AppPrompts, ProviderAnswersPromptsOutsideCommands)
{
    // Each prompt below finds the queue empty and calls the provider. The provider answers by
    // queuing a line: escape for selections and 3,4 for anything else.
    std::vector<zhost::PromptKind> asked;
    zhost::setInputProvider([&](const zhost::InputRequest& request) {
        asked.push_back(request.kind);
        pushInput(request.kind == zhost::PromptKind::Selection ? "escape" : "3,4");
    });
    // This confirms that the prompts below run with no active command.
    ASSERT_TRUE(zhost::activeCommand().empty());

    ads_point p = {0, 0, 0};
    EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTNORM);
    EXPECT_DOUBLE_EQ(p[0], 3);
    EXPECT_DOUBLE_EQ(p[1], 4);

    ads_name ss = {0, 0};
    EXPECT_NE(acedSSGet(L"_:S", nullptr, nullptr, nullptr, ss), RTNORM);

    // One call for the point prompt and one for the selection prompt.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], zhost::PromptKind::Selection);
    // Removing the provider keeps it from answering prompts in later tests.
    zhost::setInputProvider(nullptr);
}

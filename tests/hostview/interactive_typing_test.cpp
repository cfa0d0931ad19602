// Prompts answered and commands run from the keyboard: the command line, lines typed ahead
// and keys typed while another widget has the focus.
#include "interactive_support.h"
#include "watchdog.h"

TEST_F(InteractiveView, TypedPointEnterAndEscape)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
        int status;
    };
    const Case cases[] = {
        {"typed point",
         [this] {
             QTest::keyClicks(input(), QStringLiteral("3,4"));
             QTest::keyClick(input(), Qt::Key_Return);
         },
         RTNORM},
        {"Enter on the command line", [this] { QTest::keyClick(input(), Qt::Key_Return); }, RTNONE},
        {"Enter in the view", [this] { QTest::keyClick(view(), Qt::Key_Return); }, RTNONE},
        {"right click in the view", [this] { QTest::mouseClick(view(), Qt::RightButton); }, RTNONE},
        {"Escape in the view", [this] { QTest::keyClick(view(), Qt::Key_Escape); }, RTCAN},
        {"Escape on the command line", [this] { QTest::keyClick(input(), Qt::Key_Escape); }, RTCAN},
    };
    for (const Case& c : cases) {
        seen() = Seen();
        const std::function<void()> act = c.act;
        then([act](const zhost::InputRequest&) { act(); });
        session->runLine(QStringLiteral("HVPOINT"));
        EXPECT_EQ(seen().status, c.status) << c.what;
        EXPECT_FALSE(session->isWaiting()) << c.what;
    }
    EXPECT_EQ(unplannedPrompts, 0);
    EXPECT_NE(zhost::transcript().find("Pick a point: 3,4\n"), std::string::npos)
        << zhost::transcript();
    EXPECT_NE(zhost::transcript().find("Pick a point: *Cancel*\n"), std::string::npos);
}

TEST_F(InteractiveView, CommandLineRunsCommandsByName)
{
    QTest::keyClicks(input(), QStringLiteral("hvCount"));
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_EQ(seen().count, 1);
    EXPECT_TRUE(input()->text().isEmpty());
    // Enter on an empty line repeats the last command.
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_EQ(seen().count, 2);
    QTest::keyClicks(input(), QStringLiteral("nosuchcommand"));
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_NE(zhost::transcript().find("Command: hvCount\n"), std::string::npos)
        << zhost::transcript();
    EXPECT_NE(zhost::transcript().find("Unknown command \"nosuchcommand\"."), std::string::npos);
    EXPECT_TRUE(
        window->transcriptView()->toPlainText().contains(QStringLiteral("Unknown command")));
    // Text typed in the view goes to the command line.
    view()->setFocus();
    QTest::keyClicks(view(), QStringLiteral("hv"));
    EXPECT_EQ(input()->text(), QStringLiteral("hv"));
}

TEST_F(InteractiveView, StringPromptTakesTheTypedLine)
{
    then([this](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::String);
        QTest::mouseClick(view(), Qt::LeftButton); // clicks do not answer a text prompt
        QTest::keyClicks(input(), QStringLiteral("Cable 12"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    session->runLine(QStringLiteral("HVSTRING"));
    EXPECT_EQ(seen().status, RTNORM);
    EXPECT_EQ(seen().text, L"Cable 12");
}

TEST_F(InteractiveView, TypingAfterAClickInTheViewReachesTheCommandLine)
{
    const double scale = view()->scale();
    then([this](const zhost::InputRequest&) {
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), 10, 10));
    });
    then([](const zhost::InputRequest&) {
        // The click left the focus in the drawing; the minus signs are typed, not zooms.
        typeAsAPerson(QStringLiteral("-10,-150"));
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    then([](const zhost::InputRequest&) { QTest::keyClick(focused(), Qt::Key_Return); });
    session->runLine(QStringLiteral("PLINE"));
    EXPECT_EQ(unplannedPrompts, 0);
    const std::vector<zentatest::PolylineLook> drawn = zentatest::polylines(workingDb());
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].points().size(), 2u);
    EXPECT_EQ(drawn[0].points()[1], "-10,-150");

    // Keys that type a character go to the command line from the view, zoom keys or not.
    view()->setFocus();
    QTest::keyClicks(view(), QStringLiteral("z+-"));
    EXPECT_EQ(input()->text(), QStringLiteral("z+-"));
    EXPECT_EQ(view()->scale(), scale);
    // So does text typed while the transcript has the focus (a click there to copy a line).
    input()->clear();
    window->transcriptView()->setFocus();
    QTest::keyClicks(window->transcriptView(), QStringLiteral("hv"));
    EXPECT_EQ(input()->text(), QStringLiteral("hv"));
    // Zooming stays on keys that type nothing.
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_PageUp);
    EXPECT_GT(view()->scale(), scale);
}

TEST_F(InteractiveView, LinesTypedAheadAreTakenInOrder)
{
    // Keys come faster than the prompts: all of them arrive while the first prompt is busy
    // (answered, its command not yet back for the next one).
    const auto typeAhead = [this](std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            QTest::keyClicks(input(), QString::fromLatin1(line));
            QTest::keyClick(input(), Qt::Key_Return);
        }
    };
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Point);
        typeAhead({"0,0", "10,10", "20,0", ""});
    });
    session->runLine(QStringLiteral("PLINE"));
    std::vector<zentatest::PolylineLook> drawn = zentatest::polylines(workingDb());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].points(), (std::vector<std::string>{"0,0", "10,10", "20,0"}));
    EXPECT_FALSE(session->isRunning());

    // Typed while another command runs: the next command waits for its end, then takes its
    // points; Escape in its turn cancels the command after it.
    then([&](const zhost::InputRequest&) {
        typeAhead({"1,2", "PLINE", "5,5", "15,15", "25,5", "", "HVPOINT"});
        QTest::keyClick(input(), Qt::Key_Escape);
        typeAhead({"hvcount"});
    });
    session->runLine(QStringLiteral("HVPOINT"));
    EXPECT_NE(zhost::transcript().find("Pick a point: 1,2\n"), std::string::npos)
        << zhost::transcript();
    drawn = zentatest::polylines(workingDb());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].points(), (std::vector<std::string>{"5,5", "15,15", "25,5"}));
    EXPECT_EQ(seen().status, RTCAN) << "the second HVPOINT took the Escape";
    EXPECT_EQ(seen().count, 1);
    EXPECT_EQ(unplannedPrompts, 0);
    EXPECT_EQ(requests.size(), 2u) << "every later prompt was answered by a line typed ahead";

    // Closing the window drops what was typed ahead.
    QApplication::setQuitOnLastWindowClosed(false);
    zhost::markDocumentSaved(document());
    seen() = Seen();
    then([&](const zhost::InputRequest&) {
        typeAhead({"5,5", "hvcount"});
        window->close();
    });
    session->runLine(QStringLiteral("HVPOINT"));
    for (int i = 0; i < 20 && window->isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(seen().count, 0);
}

TEST_F(InteractiveView, EditingKeysAfterAClickInTheViewReachTheCommandLine)
{
    QApplication::clipboard()->setText(QStringLiteral("20,0"));
    struct Case
    {
        const char* what;
        QString typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString then; // typed after the key
        QString shown;
    };
    const Case cases[] = {
        {"Backspace", QStringLiteral("PLINX"), Qt::Key_Backspace, Qt::NoModifier,
         QStringLiteral("E"), QStringLiteral("PLINE")},
        {"Ctrl+Backspace", QStringLiteral("open plan"), Qt::Key_Backspace, Qt::ControlModifier,
         QStringLiteral("x.dxf"), QStringLiteral("open x.dxf")},
        {"Ctrl+V", QStringLiteral("10,"), Qt::Key_V, Qt::ControlModifier, QString(),
         QStringLiteral("10,20,0")},
        {"Ctrl+Z", QStringLiteral("dump"), Qt::Key_Z, Qt::ControlModifier, QString(), QString()},
    };
    for (QWidget* from :
         {static_cast<QWidget*>(view()), static_cast<QWidget*>(window->transcriptView())}) {
        for (const Case& c : cases) {
            input()->clear();
            input()->setFocus();
            QTest::keyClicks(input(), c.typed);
            if (from == view())
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), 10, 10));
            else
                from->setFocus();
            ASSERT_EQ(focused(), from) << c.what;
            QTest::keyClick(focused(), c.key, c.modifiers);
            typeAsAPerson(c.then);
            EXPECT_EQ(input()->text(), c.shown)
                << c.what << " from " << from->objectName().toStdString();
        }
    }
}

// A command that opens a window, then the next lines typed at once: the window takes the focus
// when it shows, but what was typed reaches the command line until the person acts in the
// window (a click there).
TEST_F(InteractivePlugin, LinesTypedAheadOfAnOpeningWindowReachTheCommandLine)
{
    // Keys lost to the window leave a prompt waiting for ever.
    const zentatest::Watchdog watchdog(std::chrono::seconds(60), "lines typed ahead of a window");
    session->runLine(QStringLiteral("save ") + tempDir() + QStringLiteral("/typed.dxf"));
    for (const char* command : {"DrawRack", "SchemesManager", "QORM"}) {
        zhost::newDocument();
        session->runLine(QStringLiteral("save ") + tempDir() + QStringLiteral("/typed.dxf"));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        input()->setFocus();
        typeLinesAsAPerson({command});
        QWidget* opened = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && w->windowType() == Qt::Window)
                opened = w;
        ASSERT_NE(opened, nullptr) << command;
        then([](const zhost::InputRequest&) { typeLinesAsAPerson({"0,0", "10,10", "20,0", ""}); });
        typeLinesAsAPerson({"PLINE"});
        const std::vector<zentatest::PolylineLook> drawn = zentatest::polylines(workingDb());
        ASSERT_EQ(drawn.size(), 1u) << command << "\n" << zhost::transcript();
        EXPECT_EQ(drawn[0].points(), (std::vector<std::string>{"0,0", "10,10", "20,0"})) << command;
        // A click in the window: keys go to the window again.
        QLineEdit* field = opened->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr) << command;
        QTest::mouseClick(field, Qt::LeftButton);
        field->setFocus();
        const QString before = field->text();
        QTest::keyClicks(field, QStringLiteral("7"));
        EXPECT_NE(field->text(), before) << command;
        EXPECT_TRUE(input()->text().isEmpty()) << command;
        opened->close();
        QApplication::processEvents();
    }
    // A window hidden before anyone clicked in it holds no keys any more.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    input()->setFocus();
    typeLinesAsAPerson({"DrawRack"});
    QWidget* racks = window->keysHeldFrom();
    ASSERT_NE(racks, nullptr);
    racks->hide();
    EXPECT_EQ(window->keysHeldFrom(), nullptr);
    racks->close();
    EXPECT_EQ(unplannedPrompts, 0);
}

// A line given while a modal window is up (a window's message box) waits for it, then runs.
TEST_F(InteractiveView, ALineGivenUnderAModalWindowRunsOnceItCloses)
{
    int countUnderTheBox = -1;
    auto box = zentatest::answerNextModal([&](QWidget* dialog) {
        session->runLine(QStringLiteral("hvcount"));
        QTest::qWait(150);
        countUnderTheBox = seen().count;
        static_cast<QDialog*>(dialog)->accept();
    });
    QMessageBox::information(window.get(), QStringLiteral("Placed"), QStringLiteral("Done."));
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(countUnderTheBox, 0);
    for (int i = 0; i < 25 && seen().count == 0; ++i)
        QTest::qWait(20);
    EXPECT_EQ(seen().count, 1);
}

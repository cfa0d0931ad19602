// Prompts answered with the mouse in the drawing view: points, corners, picks, windows and
// dragged blocks.
#include "interactive_support.h"

// A click on the pixel for world point (12.5, 30.25) answers HVPOINT's point prompt. The answer is
// checked twice: within 0.1 of the view's own back-mapping of that pixel, and within 0.2 of the
// point aimed at. The looser bound allows for the whole pixel that pixelOf gives, which can be a
// fraction of a pixel off the aimed point.
TEST_F(InteractiveView, ClickAnswersAPointPromptWithItsWorldPoint)
{
    const QPoint click = pixelOf(view(), 12.5, 30.25);
    QString promptShown;
    // Each then() queues one step, run at the next prompt in order. The label is read inside the
    // step because, once the command ends, it reads "Command:" again.
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Point);
        promptShown = window->promptLabel()->text();
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, click);
    });
    session->runLine(QStringLiteral("hvpoint")); // names are not case-sensitive
    EXPECT_EQ(unplannedPrompts, 0);
    EXPECT_EQ(promptShown, QStringLiteral("Pick a point:"));
    // RTNORM is the status of a prompt answered normally; any other status leaves the point
    // unchecked.
    ASSERT_EQ(seen().status, RTNORM);
    const QPointF expected = view()->toWorld(QPointF(click));
    EXPECT_NEAR(seen().point.x, expected.x(), 0.1);
    EXPECT_NEAR(seen().point.y, expected.y(), 0.1);
    EXPECT_NEAR(seen().point.x, 12.5, 0.2);
    EXPECT_NEAR(seen().point.y, 30.25, 0.2);
    EXPECT_EQ(window->promptLabel()->text(), QStringLiteral("Command:"));
    // The answer's text follows "Pick a point: " in the transcript, so only the command echo and
    // the prompt are searched for.
    EXPECT_NE(zhost::transcript().find("Command: hvpoint\nPick a point: "), std::string::npos)
        << zhost::transcript();
    EXPECT_TRUE(window->transcriptView()->toPlainText().contains(QStringLiteral("Pick a point: ")));
}

// Drag direction alone decides the selection mode, and the rectangle drawn while dragging tells
// them apart by its pen colour and by whether its top edge is solid or dashed.
TEST_F(InteractiveView, DragLeftToRightSelectsAWindowAndRightToLeftACrossing)
{
    // Inside the corners (15,15)-(40,30): only the window mode selects it.
    const AcDbObjectId inside = append(line(20, 20, 30, 20));
    // Runs from x 25 to 60 at y 25, through the rectangle's right side, so only a crossing catches
    // it.
    const AcDbObjectId crossing = append(line(25, 25, 60, 25));
    // Outside both rectangles: it must never be selected.
    append(new AcDbCircle(AcGePoint3d(80, 60, 0), AcGeVector3d::kZAxis, 2.0));

    struct Case
    {
        const char* what;
        QPointF from, to;
        std::vector<AcDbObjectId> expected;
        bool dashed;
    };
    const Case cases[] = {
        {"window", QPointF(15, 15), QPointF(40, 30), {inside}, false},
        {"crossing", QPointF(40, 30), QPointF(15, 15), {inside, crossing}, true},
    };
    for (const Case& c : cases) {
        // The result and the measured share are reset for each case, so a step that never ran
        // cannot pass on the previous case's values.
        seen() = Seen();
        const QPoint from = pixelOf(view(), c.from.x(), c.from.y());
        const QPoint to = pixelOf(view(), c.to.x(), c.to.y());
        // Starts below zero so that a step that never ran fails every bound checked below.
        double solidShare = -1.0;
        then([&](const zhost::InputRequest& request) {
            EXPECT_EQ(request.kind, zhost::PromptKind::Selection);
            QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, from);
            // One move halfway before the last, so the view sees a drag in progress rather than a
            // jump.
            QTest::mouseMove(view(), (from + to) / 2);
            QTest::mouseMove(view(), to);
            // The rectangle follows the cursor: its top edge (world y = 30) in the band colour.
            const QImage shot = sharpShot(view());
            const QColor pen = c.dashed ? QColor(30, 160, 60) : QColor(30, 90, 220);
            const int top = std::min(from.y(), to.y());
            // Six pixels are dropped at each end so the corners and side edges are not sampled. At
            // 8 pixels a unit, 15 to 40 is about 200 pixels, leaving about 189 sampled.
            const int left = std::min(from.x(), to.x()) + 6, right = std::max(from.x(), to.x()) - 6;
            int inPen = 0;
            for (int x = left; x <= right; ++x)
                inPen += sameColor(shot.pixelColor(x, top), pen, 20) ? 1 : 0;
            // A solid edge puts nearly every sampled pixel in the pen colour. A dashed one puts
            // some share between 0.3 and 0.9 there, as checked after the command.
            solidShare = static_cast<double>(inPen) / (right - left + 1);
            QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, to);
        });
        // The selection prompt comes back after the rectangle; Return ends it with what was
        // caught.
        then([this](const zhost::InputRequest&) { QTest::keyClick(view(), Qt::Key_Return); });
        session->runLine(QStringLiteral("HVSELECT"));
        ASSERT_EQ(seen().status, RTNORM) << c.what;
        // Both lists are sorted because the order of the selected entities is not checked.
        std::vector<AcDbObjectId> got = seen().selected, want = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
        if (c.dashed) {
            EXPECT_GT(solidShare, 0.3) << c.what;
            EXPECT_LT(solidShare, 0.9) << c.what << ": a crossing's rectangle is dashed";
        } else {
            EXPECT_GT(solidShare, 0.97) << c.what << ": a window's rectangle is solid";
        }
    }
    // The corners as the clicked pixels tell them.
    const std::string low = view()->pointText(view()->toWorld(QPointF(pixelOf(view(), 15, 15))));
    const std::string high = view()->pointText(view()->toWorld(QPointF(pixelOf(view(), 40, 30))));
    // The transcript gives the corners in the order pressed then released. So a window, dragged
    // from the low corner, lists low before high, and a crossing lists them the other way round.
    EXPECT_NE(zhost::transcript().find("Select objects: window " + low + " " + high + "\n"),
              std::string::npos)
        << zhost::transcript();
    EXPECT_NE(zhost::transcript().find("Select objects: crossing " + high + " " + low + "\n"),
              std::string::npos);
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractiveView, ClickPicksTheEntityUnderTheCursor)
{
    const AcDbObjectId target = append(line(20, 20, 30, 20));
    append(line(20, 22, 30, 22)); // two units away: 16 pixels, outside the pick box
    then([this](const zhost::InputRequest&) {
        // A tenth of a unit above the target line, under one pixel at 8 pixels a unit.
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), 25, 20.1));
    });
    // Return ends the selection once the pick has been added.
    then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
    session->runLine(QStringLiteral("hvselect"));
    ASSERT_EQ(seen().status, RTNORM);
    EXPECT_EQ(seen().selected, std::vector<AcDbObjectId>{target});
    const std::string at = view()->pointText(view()->toWorld(QPointF(pixelOf(view(), 25, 20.1))));
    EXPECT_NE(zhost::transcript().find("Select objects: " + at + "\n"), std::string::npos)
        << zhost::transcript();

    // A typed point picks what a click there would: within the pick box's few pixels (2 and 6
    // pixels off the line at 8 pixels a unit); beside everything it starts a window, as a
    // click there does (Enter drops it).
    for (const auto& [typed, picked] : std::vector<std::pair<QString, bool>>{
             {QStringLiteral("25,20.25"), true}, {QStringLiteral("25,20.75"), false}}) {
        // Both are cleared so that requests[1] is this run's second prompt.
        seen() = Seen();
        requests.clear();
        then([this, typed = typed](const zhost::InputRequest&) {
            QTest::keyClicks(input(), typed);
            QTest::keyClick(input(), Qt::Key_Return);
        });
        then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
        // A missed point opens a corner prompt, which the extra Return drops before the final
        // Return ends the selection.
        if (!picked)
            then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
        // The pick box is set before each run, so both typed points are judged under the same
        // setting.
        zhost::setPickBox(1.0); // as a script leaves it
        session->runLine(QStringLiteral("hvselect"));
        EXPECT_EQ(seen().selected.size(), picked ? 1u : 0u) << typed.toStdString();
        // The second prompt shows what the typed point did: another selection prompt after a pick,
        // a corner prompt after a window started.
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[1].kind,
                  picked ? zhost::PromptKind::Selection : zhost::PromptKind::Corner)
            << typed.toStdString();
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractiveView, JigFollowsTheCursorAndAClickPlacesIt)
{
    append(new AcDbCircle(AcGePoint3d(60, 50, 0), AcGeVector3d::kZAxis, 8.0));
    append(line(0, 0, 100, 0, 1));
    const QPoint p1 = pixelOf(view(), 10, 10), p2 = pixelOf(view(), 30, 20),
                 p3 = pixelOf(view(), 45, 35);
    std::vector<QPointF> dragged; // the dragged reference's position at each prompt
    bool drawnAtCursor = false;
    // Stores the block reference's position each time a drag prompt comes, so the samples can be
    // compared with the cursor points afterwards.
    const auto record = [&dragged](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Drag);
        const auto* reference = AcDbBlockReference::cast(request.dragEntity);
        ASSERT_NE(reference, nullptr);
        dragged.push_back(QPointF(reference->position().x, reference->position().y));
    };
    // The first record is taken before any move, so dragged[0] is the start position and is not
    // checked.
    then([&](const zhost::InputRequest& r) {
        record(r);
        hover(p1);
    });
    then([&](const zhost::InputRequest& r) {
        record(r);
        // The reference is drawn where the cursor is: its bottom edge runs 2 units right of it.
        const QImage shot = sharpShot(view());
        // Sampled one unit right of the position taken after the hover to p1, midway along the
        // reference's bottom edge, which must be black there.
        drawnAtCursor =
            colorNear(shot, view()->toView(QPointF(dragged.back().x() + 1.0, dragged.back().y())),
                      QColor(0, 0, 0), 1);
        hover(p2);
        // The whole window while the block is dragged, for a person to look at.
        const QString dir = QStringLiteral(ZENTA_BINARY_DIR) + QStringLiteral("/test-output");
        QDir().mkpath(dir);
        window->grab().save(dir + QStringLiteral("/hostview-interactive.png"));
    });
    then([&](const zhost::InputRequest& r) {
        record(r);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, p3);
    });
    session->runLine(QStringLiteral("HVJIG"));
    EXPECT_EQ(unplannedPrompts, 0);
    // Three drag prompts were answered: two hovers and the placing click.
    ASSERT_EQ(dragged.size(), 3u);
    const QPointF w1 = view()->toWorld(QPointF(p1)), w2 = view()->toWorld(QPointF(p2)),
                  w3 = view()->toWorld(QPointF(p3));
    EXPECT_NEAR(dragged[1].x(), w1.x(), 0.1);
    EXPECT_NEAR(dragged[1].y(), w1.y(), 0.1);
    EXPECT_NEAR(dragged[2].x(), w2.x(), 0.1);
    EXPECT_NEAR(dragged[2].y(), w2.y(), 0.1);
    EXPECT_TRUE(drawnAtCursor);
    // kNormal means the drag ended with a placement, so seen().placed must open as a block
    // reference.
    ASSERT_EQ(seen().dragStatus, AcEdJig::kNormal);
    AcDbBlockReference* placed = nullptr;
    ASSERT_EQ(acdbOpenObject(placed, seen().placed, AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(placed->position().x, w3.x(), 0.1);
    EXPECT_NEAR(placed->position().y, w3.y(), 0.1);
    placed->close();
    // Cursor moves are samples, not answers written on the command line.
    EXPECT_EQ(zhost::transcript().find("move"), std::string::npos) << zhost::transcript();
}

TEST_F(InteractiveView, EscapeCancelsTheJig)
{
    then([this](const zhost::InputRequest&) { hover(pixelOf(view(), 10, 10)); });
    then([this](const zhost::InputRequest&) { QTest::keyClick(view(), Qt::Key_Escape); });
    session->runLine(QStringLiteral("HVJIG"));
    EXPECT_EQ(seen().dragStatus, AcEdJig::kCancel);
    EXPECT_TRUE(seen().placed.isNull());
}

TEST_F(InteractiveView, TestPluginDrawsWithClicks)
{
    // The test plug-in loaded the way the host program loads it.
    void* handle = dlopen(ZENTA_TESTPLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with dlerror's text
    // rather than later in the command.
    ASSERT_NE(handle, nullptr) << dlerror();
    using EntryPoint = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);
    const auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, "acrxEntryPoint"));
    ASSERT_NE(entry, nullptr);
    // The init message is sent before the plug-in's command is run, and the unload message at the
    // end.
    entry(AcRx::kInitAppMsg, handle);

    const QPoint first = pixelOf(view(), 10, 10), second = pixelOf(view(), 30, 20);
    bool rectangleShown = false;
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Point);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, first);
    });
    then([&](const zhost::InputRequest& request) {
        // The second point is a corner: a rectangle from the first follows the cursor.
        EXPECT_EQ(request.kind, zhost::PromptKind::Corner);
        EXPECT_TRUE(request.hasBasePoint);
        const QPointF base = view()->toWorld(QPointF(first));
        EXPECT_NEAR(request.basePoint.x, base.x(), 0.1);
        EXPECT_NEAR(request.basePoint.y, base.y(), 0.1);
        QTest::mouseMove(view(), second);
        const QImage shot = sharpShot(view());
        int dark = 0;
        // The row of the second click is scanned, three pixels in from each end. The rectangle
        // counts as shown if over a quarter of the pixels are dark: for 20 units at 8 pixels a
        // unit, more than 40 of about 154.
        for (int x = first.x() + 3; x < second.x() - 3; ++x)
            dark += shot.pixelColor(x, second.y()).lightness() < 128 ? 1 : 0;
        rectangleShown = dark > (second.x() - first.x()) / 4;
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, second);
    });
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Selection);
        // The block the command just drew is on the screen: pick its bottom edge.
        const QImage shot = sharpShot(view());
        // One unit right of the second corner in world terms, mapped back to a pixel. It must be
        // dark before it is clicked as the pick.
        const QPointF edge = view()->toView(view()->toWorld(QPointF(second)) + QPointF(1.0, 0.0));
        EXPECT_TRUE(colorNear(shot, edge, QColor(0, 0, 0), 1));
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, edge.toPoint());
    });
    session->runLine(QStringLiteral("drawtest"));
    EXPECT_EQ(unplannedPrompts, 0);
    EXPECT_TRUE(rectangleShown);
    // The plug-in reports its pick in printed output, which the check searches for its message.
    EXPECT_NE(zhost::printed().find("Selected 1 block reference(s) of TESTBLOCK."),
              std::string::npos)
        << zhost::transcript();

    // Unloaded in the reverse order of loading: the unload message first, then dlclose.
    entry(AcRx::kUnloadAppMsg, handle);
    dlclose(handle);
}

TEST_F(InteractiveView, DragAtAPointPromptGivesTheFirstCornerAtThePressAndTheSecondAtTheRelease)
{
    // Three ways to give two corners, each expected to end with exactly two prompts and the same
    // pair of world points.
    const QPoint a = pixelOf(view(), 10, 10), b = pixelOf(view(), 30, 25);
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    // Press answers the point prompt. Only a release after a real drag answers the corner prompt.
    // Otherwise a click must still give the second corner.
    const Case cases[] = {
        {"press, drag, release",
         {[&](const zhost::InputRequest& request) {
              EXPECT_EQ(request.kind, zhost::PromptKind::Point);
              QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, a);
          },
          [&](const zhost::InputRequest& request) {
              EXPECT_EQ(request.kind, zhost::PromptKind::Corner);
              QTest::mouseMove(view(), (a + b) / 2);
              QTest::mouseMove(view(), b);
              QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, b);
          }}},
        {"click, then click",
         {[&](const zhost::InputRequest&) {
              QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, a);
          },
          [&](const zhost::InputRequest& request) {
              EXPECT_EQ(request.kind, zhost::PromptKind::Corner);
              QTest::mouseMove(view(), b);
              QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, b);
          }}},
        {"press and release with a tremble, then click",
         {[&](const zhost::InputRequest&) {
              QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, a);
          },
          [&](const zhost::InputRequest&) {
              // Less than a drag: the corner still waits for its click.
              QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, a + QPoint(1, 1));
              QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, b);
          }}},
    };
    // Taken once before the cases, since clicks and drags at these prompts do not pan or zoom the
    // view.
    const QPointF wa = view()->toWorld(QPointF(a)), wb = view()->toWorld(QPointF(b));
    for (const Case& c : cases) {
        seen() = Seen();
        requests.clear();
        for (const Step& step : c.steps)
            then(step);
        session->runLine(QStringLiteral("HVCORNER"));
        ASSERT_EQ(seen().status, RTNORM) << c.what;
        EXPECT_NEAR(seen().point.x, wa.x(), 0.1) << c.what;
        EXPECT_NEAR(seen().point.y, wa.y(), 0.1) << c.what;
        EXPECT_NEAR(seen().corner.x, wb.x(), 0.1) << c.what;
        EXPECT_NEAR(seen().corner.y, wb.y(), 0.1) << c.what;
        // Exactly two prompts means no release, tremble or click answered a prompt that had not
        // yet come.
        EXPECT_EQ(requests.size(), 2u) << c.what;
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractiveView, ReleaseAfterAPointDoesNotAnswerTheNextPrompt)
{
    // The press gives the point and the command ends; the release, over an entity at the
    // next command's selection prompt, picks nothing.
    append(line(20, 20, 30, 20));
    const QPoint at = pixelOf(view(), 25, 20);
    then([&](const zhost::InputRequest&) {
        QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, at);
    });
    // Only the press is queued, and it answers the point prompt; the command ends with the button
    // still held.
    session->runLine(QStringLiteral("HVPOINT"));
    ASSERT_EQ(seen().status, RTNORM);
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Selection);
        // This release falls on a line at a selection prompt yet must pick nothing. Return then
        // ends the empty selection.
        QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClick(input(), Qt::Key_Return);
    });
    session->runLine(QStringLiteral("HVSELECT"));
    EXPECT_TRUE(seen().selected.empty());
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractiveView, PlineFromClicksAndTypedPoints)
{
    const QPoint a = pixelOf(view(), 10, 10), b = pixelOf(view(), 30, 10);
    bool bandShown = false;
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Point);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, a);
    });
    // The band check needs over a quarter of the pixels between the clicks to be dark.
    then([&](const zhost::InputRequest& request) {
        // The next segment follows the cursor from the last point.
        EXPECT_TRUE(request.hasBasePoint);
        hover(b);
        const QImage shot = sharpShot(view());
        int dark = 0;
        for (int x = a.x() + 3; x < b.x() - 3; ++x)
            dark += shot.pixelColor(x, a.y()).lightness() < 128 ? 1 : 0;
        bandShown = dark > (b.x() - a.x()) / 4;
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, b);
    });
    bool givenShown = false;
    // The segment given so far is checked with a stricter half, while the cursor is well away from
    // that row.
    then([&](const zhost::InputRequest&) {
        // The segment given so far stays on the screen while the next one follows the cursor.
        hover(pixelOf(view(), 30, 60));
        const QImage shot = sharpShot(view());
        int dark = 0;
        for (int x = a.x() + 3; x < b.x() - 3; ++x)
            dark += shot.pixelColor(x, a.y()).lightness() < 128 ? 1 : 0;
        givenShown = dark > (b.x() - a.x()) / 2;
        QTest::keyClicks(input(), QStringLiteral("30,40"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    // Return at the next point prompt ends the polyline with three points.
    then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
    session->runLine(QStringLiteral("pline"));
    EXPECT_EQ(unplannedPrompts, 0);
    EXPECT_TRUE(bandShown);
    EXPECT_TRUE(givenShown);
    const std::vector<zentatest::PolylineLook> drawn = zentatest::polylines(workingDb());
    ASSERT_EQ(drawn.size(), 1u);
    const std::string first = view()->pointText(view()->toWorld(QPointF(a)));
    const std::string second = view()->pointText(view()->toWorld(QPointF(b)));
    // Clicked vertices are compared through the view's text for their world points, and the typed
    // one exactly as typed.
    EXPECT_EQ(drawn[0].points(), (std::vector<std::string>{first, second, "30,40"}));
    // The title gains a trailing asterisk once the polyline has been added to the drawing.
    EXPECT_TRUE(window->windowTitle().endsWith(QLatin1Char('*')));
}

TEST_F(InteractiveView, RightClickInAnIdleDrawingIsEnterAndRepeatsTheLastCommand)
{
    // One run, then the right click; a count of 2 means the click started the command a second
    // time.
    session->runLine(QStringLiteral("hvcount"));
    QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, pixelOf(view(), 30, 30));
    EXPECT_EQ(seen().count, 2);
}

// With a prompt given, its leading newline and trailing space are dropped from the label. An empty
// prompt shows a fixed instruction instead. Escape then cancels the drag in both cases.
TEST_F(InteractiveView, DragShowsTheJigsPromptOrSaysWhatToDo)
{
    struct Case
    {
        const wchar_t* jigPrompt;
        const char* shown;
    };
    const Case cases[] = {
        {L"\nInsertion point: ", "Insertion point:"},
        {L"", "Specify insertion point or Escape to cancel"},
    };
    for (const Case& c : cases) {
        seen() = Seen();
        seen().jigPrompt = c.jigPrompt;
        QString shown;
        then([&](const zhost::InputRequest&) {
            shown = window->promptLabel()->text();
            QTest::keyClick(view(), Qt::Key_Escape);
        });
        session->runLine(QStringLiteral("HVJIG"));
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_EQ(seen().dragStatus, AcEdJig::kCancel);
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

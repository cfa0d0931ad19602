// Selections in the drawing view: what is picked is shown dashed until the selection ends, a
// click beside everything starts a window, a selection that finds nothing asks again, and the
// plug-in's prompts for one object of its own stay as they were.
#include "interactive_support.h"

namespace {

// One selection operation, as the plug-in's "Select objects:" (single selection) asks it.
void selectOnceCommand()
{
    selectAs(L"_:S");
}

const QColor kWhite(255, 255, 255);

} // namespace

class InteractiveSelecting : public InteractiveView
{
protected:
    void SetUp() override
    {
        InteractiveView::SetUp();
        auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
        ASSERT_NE(stack, nullptr);
        stack->addCommand(kGroup, L"HVSELECTONCE", L"HVSELECTONCE", ACRX_CMD_MODAL,
                          &selectOnceCommand);
    }

    // Columns of background across a horizontal line of the picture shown (or of a shot of the
    // view), its ends left out: the gaps of a line drawn dashed.
    int gapsAlong(double x0, double x1, double y, const QImage* shot = nullptr) const
    {
        const QImage& shown = shot ? *shot : view()->picture();
        const int row = pixelOf(view(), x0, y).y();
        int gaps = 0;
        for (int x = pixelOf(view(), x0, y).x() + 3; x <= pixelOf(view(), x1, y).x() - 3; ++x)
            gaps += countPixels(shown, QRectF(x, row - 1, 1, 3),
                                [](const QColor& c) { return c != kWhite; })
                            == 0
                        ? 1
                        : 0;
        return gaps;
    }

    void click(double x, double y)
    {
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), x, y));
    }
};

// Each pick shows dashed at the prompts that follow, with no render of the drawing for it (the
// picture stays a fresh render with the selection, checked at every prompt); once the selection
// ends the drawing shows as it is.
TEST_F(InteractiveSelecting, PicksAreHighlightedUntilTheSelectionEnds)
{
    const AcDbObjectId a = append(line(20, 20, 40, 20));
    const AcDbObjectId b = append(line(20, 30, 40, 30));
    view()->grab();
    const long renders = view()->renders();
    struct Shown
    {
        std::vector<AcDbObjectId> selected;
        int gapsA, gapsB;
    };
    std::vector<Shown> shown;
    const auto record = [&](const zhost::InputRequest& request) {
        view()->grab();
        shown.push_back({request.selected, gapsAlong(20, 40, 20), gapsAlong(20, 40, 30)});
    };
    then([&](const zhost::InputRequest& r) {
        record(r);
        click(30, 20);
    });
    then([&](const zhost::InputRequest& r) {
        record(r);
        click(30, 30);
    });
    then([&](const zhost::InputRequest& r) {
        record(r);
        click(30, 20); // picked again: still one of the set
    });
    long rendersForPicks = -1;
    then([&](const zhost::InputRequest& r) {
        record(r);
        rendersForPicks = view()->renders() - renders;
        // Zoomed meanwhile: the picture is drawn anew a part at a time; the selection shows over
        // the last picture moved meanwhile, and over the new one once it is whole.
        view()->setRenderPartLimit(1);
        QTest::keyClick(view(), Qt::Key_PageUp);
        const QImage meanwhile = view()->grab().toImage();
        EXPECT_TRUE(view()->rendering());
        EXPECT_GT(gapsAlong(20, 40, 20, &meanwhile), 10) << "dashed while the picture is made";
        expectPictureCurrent("zoomed in with the selection shown");
        view()->setRenderPartLimit(0);
        QTest::keyClick(view(), Qt::Key_Return);
    });
    session->runLine(QStringLiteral("HVSELECT"));
    EXPECT_EQ(unplannedPrompts, 0);
    ASSERT_EQ(seen().status, RTNORM);
    EXPECT_EQ(seen().selected, (std::vector<AcDbObjectId>{a, b}));
    ASSERT_EQ(shown.size(), 4u);
    const std::vector<AcDbObjectId> none, justA = {a}, both = {a, b};
    EXPECT_EQ(shown[0].selected, none);
    EXPECT_EQ(shown[1].selected, justA);
    EXPECT_EQ(shown[2].selected, both);
    EXPECT_EQ(shown[3].selected, both);
    EXPECT_EQ(shown[0].gapsA + shown[0].gapsB, 0) << "nothing selected, nothing dashed";
    EXPECT_GT(shown[1].gapsA, 10) << "the pick is dashed";
    EXPECT_EQ(shown[1].gapsB, 0);
    EXPECT_GT(shown[2].gapsB, 10);
    EXPECT_GT(shown[3].gapsA, 10);
    expectPictureCurrent("after the selection ended");
    EXPECT_TRUE(view()->renderStyle().highlighted.empty());
    QTest::keyClick(view(), Qt::Key_PageDown);
    view()->grab();
    EXPECT_EQ(gapsAlong(20, 40, 20) + gapsAlong(20, 40, 30), 0) << "solid again";
    EXPECT_EQ(rendersForPicks, 0) << "picks and their highlight cost no render";
}

// A click beside everything starts a window at "Select objects:": the next click is its other
// corner, left to right a window (solid) and right to left a crossing (dashed), as the rectangle
// following the pointer shows before it.
TEST_F(InteractiveSelecting, ClickBesideEverythingStartsAWindowOrACrossing)
{
    const AcDbObjectId inside = append(line(20, 20, 30, 20));
    const AcDbObjectId crossing = append(line(25, 25, 60, 25));
    append(new AcDbCircle(AcGePoint3d(80, 60, 0), AcGeVector3d::kZAxis, 2.0));
    struct Case
    {
        const char* what;
        QPointF first, second;
        std::vector<AcDbObjectId> expected;
        QColor pen;
    };
    const Case cases[] = {
        {"window", QPointF(15, 15), QPointF(40, 30), {inside}, QColor(30, 90, 220)},
        {"crossing", QPointF(40, 30), QPointF(15, 15), {inside, crossing}, QColor(30, 160, 60)},
    };
    for (const Case& c : cases) {
        seen() = Seen();
        zhost::clearTranscript();
        zhost::InputRequest corner;
        double inPen = 0.0;
        std::vector<AcDbObjectId> highlighted;
        then([&](const zhost::InputRequest&) { click(c.first.x(), c.first.y()); });
        then([&](const zhost::InputRequest& request) {
            corner = request;
            hover(pixelOf(view(), c.second.x(), c.second.y()));
            // The rectangle's top edge (world y 30) in the band's colour.
            const QImage shot = view()->grab().toImage();
            const QPoint from = pixelOf(view(), c.first.x(), c.first.y());
            const QPoint to = pixelOf(view(), c.second.x(), c.second.y());
            const int top = std::min(from.y(), to.y());
            const int left = std::min(from.x(), to.x()) + 6, right = std::max(from.x(), to.x()) - 6;
            int n = 0;
            for (int x = left; x <= right; ++x)
                n += sameColor(shot.pixelColor(x, top), c.pen, 20) ? 1 : 0;
            inPen = static_cast<double>(n) / (right - left + 1);
            click(c.second.x(), c.second.y());
        });
        then([&](const zhost::InputRequest& request) {
            highlighted = request.selected;
            QTest::keyClick(view(), Qt::Key_Return);
        });
        session->runLine(QStringLiteral("HVSELECT"));
        EXPECT_EQ(unplannedPrompts, 0) << c.what;
        EXPECT_EQ(corner.kind, zhost::PromptKind::Corner) << c.what;
        EXPECT_TRUE(corner.selectionWindow) << c.what;
        EXPECT_NEAR(corner.basePoint.x, c.first.x(), 0.2) << c.what;
        EXPECT_NEAR(corner.basePoint.y, c.first.y(), 0.2) << c.what;
        ASSERT_EQ(seen().status, RTNORM) << c.what;
        std::vector<AcDbObjectId> got = seen().selected, want = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
        std::sort(highlighted.begin(), highlighted.end());
        EXPECT_EQ(highlighted, want) << c.what << ": shown highlighted";
        if (c.pen == QColor(30, 90, 220)) {
            EXPECT_GT(inPen, 0.97) << c.what << ": a window's rectangle is solid";
        } else {
            EXPECT_GT(inPen, 0.3) << c.what;
            EXPECT_LT(inPen, 0.9) << c.what << ": a crossing's rectangle is dashed";
        }
        const std::string first =
            view()->pointText(view()->toWorld(QPointF(pixelOf(view(), c.first.x(), c.first.y()))));
        const std::string second = view()->pointText(
            view()->toWorld(QPointF(pixelOf(view(), c.second.x(), c.second.y()))));
        EXPECT_NE(zhost::transcript().find("Select objects: " + first
                                           + "\nSpecify opposite corner: " + second + "\n"),
                  std::string::npos)
            << zhost::transcript();
    }
}

// A selection that finds nothing says "0 found" and asks again, also where one operation ends
// the selection (it ends with the first one that finds something), whether the window is
// clicked or typed; Enter ends it.
TEST_F(InteractiveSelecting, SelectionThatFindsNothingAsksAgainUntilEnter)
{
    const AcDbObjectId target = append(line(20, 20, 40, 20));
    const auto prompts = [this] {
        std::vector<std::wstring> asked;
        for (const zhost::InputRequest& r : requests)
            asked.push_back(r.prompt);
        return asked;
    };
    const std::vector<std::wstring> emptyWindowThenAgain = {
        L"Select objects: ", L"Specify opposite corner: ", L"Select objects: "};

    // One operation: an empty window, then a pick that ends the selection.
    then([this](const zhost::InputRequest&) { click(60, 60); });
    then([this](const zhost::InputRequest&) { click(70, 70); });
    then([this](const zhost::InputRequest&) { click(30, 20); });
    session->runLine(QStringLiteral("HVSELECTONCE"));
    EXPECT_EQ(seen().status, RTNORM);
    EXPECT_EQ(seen().selected, std::vector<AcDbObjectId>{target});
    EXPECT_EQ(prompts(), emptyWindowThenAgain);
    EXPECT_NE(zhost::transcript().find("\n0 found\nSelect objects: "), std::string::npos)
        << zhost::transcript();

    // Typed: a point beside everything is a click there; Enter ends with nothing selected.
    for (const char* command : {"HVSELECTONCE", "HVSELECT"}) {
        seen() = Seen();
        requests.clear();
        zhost::clearTranscript();
        then([this](const zhost::InputRequest&) {
            QTest::keyClicks(input(), QStringLiteral("60,60"));
            QTest::keyClick(input(), Qt::Key_Return);
        });
        then([this](const zhost::InputRequest&) {
            QTest::keyClicks(input(), QStringLiteral("70,70"));
            QTest::keyClick(input(), Qt::Key_Return);
        });
        then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
        session->runLine(QString::fromLatin1(command));
        EXPECT_EQ(seen().status, RTERROR) << command << ": nothing selected";
        EXPECT_EQ(prompts(), emptyWindowThenAgain) << command;
        EXPECT_EQ(zhost::transcript(), std::string("Command: ") + command
                                           + "\nSelect objects: 60,60\nSpecify opposite corner: "
                                             "70,70\n0 found\nSelect objects: \n")
            << command;
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

// The plug-in's prompts for one object of its own ("Select a block reference", "Select the
// reference polyline") take picks only: a click beside everything starts no window, and the
// plug-in says what happened.
TEST_F(InteractivePlugin, SingleObjectPromptsKeepThePluginsOwnHandling)
{
    struct Case
    {
        const char* command;
        const wchar_t* prompt;
    };
    for (const Case& c : {Case{"DrawFree", L"Select a block reference"},
                          Case{"ABOC", L"Select the reference polyline"}}) {
        requests.clear();
        zhost::clearTranscript();
        then([this](const zhost::InputRequest& request) {
            EXPECT_EQ(request.kind, zhost::PromptKind::Selection);
            QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), 80, 60));
        });
        session->runLine(QString::fromLatin1(c.command));
        EXPECT_EQ(unplannedPrompts, 0) << c.command << ": no corner asked";
        ASSERT_EQ(requests.size(), 1u) << c.command;
        EXPECT_NE(requests[0].prompt.find(c.prompt), std::wstring::npos) << c.command;
        EXPECT_NE(zhost::printed().find("Nothing selected."), std::string::npos)
            << c.command << zhost::printed();
        EXPECT_EQ(zhost::transcript().find("0 found"), std::string::npos) << c.command;
    }
}

// Marker shapes from their vertex tables, the marker text and its measurement, the marker data
// on outline and text, and the corner step of the "Rounded" marker.
#include "Classes/AutoCAD/Feathers.h"
#include "Classes/HostObjects/HostGuards.h"
#include "GUI/AppSettings.h"
#include "cables_support.h"

using namespace cables;

namespace {

// Only the system name and the port are set; every other member keeps its default.
ConnectorInfo info(const wchar_t* sysname, const wchar_t* port)
{
    ConnectorInfo result;
    result.sysname = AcString(sysname);
    result.port = AcString(port);
    return result;
}

class MarkerShapes : public ZentaTest
{
protected:
    // The leg width 25 and height 6.4 fix the numbers in the tables below: Q lies 25 from P, and
    // the outline rows sit 3.2 (half of 6.4) above and below the leg. The builders write to the
    // database, so the document stays locked for write until TearDown unlocks it.
    void SetUp() override
    {
        ZentaTest::SetUp();
        AppSettings settings;
        settings.setFeatherLegWidth(25);
        settings.setFeatherHeight(6.4);
        settings.setTwoLinesInText(false);
        ASSERT_EQ(acDocManager->lockDocument(document(), AcAp::kWrite), Acad::eOk);
    }
    void TearDown() override
    {
        acDocManager->unlockDocument(document());
        ZentaTest::TearDown();
    }

    // Records a failure unless exactly one polyline exists, and returns an empty PolylineLook when
    // there is none.
    zentatest::PolylineLook onlyOutline()
    {
        const auto lines = zentatest::polylines(database());
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? zentatest::PolylineLook() : lines[0];
    }
};

using Builder = int (*)(const AcString&, QString, const AcGePoint3d&,
                        CreateFeather::ConnectorCircleSide, bool, ConnectorInfo, ConnectorInfo);

TEST_F(MarkerShapes, ArrowVerticesOnBothEdges)
{
    // Both calls use the same P, (100, 50). The left-edge marker has its flag set and the
    // right-edge one has it clear, and both heads point away from P.
    AddArrow(AcString(L"1"), "Arrow", AcGePoint3d(100, 50, 0), CreateFeather::Left, true,
             ConnectorInfo(), ConnectorInfo());
    AddArrow(AcString(L"1"), "Arrow", AcGePoint3d(100, 50, 0), CreateFeather::Right, false,
             ConnectorInfo(), ConnectorInfo());
    const auto lines = zentatest::polylines(database());
    ASSERT_EQ(lines.size(), 2u);
    // Eight points per arrow: P, Q at 75, then the head. With the Q x taken as 75, the back is at
    // Q + 1.6 and the tip at Q − 1.5, on rows at y ± 3.2. The right-hand arrow mirrors these
    // around Q at 125.
    EXPECT_EQ(lines[0].points(),
              (std::vector<std::string>{"100,50", "75,50", "76.6,46.8", "75.1,46.8", "73.5,50",
                                        "75.1,53.2", "76.6,53.2", "75,50"}));
    EXPECT_EQ(lines[1].points(),
              (std::vector<std::string>{"100,50", "125,50", "123.4,46.8", "124.9,46.8", "126.5,50",
                                        "124.9,53.2", "123.4,53.2", "125,50"}));
    for (const auto& line : lines) {
        EXPECT_FALSE(line.closed);
        for (const auto& v : line.vertices)
            EXPECT_EQ(v.bulge, 0.0);
        EXPECT_EQ(markerOf(line.id), "1");
    }
    // The arrow draws no text.
    EXPECT_TRUE(zentatest::mtexts(database()).empty());
}

TEST_F(MarkerShapes, TextBearingOutlinesFollowTheirTables)
{
    const ConnectorInfo far = info(L"DEC1", L"IN1");
    // b is the width that GetStringLength measures for "DEC1 IN1" on one line. n = 1.6 is the
    // notch or point depth, and h = 3.2 is half the 6.4 height.
    const double b = GetStringLength(far.sysname, far.port, false);
    const double n = 1.6, h = 3.2;
    struct Case
    {
        const char* name;
        Builder builder;
        CreateFeather::ConnectorCircleSide side;
        bool flag;
        std::vector<std::pair<double, double>> body; // vertices 1..7
    };
    // qr and ql are Q's x on a right and a left edge, 100 + 25 and 100 − 25.
    const double qr = 125, ql = 75, y = 50;
    // Each body lists the seven vertices after P. For example, FeatherRightFlagSet starts at
    // (123.4, 50), notched 1.6 behind Q, and reaches qr + b on its outer corners.
    const std::vector<Case> cases = {
        {"FeatherRightFlagSet",
         AddFeather,
         CreateFeather::Right,
         true,
         {{qr - n, y},
          {qr, y - h},
          {qr + b, y - h},
          {qr + b - n, y},
          {qr + b, y + h},
          {qr, y + h},
          {qr - n, y}}},
        {"FeatherLeftFlagClear",
         AddFeather,
         CreateFeather::Left,
         false,
         {{ql + n, y},
          {ql, y - h},
          {ql - b, y - h},
          {ql - b + n, y},
          {ql - b, y + h},
          {ql, y + h},
          {ql + n, y}}},
        {"HexagonRightFlagSet",
         AddHexagon,
         CreateFeather::Right,
         true,
         {{qr, y},
          {qr + n, y - h},
          {qr + b, y - h},
          {qr + b + n, y},
          {qr + b, y + h},
          {qr + n, y + h},
          {qr, y}}},
        {"HexagonRightFlagClear",
         AddHexagon,
         CreateFeather::Right,
         false,
         {{qr, y},
          {qr + n, y - h},
          {qr + b - n, y - h},
          {qr + b, y},
          {qr + b - n, y + h},
          {qr + n, y + h},
          {qr, y}}},
        {"HexagonLeft",
         AddHexagon,
         CreateFeather::Left,
         true,
         {{ql, y},
          {ql - n, y - h},
          {ql - b + n, y - h},
          {ql - b, y},
          {ql - b + n, y + h},
          {ql - n, y + h},
          {ql, y}}},
        {"RectangleLeft",
         AddRectangle,
         CreateFeather::Left,
         false,
         {{ql, y},
          {ql, y - h},
          {ql - b, y - h},
          {ql - b, y},
          {ql - b, y + h},
          {ql, y + h},
          {ql, y}}},
        {"RectangleRight",
         AddRectangle,
         CreateFeather::Right,
         true,
         {{qr, y},
          {qr, y - h},
          {qr + b, y - h},
          {qr + b, y},
          {qr + b, y + h},
          {qr, y + h},
          {qr, y}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text shows the first record when side and flag agree, so the far end is passed
        // where it is shown.
        const bool agree = (c.side == CreateFeather::Left) == c.flag;
        c.builder(AcString(L"7"), c.name, AcGePoint3d(100, 50, 0), c.side, c.flag,
                  agree ? far : ConnectorInfo(), agree ? ConnectorInfo() : far);
        const auto lines = zentatest::polylines(database());
        ASSERT_EQ(lines.size(), 1u);
        std::vector<std::string> expected = {"100,50"};
        for (const auto& [x, vy] : c.body)
            expected.push_back(zentatest::pointText(x, vy));
        EXPECT_EQ(lines[0].points(), expected);
        const auto texts = zentatest::mtexts(database());
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].contents, "DEC1 IN1");
        EXPECT_DOUBLE_EQ(texts[0].height, 2.0);
        EXPECT_EQ(markerOf(texts[0].id), "7");
        EXPECT_EQ(markerOf(lines[0].id), "7");
        // On a right edge the text starts at Q, 125, plus a 3 margin, giving x = 128. On a left
        // edge it starts at ql − b + n plus 3. Either way it sits at y = 51, 1 above the leg.
        const double anchorX = c.side == CreateFeather::Right ? qr : ql - b + n;
        EXPECT_DOUBLE_EQ(texts[0].location.x, anchorX + 3);
        EXPECT_DOUBLE_EQ(texts[0].location.y, 51);
        // Erasing both objects leaves the next case with exactly one polyline and one text to
        // check. Opening for write needs the document lock taken in SetUp.
        for (const AcDbObjectId& id : {lines[0].id, texts[0].id}) {
            AcDbObject* object = nullptr;
            ASSERT_EQ(acdbOpenObject(object, id, AcDb::kForWrite), Acad::eOk);
            object->erase();
            object->close();
        }
    }
}

TEST_F(MarkerShapes, TwoLineTextsAreCentredOnTheLeg)
{
    // With two lines the system name and the port are split by the MText paragraph break "\P".
    AppSettings().setTwoLinesInText(true);
    const ConnectorInfo far = info(L"MATRIX", L"IN12");
    AddRectangle(AcString(L"9"), "Rectangle", AcGePoint3d(100, 50, 0), CreateFeather::Right, false,
                 far, ConnectorInfo());
    const auto texts = zentatest::mtexts(database());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].contents, "MATRIX\\PIN12");
    // The probe's actualHeight at text height 2.0 puts the text's y at 50 plus half its height,
    // which centres it on the leg at y = 50.
    AcDbMText probe;
    probe.setContents(L"MATRIX\\PIN12");
    probe.setTextHeight(2.0);
    EXPECT_DOUBLE_EQ(texts[0].location.y, 50 + probe.actualHeight() / 2);
    // The body follows the longer line.
    const double b = GetStringLength(far.sysname, far.port, true);
    EXPECT_DOUBLE_EQ(onlyOutline().vertices[3].x, 125 + b);
    EXPECT_LT(b, GetStringLength(far.sysname, far.port, false));
}

TEST_F(MarkerShapes, EmptyFarEndGivesABlankText)
{
    // With both records empty, the text holds a single space, not an empty string.
    AddFeather(AcString(L"3"), "Feather", AcGePoint3d(0, 0, 0), CreateFeather::Right, false,
               ConnectorInfo(), ConnectorInfo());
    const auto texts = zentatest::mtexts(database());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].contents, " ");
    // The expected width is a single space measured at height 2.5, plus 3, which is the value
    // GetStringLength gives for empty names.
    EXPECT_DOUBLE_EQ(GetStringLength(AcString(), AcString(), false), [] {
        AcDbMText t;
        t.setContents(L" ");
        t.setTextHeight(2.5);
        return t.actualWidth();
    }() + 3);
}

TEST_F(MarkerShapes, LegAndHeightComeFromTheSettings)
{
    // A leg of 40 and a height of 10 move Q to (40, 0) and the rows to y ± 5. The notch stays at
    // 1.6 (38.4) and the tip at 1.5 (41.5), so those two depths do not scale with the settings.
    AppSettings settings;
    settings.setFeatherLegWidth(40);
    settings.setFeatherHeight(10);
    AddArrow(AcString(L"1"), "Arrow", AcGePoint3d(0, 0, 0), CreateFeather::Right, true,
             ConnectorInfo(), ConnectorInfo());
    EXPECT_EQ(onlyOutline().points(),
              (std::vector<std::string>{"0,0", "38.4,0", "40,-5", "41.5,-5", "39.9,0", "41.5,5",
                                        "40,5", "38.4,0"}));
}

TEST_F(MarkerShapes, RoundedMarkerPostsTheSelectAllStep)
{
    // The counts are taken before the call, so the checks below see only what AddRounded adds: one
    // posted prompt and one command call.
    const int posted = zhost::postCommandPromptCount();
    const std::size_t calls = zhost::commandSCalls().size();
    AddRounded(AcString(L"4"), "Rounded", AcGePoint3d(0, 0, 0), CreateFeather::Right, false,
               ConnectorInfo(), info(L"A", L"B"));
    EXPECT_EQ(zhost::postCommandPromptCount(), posted + 1);
    const auto all = zhost::commandSCalls();
    ASSERT_EQ(all.size(), calls + 1);
    // The trailing empty string ends the selection after "_ALL".
    EXPECT_EQ(all.back(), (std::vector<std::wstring>{L"_SELECT", L"_ALL", L""}));
    // Square corners stay: the outline is the rectangle's.
    for (const auto& v : onlyOutline().vertices)
        EXPECT_EQ(v.bulge, 0.0);
}

TEST_F(MarkerShapes, FilletStepReportsAnObjectItCannotOpen)
{
    // A null object id cannot be opened, so the step only prints its message.
    ExecuteFilletCommand(AcDbObjectId());
    EXPECT_NE(printed().find("\nCannot open entity.\n"), std::string::npos);
}

} // namespace

// The renderer: what model space looks like in an image, the extents and the zoom that fits
// them.
#include "zentatest.h"

#include <QDir>
#include <QPainter>

#include <cmath>
#include <functional>
#include <initializer_list>

#include "hostview_support.h"
#include "renderer.h"
#include "viewdrawings.h"
#include "zhost_dxf.h"

using namespace hostview;

namespace {

// Pure black: how colour 7 on layer 0 shows on a white background.
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kMagenta(255, 0, 255);
// What colour index 30 (the multiline text's colour) renders as, matching the IndexColours case
// for 30.
const QColor kOrange(255, 127, 0);
// The text's true colour, set with setRGB(0, 128, 255) in SetUp.
const QColor kTrue(0, 128, 255);

// 10 pixels a unit, world (0,0) at pixel (20,700).
const QTransform kView(10.0, 0.0, 0.0, -10.0, 20.0, 700.0);
// With kView, this 800 x 800 image shows world x from -2 to 78 and y from -10 to 70. So the lines
// at (-100,-100) and (300,300) fall outside it.
const QSize kImageSize(800, 800);

// Maps a world point to its pixel through kView; for example px(10, 0) is (120, 700) and px(20,
// 30) is (220, 400).
QPointF px(double x, double y)
{
    return kView.map(QPointF(x, y));
}

// World y grows upwards but pixel y downwards, so (x0,y1) gives the top left corner and
// normalized() keeps the size positive. For example pxBox(0, 40, 12, 44) is x 20..140, y 260..300.
QRectF pxBox(double x0, double y0, double x1, double y1)
{
    return QRectF(px(x0, y1), px(x1, y0)).normalized();
}

// What should show at a pixel.
struct Probe
{
    // Printed with a failed expectation, so the failure names the probe.
    const char* what;
    QPointF at;
    QColor color;
};

// db's model space drawn on the style's background through kView.
QImage renderModelSpace(AcDbDatabase* db, const RenderStyle& style = RenderStyle())
{
    // Filled before painting, so every pixel the renderer leaves alone has the style's background,
    // which the blank checks compare against.
    QImage image(kImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(style.background);
    QPainter painter(&image);
    // A fresh renderer for each image, so no state carries between renders.
    DrawingRenderer(db, style).paintModelSpace(painter, kView);
    // Ends the painter before the image is handed back, so all painting is finished on it.
    painter.end();
    return image;
}

// Nothing but white in the 3x3 pixels around each point.
void expectBlankAround(const QImage& image, std::initializer_list<QPointF> points, const char* what)
{
    // A window from at - (1,1), 3 pixels each way, catches a stroke that lands a pixel off the
    // point. This check only suits a white background.
    for (const QPointF& at : points)
        EXPECT_EQ(countPixels(image, QRectF(at - QPointF(1, 1), QSizeF(3, 3)),
                              [](const QColor& c) { return c != QColor(Qt::white); }),
                  0)
            << what << " at " << at.x() << "," << at.y();
}

} // namespace

// Builds one model space with shown, hidden and nested entities that most TEST_F cases render
// through kView.
class Renderer : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // Layer OFF gets the first flag set and FROZEN the second.
        // DrawsEntitiesInTheirColoursAtTheirPlaces expects the lines on both layers to leave no
        // ink.
        ASSERT_TRUE(addLayer(L"RED", 1));
        ASSERT_TRUE(addLayer(L"OFF", 3, true, false));
        ASSERT_TRUE(addLayer(L"FROZEN", 4, false, true));

        // Only the entities whose ids go into shown are expected on screen.
        // ExtentsHoldWhatIsShownAndNoMore builds the host's extents from exactly these.
        shown.push_back(append(line(0, 0, 40, 0))); // layer 0: colour 7
        // Radius 10 about (20,20), so (10,20) and (20,30) lie on the rim and the centre stays
        // blank.
        auto* circle = new AcDbCircle(AcGePoint3d(20, 20, 0), AcGeVector3d::kZAxis, 10.0);
        circle->setLayer(L"RED");
        circleId = append(circle);
        shown.push_back(circleId);
        auto* off = line(0, 47, 40, 47);
        off->setLayer(L"OFF");
        append(off);
        auto* frozen = line(0, 49, 40, 49);
        frozen->setLayer(L"FROZEN");
        append(frozen);
        // A hidden entity far from the rest. Extents that counted it would reach x = -100 and fail
        // the min x > -1 check.
        auto* far = line(-100, -100, -90, -90);
        far->setLayer(L"OFF");
        append(far);
        // Invisible and far off. Counting it in the extents would push their box well past the
        // drawn pixels.
        auto* invisible = line(300, 300, 310, 310);
        invisible->setVisibility(AcDb::kInvisible);
        append(invisible);

        // Height 4 and 5 characters make the metric width 5 x 0.6 x 4 = 12, which
        // TextFillsTheBoxOfTheTextMetric checks.
        auto* text = new AcDbText(AcGePoint3d(0, 40, 0), L"HELLO", AcDbObjectId::kNull, 4.0);
        AcCmColor trueColor;
        trueColor.setRGB(0, 128, 255);
        text->setColor(trueColor);
        shown.push_back(append(text));

        auto* mtext = new AcDbMText;
        mtext->setLocation(AcGePoint3d(0, 60, 0));
        // The \W0.9; format code must take no room, and \P breaks the line, so "AB" and "CDEF" sit
        // on two lines.
        mtext->setContents(L"{\\W0.9;AB}\\PCDEF");
        mtext->setTextHeight(3.0);
        // Index 30 renders as kOrange.
        mtext->setColorIndex(30);
        shown.push_back(append(mtext));

        // A block: a green line, a line by block, a constant attribute and a prompted one.
        const AcDbObjectId dev = addBlock(L"DEV");
        ASSERT_FALSE(dev.isNull());
        // The fifth argument is colour index 3, green. Placed with the reference at (50,0), the
        // line runs from 50 to 60 at y 0, hence the probe at (55,0).
        append(line(0, 0, 10, 0, 3), L"DEV");
        auto* byBlock = line(0, 1, 10, 1);
        // Index 0 is ByBlock, so this line takes the reference's colour 1 (red) and shows at
        // (55,1).
        byBlock->setColorIndex(0);
        append(byBlock, L"DEV");
        // A constant definition is drawn as part of the block itself, in magenta (6).
        auto* constant = new AcDbAttributeDefinition(AcGePoint3d(0, 2, 0), L"CONST", L"KIND", L"");
        constant->setConstant(true);
        constant->setHeight(2.0);
        constant->setColorIndex(6);
        append(constant, L"DEV");
        // A prompted definition: its default text must not show. Only the reference's attribute
        // value "VAL" is drawn, in blue (5).
        auto* prompted =
            new AcDbAttributeDefinition(AcGePoint3d(0, 5, 0), L"DEFAULTTEXT", L"NAME", L"Name");
        prompted->setHeight(2.0);
        prompted->setColorIndex(5);
        append(prompted, L"DEV");
        referenceId = insertWithAttributes(dev, AcGePoint3d(50, 0, 0), L"VAL");
        ASSERT_FALSE(referenceId.isNull());
        AcDbBlockReference* ref = nullptr;
        // Reopened for write only to set red. It is closed again so later renders find no object
        // held open.
        ASSERT_EQ(acdbOpenObject(ref, referenceId, AcDb::kForWrite), Acad::eOk);
        ref->setColorIndex(1);
        ref->close();
        shown.push_back(referenceId);

        // A definition holding a turned reference of DEV.
        const AcDbObjectId outer = addBlock(L"OUTER");
        auto* inner = new AcDbBlockReference(AcGePoint3d(0, 0, 0), dev);
        // A quarter turn maps DEV's green line (0,0)-(10,0) to (0,0)-(0,10). Placed by OUTER at
        // (75,20), it runs from (75,20) to (75,30), hence the green probe at (75,25).
        inner->setRotation(3.14159265358979323846 / 2.0);
        append(inner, L"OUTER");
        shown.push_back(append(new AcDbBlockReference(AcGePoint3d(75, 20, 0), outer)));

        // An arc of width 1 bulging downwards, from (62,10) to (72,10) through (67,5).
        auto* polyline = new AcDbPolyline;
        // Bulge 1 makes a half circle of radius 5 about (67,10). Width 1 gives a band from radius
        // 4.5 to 5.5. So (67,5.35), 4.65 from the centre, is inked, and (67,6.2), 3.8 from it, is
        // not.
        polyline->addVertexAt(0, AcGePoint2d(62, 10), 1.0, 1.0, 1.0);
        polyline->addVertexAt(1, AcGePoint2d(72, 10));
        polyline->setColorIndex(6);
        shown.push_back(append(polyline));
    }

    QImage render(const RenderStyle& style = RenderStyle())
    {
        // Renders the fixture's database on the given style.
        return renderModelSpace(database(), style);
    }

    // Ids of the entities expected to be drawn, in the order they were appended.
    std::vector<AcDbObjectId> shown;
    // Held open for write in EntityOpenForWriteElsewhereIsSkipped.
    AcDbObjectId circleId;
    AcDbObjectId referenceId;
};

TEST_F(Renderer, DrawsEntitiesInTheirColoursAtTheirPlaces)
{
    const QImage image = render();
    // Rendering leaves no object open behind it.
    EXPECT_EQ(zhost::openObjectCount(), 0);

    const Probe probes[] = {
        {"line on layer 0 (colour 7 on white)", px(10, 0), kBlack},
        {"circle on the red layer, left", px(10, 20), kRed},
        {"circle on the red layer, top", px(20, 30), kRed},
        {"block's green line", px(55, 0), kGreen},
        {"block's line by block takes the reference's colour", px(55, 1), kRed},
        {"turned reference inside another block", px(75, 25), kGreen},
        {"wide arc at its lowest point", px(67, 5), kMagenta},
        {"wide arc, inside its width", px(67, 5.35), kMagenta},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(colorNear(image, p.at, p.color)) << p.what;

    // The empty probes' colours are not read; only the 3x3 count of non-white pixels below is
    // checked.
    const QColor white(255, 255, 255);
    const Probe empty[] = {
        {"line on a layer that is off", px(20, 47), white},
        {"line on a frozen layer", px(20, 49), white},
        {"circle's centre", px(20, 20), white},
        {"beside the wide arc", px(67, 6.2), white},
        {"where an arc bulging the other way would be", px(67, 15), white},
    };
    for (const Probe& p : empty)
        EXPECT_EQ(countPixels(image, QRectF(p.at - QPointF(1, 1), QSizeF(3, 3)),
                              [](const QColor& c) { return c != QColor(Qt::white); }),
                  0)
            << p.what;
}

TEST_F(Renderer, KindsKeptAsReadShowAsTheLinesOfTheirOutline)
{
    // An arc, a hatch boundary, an ellipse and a dimension (its block's line ByBlock) from a
    // file, as another program writes them.
    std::string error;
    // The dimension is added by the loader helper, not by the text here.
    const std::unique_ptr<AcDbDatabase> db = loadWithDimension(
        "  0\nARC\n  8\n0\n 62\n1\n100\nAcDbCircle\n 10\n10\n 20\n58\n 30\n0\n 40\n8\n"
        "100\nAcDbArc\n 50\n0\n 51\n180\n"
        "  0\nHATCH\n  8\n0\n 62\n3\n100\nAcDbHatch\n 10\n0\n 20\n0\n 30\n0\n210\n0\n220\n0\n"
        "230\n1\n  2\nSOLID\n 70\n1\n 71\n0\n 91\n1\n 92\n3\n 72\n0\n 73\n1\n 93\n4\n"
        " 10\n30\n 20\n52\n 10\n40\n 20\n52\n 10\n40\n 20\n62\n 10\n30\n 20\n62\n 97\n0\n"
        " 75\n1\n 76\n1\n 98\n0\n"
        "  0\nELLIPSE\n  8\n0\n 62\n5\n100\nAcDbEllipse\n 10\n60\n 20\n58\n 30\n0\n 11\n8\n"
        " 21\n0\n 31\n0\n 40\n0.5\n 41\n0\n 42\n6.283185307179586\n",
        &error);
    ASSERT_NE(db, nullptr) << error;
    const QImage image = renderModelSpace(db.get());

    // The arc's top at (10,66) and start at (18,58) put it about (10,58) with radius 8. The
    // ellipse's axis ends put its centre at (60,58), with half axes 8 and 4.
    const Probe probes[] = {
        {"arc at its top", px(10, 66), kRed},
        {"arc at its start", px(18, 58), kRed},
        {"hatch boundary, lower edge", px(35, 52), kGreen},
        {"hatch boundary, right edge", px(40, 57), kGreen},
        {"ellipse at the end of its major axis", px(68, 58), kBlue},
        {"ellipse at the end of its minor axis", px(60, 62), kBlue},
        {"dimension's block in the dimension's colour", px(60, 40), kMagenta},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(colorNear(image, p.at, p.color)) << p.what;
    // One point inside each outline: below the arc's centre, in the hatch's middle, and at the
    // ellipse's centre. None is filled, so each kind is drawn as its outline only.
    expectBlankAround(image, {px(10, 52), px(35, 57), px(60, 58)}, "inside an outline");
}

TEST_F(Renderer, ReferencesTheModelCannotPlaceShowTheirBlockWhereItStands)
{
    // A block of one line 8 long to the right (ByBlock), referenced seen from below (world
    // x = -x) from world (10,10), and a 2 x 2 array of it flipped by its X scale from (30,10),
    // columns 20 apart, rows 10: both draw the line to the left.
    const std::string text =
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nBAR\n 70\n0\n 10\n0\n 20\n0\n"
        " 30\n0\n  3\nBAR\n  1\n\n  0\nLINE\n  8\n0\n 62\n0\n 10\n0\n 20\n0\n 30\n0\n"
        " 11\n8\n 21\n0\n 31\n0\n  0\nENDBLK\n  8\n0\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nINSERT\n  8\n0\n 62\n1\n  2\nBAR\n 10\n-10\n 20\n10\n 30\n0\n210\n0\n220\n0\n"
        "230\n-1\n"
        "  0\nINSERT\n  8\n0\n 62\n3\n  2\nBAR\n 10\n30\n 20\n10\n 30\n0\n 41\n-1\n 70\n2\n"
        " 71\n2\n 44\n20\n 45\n10\n"
        "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    // Parsed straight from DXF text, so the references keep the placement read from the file.
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error));
    ASSERT_NE(db, nullptr) << error;
    const QImage image = renderModelSpace(db.get());

    // Each block line runs 8 to the left of its insertion point. From (10,10) it ends at 2,
    // midpoint 6. The array cells stand at x 30 and 50 and y 10 and 20, so the midpoints are x 26
    // and 46.
    const Probe probes[] = {
        {"mirrored reference", px(6, 10), kRed},      {"array, first cell", px(26, 10), kGreen},
        {"array, second column", px(46, 10), kGreen}, {"array, second row", px(26, 20), kGreen},
        {"array, last cell", px(46, 20), kGreen},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(colorNear(image, p.at, p.color)) << p.what;
    // Where the line would be drawn unmirrored.
    expectBlankAround(image, {px(14, 10), px(34, 10), px(54, 20)}, "unmirrored");
}

TEST_F(Renderer, TextFillsTheBoxOfTheTextMetric)
{
    const QImage image = render();
    // "HELLO", 4 high: 5 x 0.6 x 4 = 12 wide from (0,40).
    const QRectF box = pxBox(0, 40, 12, 44);
    // Matching kTrue with a tolerance of 60 takes in the anti-aliased edge pixels as well.
    const QRect drawn =
        boundingBoxOf(image, [](const QColor& c) { return sameColor(c, kTrue, 60); });
    ASSERT_FALSE(drawn.isNull());
    // At 10 pixels a unit the box is 120 x 40 pixels. Ink may stray at most 2 pixels beyond it.
    EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(QRectF(drawn))) << "text outside its extents";
    // More than 102 pixels wide and, below, more than 28 high, so the glyphs fill the metric's box
    // rather than sitting small inside it.
    EXPECT_GT(drawn.width(), box.width() * 0.85);
    EXPECT_GT(drawn.height(), box.height() * 0.7);
}

// A text's special codes show as their characters; a code the host does not know, as written.
TEST(RendererTexts, SpecialCodesShowTheirCharacters)
{
    // The characters %%c, %%d and %%p stand for. The %%D case shows the code letter is matched
    // whatever its case.
    const std::wstring diameter(1, L'\x2300'), degree(1, L'\x00B0'), plusMinus(1, L'\x00B1');
    struct Case
    {
        std::wstring written;
        // The text whose image the written form's image is compared against.
        std::wstring like; // drawn as this is
        // Whether the two images must be equal. False for a code drawn as written, since the
        // literal %% then differs from a single %.
        bool same;
    };
    const Case cases[] = {
        {L"50%%%", L"50%", true},  {L"%%c20", diameter + L"20", true},
        {L"%%D", degree, true},    {L"%%p1", plusMinus + L"1", true},
        {L"a%%xb", L"a%b", false}, {L"100%%", L"100%", false},
    };
    // Each call builds its own database, so two texts drawn the same way give equal images, pixel
    // for pixel.
    const auto draw = [](const std::wstring& text) {
        AcDbDatabase db;
        viewdrawings::appendTo(
            &db, new AcDbText(AcGePoint3d(0, 40, 0), text.c_str(), AcDbObjectId(), 4.0));
        return renderModelSpace(&db);
    };
    for (const Case& c : cases)
        EXPECT_EQ(draw(c.written) == draw(c.like), c.same)
            << QString::fromStdWString(c.written).toStdString();
}

// A polyline of a heavy lineweight ends and bends round, as a line of that weight does.
TEST(RendererStrokes, HeavyPolylinesEndAndBendRound)
{
    AcDbDatabase db;
    auto* bent = new AcDbPolyline();
    bent->addVertexAt(0, AcGePoint2d(10, 40));
    bent->addVertexAt(1, AcGePoint2d(30, 40));
    bent->addVertexAt(2, AcGePoint2d(30, 20));
    // About 8 pixels wide, so the round end and join have a radius near 4 pixels.
    bent->setLineWeight(AcDb::kLnWt211); // about 8 pixels
    viewdrawings::appendTo(&db, bent);
    const QImage image = renderModelSpace(&db);
    // The pixel whose centre is at the point.
    const auto inked = [&](QPointF at) {
        return image.pixelColor(static_cast<int>(std::floor(at.x())),
                                static_cast<int>(std::floor(at.y())))
               != Qt::white;
    };
    const QPointF end = px(10, 40), corner = px(30, 40);
    EXPECT_TRUE(inked(end + QPointF(-2.5, 0))) << "past the end, on the line";
    // 3.5 pixels back and up from the end is 4.95 from it, outside a round cap but inside a square
    // one.
    EXPECT_FALSE(inked(end + QPointF(-3.5, -3.5))) << "past the end, off the round";
    // Up and right of the corner is outside the bend. At 4.95 from the corner this would be inked
    // by a mitre or square join, but not by a round one.
    EXPECT_FALSE(inked(corner + QPointF(3.5, -3.5))) << "outside the bend, off the round";
    // At 3.54 from the corner, within the round join's radius.
    EXPECT_TRUE(inked(corner + QPointF(2.5, -2.5))) << "outside the bend, on the round";
}

TEST_F(Renderer, MultilineTextBreaksLinesAndDropsFormatCodes)
{
    const QImage image = render();
    const auto orange = [](const QColor& c) { return sameColor(c, kOrange, 70); };
    // Height 3 at (0,60), top left: "AB" on 57..60, "CDEF" on 52..55 (lines 2 heights apart).
    EXPECT_GT(countPixels(image, pxBox(0, 57, 3.6, 60), orange), 10);
    EXPECT_GT(countPixels(image, pxBox(0, 52, 7.2, 55), orange), 10);
    // "\W0.9;" takes no room: "AB" ends at 3.6, and nothing lies right of the box.
    EXPECT_EQ(countPixels(image, pxBox(3.9, 56.5, 9, 60.5), orange), 0);
    // No orange right of "CDEF"'s 7.2, over both lines' heights.
    EXPECT_EQ(countPixels(image, pxBox(7.5, 51, 12, 61), orange), 0);
}

TEST_F(Renderer, BlockShowsConstantAttributesAndTheReferencesAttributesOnly)
{
    const QImage image = render();
    const auto magenta = [](const QColor& c) { return sameColor(c, kMagenta, 70); };
    const auto blue = [](const QColor& c) { return sameColor(c, kBlue, 70); };
    // The constant definition "CONST" (2 high) at (52,2) in the reference at (50,0).
    EXPECT_GT(countPixels(image, pxBox(50, 2, 56, 4), magenta), 10);
    // The attribute "VAL" (3.6 wide) at (50,5), not the definition's "DEFAULTTEXT" (13.2 wide).
    EXPECT_GT(countPixels(image, pxBox(50, 5, 53.6, 7), blue), 10);
    // Where "DEFAULTTEXT" would reach beyond "VAL" (50 + 3.6 = 53.6): no blue may lie there.
    EXPECT_EQ(countPixels(image, pxBox(54.2, 4.8, 63.2, 7.2), blue), 0);
}

TEST_F(Renderer, DarkBackgroundDrawsColourSevenWhite)
{
    RenderStyle dark;
    dark.background = QColor(33, 40, 48);
    const QImage image = render(dark);
    // Colour 7 turns white on a dark background, while red (index 1) is unchanged.
    EXPECT_TRUE(colorNear(image, px(10, 0), QColor(255, 255, 255), 2, dark.background));
    EXPECT_TRUE(colorNear(image, px(10, 20), kRed, 2, dark.background));
}

TEST_F(Renderer, EntityOpenForWriteElsewhereIsSkipped)
{
    AcDbCircle* circle = nullptr;
    // Held open for write by the test itself while the renderer runs.
    ASSERT_EQ(acdbOpenObject(circle, circleId, AcDb::kForWrite), Acad::eOk);
    const QImage image = render();
    // The one open object is the test's circle; the renderer left no other open.
    EXPECT_EQ(zhost::openObjectCount(), 1);
    circle->close();
    // The circle is skipped, not waited for, while the rest of the drawing is still drawn.
    EXPECT_FALSE(colorNear(image, px(10, 20), kRed));
    EXPECT_TRUE(colorNear(image, px(10, 0), kBlack));
}

TEST_F(Renderer, DrawsBesideASpaceAndALayerHeldOpenForWrite)
{
    // A command that holds model space and the layer table open (as cable labels do across
    // their prompts) must not blank the view.
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite), Acad::eOk);
    table->close();
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(database()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    const QImage image = render();
    // Only the two objects the test holds stay open after the render.
    EXPECT_EQ(zhost::openObjectCount(), 2);
    // Closed in the reverse order of opening.
    layers->close();
    space->close();
    EXPECT_TRUE(colorNear(image, px(10, 20), kRed));
    EXPECT_TRUE(colorNear(image, px(10, 0), kBlack));
}

TEST_F(Renderer, EntityInNoDatabaseIsDrawnWithItsBlock)
{
    // As a jig shows the reference it drags.
    AcDbObjectId dev;
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    table->getAt(L"DEV", dev);
    table->close();
    // Built on the stack and never appended, so it has no id or database of its own. Its block is
    // still found in the fixture's database.
    AcDbBlockReference dragged(AcGePoint3d(10, 70, 0), dev);
    QImage image(kImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // paintEntity draws one entity through the same view, without model space.
    DrawingRenderer(database()).paintEntity(painter, kView, &dragged);
    painter.end();
    // DEV's green line runs from 10 to 20 at y 70, so 15 lies on it.
    EXPECT_TRUE(colorNear(image, px(15, 70), kGreen));
    EXPECT_EQ(zhost::openObjectCount(), 0);
}

TEST_F(Renderer, ExtentsHoldWhatIsShownAndNoMore)
{
    AcDbExtents host;
    for (const AcDbObjectId& id : shown) {
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForRead), Acad::eOk);
        AcDbExtents e;
        // The host's own extents of each shown entity, merged into one box.
        ASSERT_EQ(entity->getGeomExtents(e), Acad::eOk);
        host.addExt(e);
        entity->close();
    }
    AcDbExtents extents;
    ASSERT_TRUE(DrawingRenderer::modelSpaceExtents(database(), extents));
    // They hold the host's extents of everything shown...
    EXPECT_LE(extents.minPoint().x, host.minPoint().x);
    EXPECT_LE(extents.minPoint().y, host.minPoint().y);
    EXPECT_GE(extents.maxPoint().x, host.maxPoint().x);
    EXPECT_GE(extents.maxPoint().y, host.maxPoint().y);
    // ...and every pixel drawn (a pen's pixel beyond), each side touched by what is drawn.
    const QRect drawn = boundingBoxOf(render(), [](const QColor& c) { return c != Qt::white; });
    const QRectF box = pxBox(extents.minPoint().x, extents.minPoint().y, extents.maxPoint().x,
                             extents.maxPoint().y);
    // A QRectF made from a QRect reaches one pixel past its last column and row, so that pixel is
    // trimmed before comparing. This allows the 2-pixel pen slack.
    EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(QRectF(drawn).adjusted(0, 0, -1, -1)));
    // Each side of the ink lies within 3 pixels of the extents, so the extents are no looser than
    // what is drawn.
    EXPECT_LT(drawn.left() - box.left(), 3);
    EXPECT_LT(box.right() - drawn.right(), 3);
    EXPECT_LT(drawn.top() - box.top(), 3);
    EXPECT_LT(box.bottom() - drawn.bottom(), 3);
    // The hidden line at (-100,-100) is not part of it.
    EXPECT_GT(extents.minPoint().x, -1.0);
}

// The view fitted to the drawing shows all of what is drawn, where it reaches past the host's
// extents: glyphs above the cap height and below the base line, the band of a wide polyline.
TEST(RendererFit, TheFitHoldsEverythingDrawn)
{
    struct Case
    {
        const char* what;
        // Fills a fresh database with one case's entities.
        std::function<void(AcDbDatabase*)> draw;
    };
    const Case cases[] = {
        {"a tall multiline text",
         [](AcDbDatabase* db) {
             auto* mtext = new AcDbMText;
             mtext->setContents(L"Top fly\\Pgjq yp");
             mtext->setTextHeight(100.0);
             viewdrawings::appendTo(db, mtext);
         }},
        {"a text with descenders",
         [](AcDbDatabase* db) {
             viewdrawings::appendTo(db, new AcDbText(AcGePoint3d(0, 0, 0),
                                                     L"gjpq \x00C5"
                                                     L"f",
                                                     AcDbObjectId(), 50.0));
         }},
        {"a closed polyline of constant width",
         [](AcDbDatabase* db) {
             auto* square = new AcDbPolyline;
             const double corners[4][2] = {{0, 0}, {100, 0}, {100, 75}, {0, 75}};
             for (unsigned i = 0; i < 4; ++i)
                 square->addVertexAt(i, AcGePoint2d(corners[i][0], corners[i][1]), 0, 20, 20);
             square->setClosed(true);
             viewdrawings::appendTo(db, square);
         }},
        {"a polyline of widths per vertex",
         [](AcDbDatabase* db) {
             auto* bend = new AcDbPolyline;
             // Width grows from 0 to 30 on the first segment, and vertex 1's bulge of 0.5 curves
             // the second segment.
             bend->addVertexAt(0, AcGePoint2d(0, 0), 0, 0, 30);
             bend->addVertexAt(1, AcGePoint2d(100, 0), 0.5, 30, 10);
             bend->addVertexAt(2, AcGePoint2d(100, 75));
             viewdrawings::appendTo(db, bend);
         }},
        {"a polyline wide in its first segment only",
         [](AcDbDatabase* db) {
             auto* first = new AcDbPolyline;
             first->addVertexAt(0, AcGePoint2d(0, 0), 0, 40, 40);
             first->addVertexAt(1, AcGePoint2d(100, 0));
             first->addVertexAt(2, AcGePoint2d(100, 75));
             viewdrawings::appendTo(db, first);
         }},
        {"a reference with a tall attribute",
         [](AcDbDatabase* db) {
             viewdrawings::placeTall(db, viewdrawings::defineTallBlock(db), AcGePoint3d(0, 0, 0),
                                     0.0, 40.0,
                                     L"Jgy \x00C5"
                                     L"f");
         }},
    };
    // Each case is fitted into this size with a margin of 3 pixels.
    const QSize size(400, 300);
    for (const Case& c : cases) {
        AcDbDatabase db;
        c.draw(&db);
        AcDbExtents extents;
        ASSERT_TRUE(DrawingRenderer::modelSpaceExtents(&db, extents)) << c.what;
        const QTransform fit = DrawingRenderer::fitTransform(extents, QSizeF(size), 3.0);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawingRenderer(&db).paintModelSpace(painter, fit);
        painter.end();
        const QRect drawn = boundingBoxOf(image, [](const QColor& p) { return p != Qt::white; });
        ASSERT_FALSE(drawn.isNull()) << c.what;
        // Ink must keep off the outermost row and column of pixels; reaching them counts as cut
        // off.
        EXPECT_TRUE(QRect(1, 1, size.width() - 2, size.height() - 2).contains(drawn))
            << c.what << ": cut off at the edge";
        // Fitted: what is drawn fills the view one way.
        EXPECT_TRUE(drawn.width() > 0.8 * size.width() || drawn.height() > 0.8 * size.height())
            << c.what << ": " << drawn.width() << " x " << drawn.height();
    }
}

// What is too small to tell apart is drawn as its stand-in, in the fresh render as in the view:
// a text under 2 pixels high as a line through its middle along its metric's width, a block
// reference whose box is under 4 pixels as the box.
TEST(RendererStandIns, TinyTextsAreLinesThroughTheirMiddle)
{
    struct Case
    {
        const char* what;
        double pixelsHigh;
        double rotation;
        bool standIn;
    };
    const Case cases[] = {
        {"1.5 pixels high", 1.5, 0.0, true},
        {"1.9 pixels high, turned", 1.9, 0.7, true},
        {"2.1 pixels high", 2.1, 0.0, false},
        {"12 pixels high", 12.0, 0.0, false},
    };
    const QSize size(60, 40);
    for (const Case& c : cases) {
        // Height 1 at (10,10), shown at 20,30.
        const QTransform view(c.pixelsHigh, 0, 0, -c.pixelsHigh, 20 - 10 * c.pixelsHigh,
                              30 + 10 * c.pixelsHigh);
        AcDbDatabase text;
        auto* hello = new AcDbText(AcGePoint3d(10, 10, 0), L"Hello", AcDbObjectId(), 1.0);
        hello->setRotation(c.rotation);
        viewdrawings::appendTo(&text, hello);
        AcDbDatabase line;
        // 5 x 0.6 x 1 = 3 is the metric width of "Hello" at height 1.
        const double cs = std::cos(c.rotation), sn = std::sin(c.rotation), width = 5 * 0.6;
        // Half a height up from the insertion point, across the text's direction: (-sin, cos)
        // turned by the rotation.
        const AcGePoint3d middle(10 - sn * 0.5, 10 + cs * 0.5, 0);
        viewdrawings::appendTo(&line,
                               new AcDbLine(middle, middle + AcGeVector3d(cs, sn, 0) * width));
        const auto draw = [&](AcDbDatabase* db, bool standIns) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            RenderStyle style;
            style.standIns = standIns;
            DrawingRenderer(db, style).paintModelSpace(painter, view);
            return image;
        };
        const QImage shown = draw(&text, true);
        // Under 2 pixels the text must look exactly like the line; at 2.1 and above it must not.
        EXPECT_EQ(shown == draw(&line, true), c.standIn) << c.what;
        EXPECT_FALSE(draw(&text, false) == draw(&line, true)) << c.what << ": in full";
        // Whatever is drawn, something shows; a tiny text never vanishes.
        EXPECT_GT(countPixels(shown, QRectF(QPointF(0, 0), QSizeF(size)),
                              [](const QColor& p) { return p != Qt::white; }),
                  0)
            << c.what;
    }
}

TEST(RendererStandIns, TinyReferencesAreTheirBox)
{
    struct Case
    {
        const char* what;
        double pixelsWide;
        bool standIn;
    };
    const Case cases[] = {
        {"3 pixels wide", 3.0, true},
        {"3.9 pixels wide", 3.9, true},
        {"4.2 pixels wide", 4.2, false},
        {"40 pixels wide", 40.0, false},
    };
    // A 10 x 6 frame with a text inside, placed at (20,20).
    AcDbDatabase block;
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(block.getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* record = new AcDbBlockTableRecord;
    record->setName(L"B");
    AcDbObjectId id;
    ASSERT_EQ(table->add(id, record), Acad::eOk);
    // Record and table are closed before appendTo adds entities to "B" by name.
    record->close();
    table->close();
    // Four edges of a 10 x 6 frame with its corner at the block's origin. Placed at (20,20), the
    // box is 20..30 by 20..26.
    const double frame[4][4] = {{0, 0, 10, 0}, {10, 0, 10, 6}, {10, 6, 0, 6}, {0, 6, 0, 0}};
    for (const auto& f : frame)
        viewdrawings::appendTo(
            &block, new AcDbLine(AcGePoint3d(f[0], f[1], 0), AcGePoint3d(f[2], f[3], 0)), L"B");
    viewdrawings::appendTo(&block, new AcDbText(AcGePoint3d(4, 2, 0), L"x", AcDbObjectId(), 2.0),
                           L"B");
    // One reference of B in model space, the only entity to render.
    viewdrawings::appendTo(&block, new AcDbBlockReference(AcGePoint3d(20, 20, 0), id));
    // The box as lines of model space, drawn the way round the stand-in draws it.
    AcDbDatabase box;
    // The frame moved by the reference's (20,20), edge for edge in the same order.
    const double edges[4][4] = {
        {20, 20, 30, 20}, {30, 20, 30, 26}, {30, 26, 20, 26}, {20, 26, 20, 20}};
    for (const auto& e : edges)
        viewdrawings::appendTo(
            &box, new AcDbLine(AcGePoint3d(e[0], e[1], 0), AcGePoint3d(e[2], e[3], 0)));
    const QSize size(60, 40);
    for (const Case& c : cases) {
        // The frame is 10 units wide, so this scale makes it pixelsWide pixels. The offsets keep
        // world (20,20) at pixel (20,30).
        const double scale = c.pixelsWide / 10.0;
        const QTransform view(scale, 0, 0, -scale, 20 - 20 * scale, 30 + 20 * scale);
        const auto draw = [&](AcDbDatabase* db) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            DrawingRenderer(db).paintModelSpace(painter, view);
            return image;
        };
        // Under 4 pixels the reference draws as its bare box, without the text inside. At 4.2
        // pixels and above it draws in full and so differs from the box.
        EXPECT_EQ(draw(&block) == draw(&box), c.standIn) << c.what;
    }
}

TEST(RendererExtents, EmptyModelSpaceHasNone)
{
    AcDbDatabase db;
    AcDbExtents extents;
    // An empty model space has no extents, and a null database is answered the same way rather
    // than failing.
    EXPECT_FALSE(DrawingRenderer::modelSpaceExtents(&db, extents));
    EXPECT_FALSE(DrawingRenderer::modelSpaceExtents(nullptr, extents));
    EXPECT_EQ(zhost::openObjectCount(), 0);
}

TEST(RendererFit, ExtentsAreCentredWithinTheMargin)
{
    struct Case
    {
        const char* what;
        AcDbExtents extents;
        QSizeF size;
    };
    const Case cases[] = {
        {"wide", AcDbExtents(AcGePoint3d(10, 20, 0), AcGePoint3d(110, 70, 0)), QSizeF(400, 300)},
        {"tall", AcDbExtents(AcGePoint3d(-5, -50, 0), AcGePoint3d(5, 50, 0)), QSizeF(400, 300)},
        {"flat", AcDbExtents(AcGePoint3d(0, 3, 0), AcGePoint3d(40, 3, 0)), QSizeF(1600, 1200)},
        {"a point", AcDbExtents(AcGePoint3d(7, 7, 0), AcGePoint3d(7, 7, 0)), QSizeF(1600, 1200)},
    };
    const double margin = 10.0;
    for (const Case& c : cases) {
        const QTransform t = DrawingRenderer::fitTransform(c.extents, c.size, margin);
        // The scale stays positive even for the flat box and the single point, where one or both
        // sides have no size.
        EXPECT_GT(t.m11(), 0.0) << c.what;
        // The y scale is the x scale negated: the same zoom both ways, with world y pointing up
        // the image.
        EXPECT_DOUBLE_EQ(t.m22(), -t.m11()) << c.what << ": uniform, y up";
        const QPointF lo = t.map(QPointF(c.extents.minPoint().x, c.extents.minPoint().y));
        const QPointF hi = t.map(QPointF(c.extents.maxPoint().x, c.extents.maxPoint().y));
        // The box's middle lands on the image's middle, both across and down.
        EXPECT_NEAR((lo.x() + hi.x()) / 2.0, c.size.width() / 2.0, 1e-6) << c.what;
        EXPECT_NEAR((lo.y() + hi.y()) / 2.0, c.size.height() / 2.0, 1e-6) << c.what;
        // Both corners stay inside the margin on every side.
        for (const QPointF& p : {lo, hi}) {
            EXPECT_GE(p.x(), margin - 1e-6) << c.what;
            EXPECT_LE(p.x(), c.size.width() - margin + 1e-6) << c.what;
            EXPECT_GE(p.y(), margin - 1e-6) << c.what;
            EXPECT_LE(p.y(), c.size.height() - margin + 1e-6) << c.what;
        }
    }
    // The wide box touches the side margins exactly.
    const QTransform wide = DrawingRenderer::fitTransform(cases[0].extents, cases[0].size, margin);
    // The wide box is 100 x 50 in 380 x 280 pixels inside the margin. The scale is the smaller of
    // 3.8 and 5.6, so the left edge lands at 200 - 50 x 3.8 = 10.
    EXPECT_NEAR(wide.map(QPointF(10, 20)).x(), margin, 1e-6);
}

TEST(RendererColours, IndexColours)
{
    // Colours are checked on a white and a near-black background; only index 7 changes between
    // them.
    const QColor white(Qt::white), dark(20, 20, 20);
    struct Case
    {
        int index;
        QColor onWhite;
        QColor onDark;
    };
    const Case cases[] = {
        {1, QColor(255, 0, 0), QColor(255, 0, 0)},
        {3, QColor(0, 255, 0), QColor(0, 255, 0)},
        {5, QColor(0, 0, 255), QColor(0, 0, 255)},
        {7, QColor(0, 0, 0), QColor(255, 255, 255)},
        {8, QColor(128, 128, 128), QColor(128, 128, 128)},
        {10, QColor(255, 0, 0), QColor(255, 0, 0)},
        {30, QColor(255, 127, 0), QColor(255, 127, 0)},
        {250, QColor(51, 51, 51), QColor(51, 51, 51)},
        {255, QColor(255, 255, 255), QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        // A tolerance of 2 on each channel.
        EXPECT_TRUE(sameColor(DrawingRenderer::aciColor(c.index, white), c.onWhite, 2)) << c.index;
        EXPECT_TRUE(sameColor(DrawingRenderer::aciColor(c.index, dark), c.onDark, 2)) << c.index;
    }
    // Pale variants lie between the colour and white.
    const QColor pale = DrawingRenderer::aciColor(11, white);
    EXPECT_EQ(pale.red(), 255);
    EXPECT_NEAR(pale.green(), 127, 2);
    EXPECT_NEAR(pale.blue(), 127, 2);
}

TEST_F(Renderer, SavesAPictureForAPersonToLookAt)
{
    const QString dir = QStringLiteral(ZENTA_BINARY_DIR) + QStringLiteral("/test-output");
    // The output folder under the build tree is created if missing, so the picture can be written
    // there.
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/hostview-renderer.png");
    QString error;
    // The picture is written 1600 x 1200 and then read back to check its size.
    ASSERT_TRUE(DrawingRenderer::saveModelSpacePng(database(),
                                                   QFile::encodeName(path).toStdString(),
                                                   QSize(1600, 1200), RenderStyle(), &error))
        << error.toStdString();
    const QImage saved(path);
    EXPECT_EQ(saved.size(), QSize(1600, 1200));
    // A file in a folder that does not exist cannot be saved, so the call returns false and sets
    // the error text.
    EXPECT_FALSE(DrawingRenderer::saveModelSpacePng(
        database(),
        QFile::encodeName(tempDir() + QStringLiteral("/no/such/dir/x.png")).toStdString(),
        QSize(10, 10), RenderStyle(), &error));
    EXPECT_FALSE(error.isEmpty());
}

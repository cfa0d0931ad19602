// Rack views drawn by the builder and read back: frame, caption, ticks, unit numbers,
// attributes, sizes, the duplicate refusal and the refused or cancelled builds.
#include "rackprobe.h"

#include <QMessageBox>

#include <cmath>

#include "modalanswer.h"

#include "GUI/autocad_get.h"

using namespace racks;

namespace {

class RackBuilderTest : public ZentaTest
{
};

// Holds one rack view to draw and what must be read back. frameWidth and frameHeight are the
// frame's size in drawing units, numbers is the count of unit labels, and the three strings are
// the RACKVIEW attribute, the caption text and the DEPTH attribute.
struct ViewCase
{
    const char* name;
    QString side;
    QString units;
    QString width;
    QString depth;
    QString unitSystem;
    double frameWidth;
    double frameHeight;
    int numbers;
    std::string view;
    std::string caption;
    std::string depthText;
};

} // namespace

TEST_F(RackBuilderTest, EachViewIsDrawnAndReadBack)
{
    // Widths convert at 2.54 per unit (19 → 48.26, 10 → 25.4). A side view takes its width from
    // the depth: 600 millimetres → 60, 24 inches → 60.96. Height is 4.4 per unit (42 → 184.8, 12 →
    // 52.8), so 2.5 units give a height of 11 but only 2 numbers.
    const ViewCase cases[] = {
        {"front 42 units", "Front", "42", "19", "600", "Metric", 48.26, 184.8, 42, "FRONT",
         "FRONT VIEW", "600"},
        {"rear half width", "Rear", "12", "10", "600", "Metric", 25.4, 52.8, 12, "REAR",
         "REAR VIEW", "600"},
        {"side in millimetres", "Side", "12", "19", "600", "Metric", 60, 52.8, 12, "SIDE",
         "SIDE VIEW", "600"},
        {"side in inches", "Side", "12", "19", "24", "Imperial", 60.96, 52.8, 12, "SIDE",
         "SIDE VIEW", "24\""},
        {"fractional units", "Front", "2.5", "19", "600", "Metric", 48.26, 11, 2, "FRONT",
         "FRONT VIEW", "600"},
        {"no units", "Front", "0", "19", "600", "Metric", 48.26, 0, 0, "FRONT", "FRONT VIEW",
         "600"},
    };
    double x = 0;
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each view gets its own name, so no draw is refused as a duplicate. x also moves each
        // insertion point 100 further right.
        const QString name = QString("R_%1").arg(x);
        x += 100;
        drawRack(c.side, name, c.units, QString("%1,50").arg(x), c.depth, c.unitSystem, c.width);
        const std::vector<BlockReference> refs = blockReferences(database());
        ASSERT_FALSE(refs.empty());
        const BlockReference& ref = refs.back();
        // The first block drawn for a name gets the suffix _1.
        EXPECT_EQ(ref.block, name.toStdString() + "_1");
        EXPECT_NEAR(ref.position.x, x, 1e-9);
        EXPECT_NEAR(ref.position.y, 50, 1e-9);
        // Tags come back in definition order: name, view, size, depth.
        EXPECT_EQ(ref.tags(), (std::vector<std::string>{"RACKNAME", "RACKVIEW", "SIZE", "DEPTH"}));
        EXPECT_EQ(ref.attribute("RACKNAME"), name.toStdString());
        EXPECT_EQ(ref.attribute("RACKVIEW"), c.view);
        EXPECT_EQ(ref.attribute("SIZE"), c.units.toStdString());
        EXPECT_EQ(ref.attribute("DEPTH"), c.depthText);

        const Definition d = readDefinition(ref.blockId);
        // Exactly two vertical lines: the frame sides, c.frameWidth apart, from -H to 0.
        std::vector<Line> sides;
        for (const Line& line : d.lines) {
            if (line.vertical())
                sides.push_back(line);
        }
        ASSERT_EQ(sides.size(), 2u);
        // The frame is centred on the insertion point. sides[1] is the left side at −w/2, so the
        // other side is at +w/2.
        EXPECT_NEAR(std::abs(sides[0].start.x - sides[1].start.x), c.frameWidth, 1e-9);
        EXPECT_NEAR(sides[1].start.x, -c.frameWidth / 2, 1e-9);
        EXPECT_NEAR(std::min(sides[1].start.y, sides[1].end.y), -c.frameHeight, 1e-9);
        for (const Line& side : sides)
            EXPECT_EQ(side.layer, "RackBorder");

        // Ticks: one per unit boundary, the bottom one first, left of the frame.
        std::vector<Line> ticks;
        for (const Line& line : d.lines) {
            if (line.layer == "RackLines")
                ticks.push_back(line);
        }
        ASSERT_EQ(static_cast<int>(ticks.size()), c.numbers + 1);
        for (int i = 0; i <= c.numbers; ++i) {
            // With 12 units, tick 0 is at −52.8 and tick 12 at 0. Each tick runs 2 to the left
            // from the frame's left side.
            EXPECT_NEAR(ticks[i].start.y, -4.4 * (c.numbers - i), 1e-9);
            EXPECT_NEAR(ticks[i].start.x, -c.frameWidth / 2, 1e-9);
            EXPECT_NEAR(ticks[i].end.x, -c.frameWidth / 2 - 2, 1e-9);
        }

        // Unit numbers from the top (n) down to 1, then the four attribute definitions.
        ASSERT_EQ(static_cast<int>(d.attributes.size()), c.numbers + 4);
        for (int i = 0; i < c.numbers; ++i) {
            const AttributeDefinition& number = d.attributes[i];
            EXPECT_EQ(number.tag, "Units");
            EXPECT_EQ(number.text, std::to_string(c.numbers - i));
            EXPECT_EQ(number.layer, "RackUnits");
            EXPECT_TRUE(number.constant);
            EXPECT_EQ(number.mode, AcDb::kTextRight);
            // Number n sits at −3.2, inside the top unit of height 4.4. Each lower number is 4.4
            // further down, right-aligned at the ticks' left end.
            EXPECT_NEAR(number.alignment.y, -3.2 - 4.4 * i, 1e-9);
            EXPECT_NEAR(number.alignment.x, -c.frameWidth / 2 - 2, 1e-9);
        }
        const AttributeDefinition& rackName = d.attributes[c.numbers];
        EXPECT_EQ(rackName.tag, "RACKNAME");
        EXPECT_EQ(rackName.layer, "RackName");
        // The rack name sits 3 above the frame top and stays visible.
        EXPECT_NEAR(rackName.alignment.y, 3, 1e-9);
        EXPECT_FALSE(rackName.invisible);
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(d.attributes[c.numbers + i].layer, "RackProperties");
            EXPECT_TRUE(d.attributes[c.numbers + i].invisible);
            // The other three attributes are hidden and sit 2 below the frame bottom.
            EXPECT_NEAR(d.attributes[c.numbers + i].alignment.y, -c.frameHeight - 2, 1e-9);
        }

        ASSERT_EQ(d.captions.size(), 1u);
        EXPECT_EQ(d.captions[0].contents, c.caption);
        EXPECT_EQ(d.captions[0].layer, "RackProperties");
        // The caption lies 4 below the frame bottom and is wrapped to the frame's width.
        EXPECT_NEAR(d.captions[0].location.y, -c.frameHeight - 4, 1e-9);
        EXPECT_NEAR(d.captions[0].width, c.frameWidth, 1e-9);
    }
}

TEST_F(RackBuilderTest, TicksRunFromTheTruncatedUnitsDownToZero)
{
    struct Case
    {
        const char* units;
        int ticks;
    };
    // Units are truncated toward zero. "0.9" and "-0.5" both give 0 units and a single tick at the
    // top. "-1" and "-3.7" give no tick at all. "1" gives 2 ticks.
    const Case cases[] = {
        {"1", 2}, {"0.9", 1}, {"0", 1}, {"-0.5", 1}, {"-1", 0}, {"-3.7", 0},
    };
    double x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        x += 100;
        drawRack("Front", QString("T_%1").arg(x), c.units, QString("%1,0").arg(x));
        const Definition d = readDefinition(blockReferences(database()).back().blockId);
        int ticks = 0;
        for (const Line& line : d.lines)
            ticks += line.layer == "RackLines" ? 1 : 0;
        EXPECT_EQ(ticks, c.ticks);
        // No unit numbers below one unit; only the four attribute definitions.
        if (c.ticks < 2) {
            EXPECT_EQ(d.attributes.size(), 4u);
        }
    }
}

TEST_F(RackBuilderTest, RackLayersAreMadeInAnEmptyDrawing)
{
    // None of the rack layers exists before the first draw. The draw creates each of the five
    // exactly once.
    const std::vector<std::string> before = zentatest::layerNames(database());
    EXPECT_EQ(std::count(before.begin(), before.end(), "RackBorder"), 0);
    drawRack("Front", "R1", "4", "0,0");
    const std::vector<std::string> after = zentatest::layerNames(database());
    for (const char* layer : {"RackBorder", "RackLines", "RackUnits", "RackName", "RackProperties"})
        EXPECT_EQ(std::count(after.begin(), after.end(), layer), 1) << layer;
}

TEST_F(RackBuilderTest, DuplicateNameAndSideIsRefused)
{
    drawRack("Front", "R1", "12", "0,0");
    // The box is answered OK as soon as it appears, and the second draw must show exactly this
    // title and text.
    const auto box = zentatest::clickInNextModal(
        "OK", "Duplicate element",
        "The rack R1 with the side Front already exists. Operation stopped");
    // The draw is refused before anything is written, so there is no second reference and no
    // second definition.
    drawRack("Front", "R1", "12", "100,0");
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(blockReferences(database()).size(), 1u);
    EXPECT_EQ(blockDefinitions(database()), (std::vector<std::string>{"R1_1"}));
    // Leaves the drag's answer unused: nothing was asked.
    zhost::clearInput();

    // Another side of the same rack, another name (case matters) and no test at all.
    drawRack("Rear", "R1", "12", "100,0");
    drawRack("Side", "R1", "12", "200,0");
    drawRack("Front", "r1", "12", "300,0");
    // The last argument false turns the duplicate test off, so a second FRONT view of R1 is drawn.
    drawRack("Front", "R1", "12", "400,0", "600", "Metric", "19", false);
    const std::vector<BlockReference> refs = blockReferences(database());
    ASSERT_EQ(refs.size(), 5u);
    // The suffix counts up over all the drawing's blocks rather than per view: the rear view gets
    // _2 and the side view _3.
    EXPECT_EQ(refs[1].block, "R1_2");
    EXPECT_EQ(refs[2].block, "R1_3");
    // Block names compare without regard to case in the host.
    EXPECT_EQ(refs[3].block, "r1_4");
    EXPECT_EQ(refs[4].block, "R1_5");
    EXPECT_EQ(refs[4].attribute("RACKVIEW"), "FRONT");
}

TEST_F(RackBuilderTest, EscapeDuringTheDragKeepsOnlyTheDefinition)
{
    // "escape" answers the prompt for the insertion point.
    drawRack("Front", "R1", "12", "escape");
    EXPECT_NE(printed().find("\nOperation has been cancelled."), std::string::npos) << printed();
    // The definition is made before the drag, so cancelling leaves it in the drawing without a
    // reference.
    EXPECT_TRUE(blockReferences(database()).empty());
    EXPECT_EQ(blockDefinitions(database()), (std::vector<std::string>{"R1_1"}));
}

TEST_F(RackBuilderTest, NameTheHostRefusesLeavesTheDrawingUnchanged)
{
    const std::string before = zhost::dumpDocument();
    // The newline in the name makes the host refuse the definition. The insertion point is never
    // asked for, so "0,0" stays queued.
    drawRack("Front", "R1\nsecond line", "12", "0,0");
    EXPECT_NE(printed().find("\nCannot create the block definition. Operation stopped.\n"),
              std::string::npos)
        << printed();
    EXPECT_EQ(zhost::dumpDocument(), before);
    EXPECT_EQ(zhost::remainingInput(), (std::vector<std::string>{"0,0"}));
    zhost::clearInput();
}

TEST_F(RackBuilderTest, SideViewWithoutDepthIsRefused)
{
    const std::string before = zhost::dumpDocument();
    // A side view's depth of 0 is checked before anything is written to the drawing.
    drawRack("Side", "R1", "12", "0,0", "0");
    EXPECT_NE(printed().find("\nRack depth must be greater than 0. Operation stopped.\n"),
              std::string::npos)
        << printed();
    EXPECT_EQ(zhost::dumpDocument(), before);
    zhost::clearInput();
    // Front and rear views do not need a depth.
    drawRack("Front", "R1", "12", "0,0", "0");
    // The same depth of 0 still draws a front view.
    EXPECT_EQ(blockReferences(database()).size(), 1u);
}

TEST_F(RackBuilderTest, WithoutDocumentNothingHappens)
{
    // With no current document, CreateRack returns without drawing. The document is restored
    // before its database is read.
    zhost::setCurrentDocument(nullptr);
    AutoCAD_Create::CreateRack("Front", "R1", "12", "19", "600", "Metric", true);
    zhost::setCurrentDocument(document());
    EXPECT_TRUE(blockDefinitions(database()).empty());
}

// Patch, termination and single-pole panels drawn through the write facade and read back.
#include "panels_support.h"

#include "Classes/AutoCAD/XDataClass.h"
#include "GUI/AppSettings.h"
#include "GUI/autocad_create.h"
#include "GUI/autocad_get.h"
#include "blockbuilder.h"
#include "drawingbuilder.h"
#include "modalanswer.h"
#include "rackprobe.h"

#include <QMessageBox>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

using namespace panels;

namespace {

// Default arguments for CreatePatchPanel: a one-row RJ45 panel named PP1, depth 80, width 19, one
// rack unit, with the name check on. Each test changes only the fields it varies. A test that
// draws twice with the defaults therefore hits the duplicate-name refusal.
struct PatchArgs
{
    QString name = "PP1";
    QString start = "1";
    QString type = "RJ45";
    QString directionA;
    QString directionB;
    QString unitSystem = "Metric";
    QString depth = "80";
    QString width = "19";
    QString rackUnits = "1";
    QString quantity = "1";
    // When true, a name already used in the drawing stops the draw with the duplicate box. When
    // false, that check is skipped, as DuplicateNameIsRefusedOnlyWhenChecked shows.
    bool check = true;
};

// Passes the fields in the order CreatePatchPanel takes them. A reordered field would silently
// swap two QString arguments.
void drawPatch(const PatchArgs& a)
{
    AutoCAD_Create::CreatePatchPanel(a.name, a.start, a.type, a.directionA, a.directionB,
                                     a.unitSystem, a.depth, a.width, a.rackUnits, a.quantity,
                                     a.check);
}

// Fixes the direction texts as empty, the unit system as Metric, depth 80, width 19 and rack units
// 2. Only the kind, name, start, connector types and check vary between tests.
void drawTerm(const QString& kind, const QString& name, const QList<QString>& types,
              const QString& start = "1", bool check = true)
{
    AutoCAD_Create::CreateTermPanel(kind, name, start, types, "", "", "Metric", "80", "19", "2",
                                    check);
}

// Layers a patch-panel draw must leave in the database, checked after the 24-port draw.
const std::vector<std::string> kPatchLayers = {"PatchBorder", "PatchNumber", "PatchDirection",
                                               "PatchName", "PatchConn"};
// The termination-panel counterparts of kPatchLayers, checked after the three-row termination
// draw.
const std::vector<std::string> kTermLayers = {"TermBorder", "TermNumber", "TermDirection",
                                              "TermName", "TermConn"};

class PanelBuilderTest : public ZentaTest
{
};

// The two port numbers of a row block: left first.
std::vector<Item> portNumbers(const std::vector<Item>& items)
{
    // ofKind keeps readBlock's order, so the number on the left stays first. Only MTEXT on the two
    // number layers is kept, which leaves out the direction labels on the *Direction layers.
    std::vector<Item> numbers;
    for (const Item& item : ofKind(items, "MTEXT"))
        if (item.layer == "PatchNumber" || item.layer == "TermNumber")
            numbers.push_back(item);
    return numbers;
}

} // namespace

// One pushed point places every row. Row k (0-based) lands 4 units below the one before it, so
// port 1 is at y 20 and port 24 is at 20 - 4*23 = -72.
TEST_F(PanelBuilderTest, TwentyFourPortPatchPanelIsAColumnOfBlocks)
{
    PatchArgs args;
    args.quantity = "24";
    args.rackUnits = "2";
    pushInput("10,20");
    drawPatch(args);

    const std::vector<BlockReference> refs = references(database());
    // ASSERT rather than EXPECT, so the loop never indexes past a short vector.
    ASSERT_EQ(refs.size(), 24u);
    for (int k = 0; k < 24; ++k) {
        const BlockReference& ref = refs[static_cast<size_t>(k)];
        SCOPED_TRACE("port " + std::to_string(k + 1));
        // Block names are the panel name plus the 1-based port, e.g. PP1_1 … PP1_24.
        EXPECT_EQ(ref.block, "PP1_" + std::to_string(k + 1));
        EXPECT_TRUE(near(ref.position, AcGePoint3d(10, 20 - 4.0 * k, 0))) << text(ref.position);
        // Every row carries the whole panel's attributes. QUANTITY is the 24 of all rows, not 1,
        // and PATCHHEIGHT is the rackUnits "2".
        const zentatest::AttributeTexts expected = {
            {"PATCHNAME", "PP1"}, {"LOCATION", ""},     {"QUANTITY", "24"},  {"TYPE", "RJ45"},
            {"PATCHHEIGHT", "2"}, {"PATCHWIDTH", "19"}, {"PATCHDEPTH", "80"}};
        EXPECT_EQ(ref.attributes, expected);

        const std::vector<Item> items = readBlock(ref.blockId);
        // 11 border lines, then four MTEXTs (two port numbers, two direction labels), then seven
        // attribute definitions. The border lines come first, which the index loop below relies
        // on.
        ASSERT_EQ(items.size(), 11u + 4 + 7);
        for (size_t i = 0; i < 11; ++i) {
            EXPECT_EQ(items[i].kind, "LINE");
            EXPECT_EQ(items[i].layer, "PatchBorder");
        }
        const std::vector<Item> numbers = portNumbers(items);
        ASSERT_EQ(numbers.size(), 2u);
        // Both ends of a row show the same port number.
        EXPECT_EQ(numbers[0].contents, std::to_string(k + 1));
        EXPECT_EQ(numbers[1].contents, std::to_string(k + 1));
    }
    for (const std::string& layer : kPatchLayers)
        EXPECT_TRUE(hasLayer(database(), layer)) << layer;
    // The drag's point was the only input.
    EXPECT_TRUE(zhost::remainingInput().empty());
}

TEST_F(PanelBuilderTest, RowGeometryFollowsThePanelWidth)
{
    // Geometry comes from the AppSettings width, not from the "19" passed as an argument. Both
    // widths are tried, one of them fractional.
    for (double W : {14.0, 20.5}) {
        SCOPED_TRACE("width " + std::to_string(W));
        AppSettings().setPatchPanelWidth(W);
        PatchArgs args;
        // A distinct name per width keeps the checked draw from being refused as a duplicate of
        // the previous iteration.
        args.name = QString("W%1").arg(W);
        pushInput("0,0");
        drawPatch(args);
        const std::vector<BlockReference> refs = references(database());
        // refs.back() is the row just drawn; earlier iterations' references stay in the database.
        const std::vector<Item> items = readBlock(refs.back().blockId);
        ASSERT_EQ(items.size(), 22u);

        struct Seg
        {
            double x1, y1, x2, y2;
        };
        // l and r are the half-width edges. For W 14, l = -7, so the first line runs from -8 to -5
        // at y -0.5.
        const double l = -W / 2;
        const double r = W / 2;
        const Seg lines[] = {
            {l - 1, -0.5, l + 2, -0.5}, {l + 2, -0.5, l + 2, -3.5}, {l + 2, -3.5, l - 1, -3.5},
            {l - 1, -3.5, l - 1, -0.5}, {r - 4, -0.5, r - 1, -0.5}, {r - 1, -0.5, r - 1, -3.5},
            {r - 1, -3.5, r - 4, -3.5}, {r - 4, -3.5, r - 4, -0.5}, {r - 4, -2, l + 2, -2},
            {l - 1, -2, l - 3, -2},     {r - 1, -2, r + 1, -2}};
        for (size_t i = 0; i < 11; ++i) {
            EXPECT_TRUE(near(items[i].start, AcGePoint3d(lines[i].x1, lines[i].y1, 0)))
                << i << " " << text(items[i].start);
            EXPECT_TRUE(near(items[i].end, AcGePoint3d(lines[i].x2, lines[i].y2, 0)))
                << i << " " << text(items[i].end);
        }

        // Attribute definitions: tag, layer, point, height, hidden, centred or right-aligned.
        struct Def
        {
            const char* tag;
            const char* layer;
            double x, y, height;
            bool invisible;
            AcDb::TextHorzMode mode;
        };
        // Only TYPE moves with the width: its anchor is l - 2.1, e.g. -9.1 for W 14. The other six
        // share the fixed point (-1, -1.8). Only PATCHNAME and TYPE are visible.
        const Def defs[] = {{"PATCHNAME", "PatchName", -1, -1.8, 1.8, false, AcDb::kTextCenter},
                            {"LOCATION", "PatchName", -1, -1.8, 1.8, true, AcDb::kTextCenter},
                            {"QUANTITY", "PatchName", -1, -1.8, 1.8, true, AcDb::kTextRight},
                            {"TYPE", "PatchConn", l - 2.1, -4, 1.5, false, AcDb::kTextRight},
                            {"PATCHHEIGHT", "PatchName", -1, -1.8, 1.8, true, AcDb::kTextRight},
                            {"PATCHWIDTH", "PatchName", -1, -1.8, 1.8, true, AcDb::kTextRight},
                            {"PATCHDEPTH", "PatchName", -1, -1.8, 1.8, true, AcDb::kTextRight}};
        // The definitions are compared by position, so their order in the block is part of what is
        // checked.
        const std::vector<Item> attdefs = ofKind(items, "ATTDEF");
        ASSERT_EQ(attdefs.size(), 7u);
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(attdefs[i].tag, defs[i].tag);
            EXPECT_EQ(attdefs[i].layer, defs[i].layer) << defs[i].tag;
            EXPECT_TRUE(near(attdefs[i].anchor, AcGePoint3d(defs[i].x, defs[i].y, 0)))
                << defs[i].tag << " " << text(attdefs[i].anchor);
            EXPECT_DOUBLE_EQ(attdefs[i].height, defs[i].height) << defs[i].tag;
            EXPECT_EQ(attdefs[i].invisible, defs[i].invisible) << defs[i].tag;
            EXPECT_EQ(attdefs[i].mode, defs[i].mode) << defs[i].tag;
        }
    }
}

TEST_F(PanelBuilderTest, PortNumbersOfOneTwoAndThreeDigits)
{
    // Start 8 with four ports crosses into two digits, start 99 with two into three.
    PatchArgs args;
    // The first panel holds ports 8, 9, 10 and 11; the second, drawn at x 50, holds 99 and 100.
    args.start = "8";
    args.quantity = "4";
    pushInput("0,0");
    drawPatch(args);
    args.name = "PP2";
    args.start = "99";
    args.quantity = "2";
    pushInput("50,0");
    drawPatch(args);

    // The width setting is not changed here, so the default of 14 applies, as noted in the
    // termination-panel test.
    const double W = 14;
    struct Case
    {
        int port;
        double leftX, rightX, height;
        std::string contents;
        double y; // of the reference
    };
    // The entries follow reference order: the first panel's four rows, then the second's two.
    // Two-digit numbers move 0.5 left at both ends (port 10: left -7.5, right 3.6). Three digits
    // move further and shrink to height 1.4, and their text carries the MText width-factor code
    // \W0.9;.
    const Case cases[] = {
        {8, -W / 2, W / 2 - 2.9, 1.5, "8", 0},
        {9, -W / 2, W / 2 - 2.9, 1.5, "9", -4},
        {10, -W / 2 - 0.5, W / 2 - 3.4, 1.5, "10", -8},
        {11, -W / 2 - 0.5, W / 2 - 3.4, 1.5, "11", -12},
        {99, -W / 2 - 0.5, W / 2 - 3.4, 1.5, "99", 0},
        {100, -W / 2 - 0.9, W / 2 - 3.9, 1.4, "\\W0.9;100", -4},
    };
    const std::vector<BlockReference> refs = references(database());
    ASSERT_EQ(refs.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("port " + std::to_string(c.port));
        // Only y is compared, because the two panels differ in x (0 and 50). Each panel's first
        // row is at y 0.
        EXPECT_DOUBLE_EQ(refs[i].position.y, c.y);
        const std::vector<Item> numbers = portNumbers(readBlock(refs[i].blockId));
        ASSERT_EQ(numbers.size(), 2u);
        EXPECT_TRUE(near(numbers[0].location, AcGePoint3d(c.leftX, -1, 0)))
            << text(numbers[0].location);
        EXPECT_TRUE(near(numbers[1].location, AcGePoint3d(c.rightX, -1, 0)))
            << text(numbers[1].location);
        for (const Item& number : numbers) {
            EXPECT_EQ(number.contents, c.contents);
            EXPECT_DOUBLE_EQ(number.height, c.height);
            // Every number is attached at its top-left corner, so location is that corner.
            EXPECT_EQ(number.attachment, static_cast<int>(AcDbMText::kTopLeft));
        }
    }
}

TEST_F(PanelBuilderTest, DirectionLabelsShowTheirTextsOrAAndB)
{
    struct Case
    {
        QString a, b;
        std::string shownA, shownB;
    };
    // Empty direction texts are shown as A and B; given texts, including ones with spaces, are
    // shown as they are.
    const Case cases[] = {{"", "", "A", "B"}, {"Stage", "Wall box 3", "Stage", "Wall box 3"}};
    for (const Case& c : cases) {
        PatchArgs args;
        // The names D and DStage differ, so the second checked draw is not refused.
        args.name = "D" + c.a;
        args.directionA = c.a;
        args.directionB = c.b;
        pushInput("0,0");
        drawPatch(args);
        const std::vector<Item> items = readBlock(references(database()).back().blockId);
        std::vector<Item> labels;
        for (const Item& item : ofKind(items, "MTEXT"))
            if (item.layer == "PatchDirection")
                labels.push_back(item);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0].contents, c.shownA);
        EXPECT_EQ(labels[1].contents, c.shownB);
        // The labels' positions follow the default width 14 (-7 + 2.5 = -4.5 and 7 - 5 = 2),
        // whatever their text.
        EXPECT_TRUE(near(labels[0].location, AcGePoint3d(-7 + 2.5, -2.2, 0)));
        EXPECT_TRUE(near(labels[1].location, AcGePoint3d(7 - 5, -2.2, 0)));
        EXPECT_DOUBLE_EQ(labels[0].height, 1);
        EXPECT_DOUBLE_EQ(labels[1].height, 1);
    }
}

TEST_F(PanelBuilderTest, DepthTextAndPortCountFromTheArguments)
{
    struct Case
    {
        const char* name;
        QString unitSystem, depth, quantity;
        std::string storedDepth;
        size_t blocks;
    };
    // Imperial depth is stored with an inch mark appended. A quantity that is not a number, or is
    // zero, still draws exactly one row.
    const Case cases[] = {
        {"metric", "Metric", "80", "1", "80", 1},
        {"imperial", "Imperial", "3", "2", "3\"", 2},
        {"quantity not a number", "Metric", "45", "abc", "45", 1},
        {"quantity zero", "Metric", "45", "0", "45", 1},
    };
    // A running count of references, so each case checks only the rows it added to the shared
    // database.
    size_t before = 0;
    for (const Case& c : cases) {
        PatchArgs args;
        args.name = c.name;
        args.unitSystem = c.unitSystem;
        args.depth = c.depth;
        args.quantity = c.quantity;
        pushInput("0,0");
        drawPatch(args);
        const std::vector<BlockReference> refs = references(database());
        ASSERT_EQ(refs.size() - before, c.blocks) << c.name;
        EXPECT_EQ(refs.back().attribute("PATCHDEPTH"), c.storedDepth) << c.name;
        before = refs.size();
    }
}

TEST_F(PanelBuilderTest, DuplicateNameIsRefusedOnlyWhenChecked)
{
    PatchArgs args;
    pushInput("0,0");
    drawPatch(args);
    ASSERT_EQ(references(database()).size(), 1u);

    // The answer is queued before the draw because the box opens during drawPatch and needs its
    // reply then.
    auto box = zentatest::clickInNextModal("OK", "Duplicate element",
                                           "The sysname PP1 already exists. Operation stopped");
    pushInput("0,50");
    drawPatch(args);
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(references(database()).size(), 1u);
    // The refused draw created no block definition either.
    EXPECT_EQ(blockDefinitions(database()), std::vector<std::string>{"PP1_1"});
    // Clears pending input so a point the refused draw may have left unread cannot feed the next
    // draw.
    zhost::clearInput();

    // Unchecked, and a termination panel of another name, are drawn.
    args.check = false;
    pushInput("0,50");
    drawPatch(args);
    pushInput("50,0");
    drawTerm("TermPanel", "TP1", {"HDMI"});
    const std::vector<BlockReference> refs = references(database());
    ASSERT_EQ(refs.size(), 3u);
    // The second, unchecked PP1 is expected as block PP1_2 rather than another PP1_1.
    EXPECT_EQ(refs[1].block, "PP1_2");

    // A termination panel named like the patch panel is refused as well.
    box = zentatest::clickInNextModal("OK", "Duplicate element",
                                      "The sysname PP1 already exists. Operation stopped");
    pushInput("90,0");
    drawTerm("TermPanel", "PP1", {"HDMI"});
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(references(database()).size(), 3u);
    zhost::clearInput();
}

// The names a panel may not take: those of devices, panels and racks. Rows of no name (options,
// panel connectors, assignments) never refuse an unnamed panel.
struct NameCase
{
    // Label used in test names and failure output.
    const char* name;
    // Builds whatever already occupies the drawing before the patch panel is tried.
    std::function<void()> drawFirst;
    // The name given to the patch panel; it may be empty.
    QString panel;
    // Whether the duplicate box is expected and the draw dropped.
    bool refused;
};

// Lets gtest print the case by its label instead of dumping the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelNames : public PanelBuilderTest, public ::testing::WithParamInterface<NameCase>
{
};

void drawDevice(const std::wstring& sysname)
{
    // The block carries a SYSNAME attribute, which makes the name visible to the duplicate check.
    // MODEL and OPTION 1 give it an option row as well.
    const AcDbObjectId block = btest::BlockBuilder().border(0, 0, 10, 10).define(L"DEV");
    btest::insert(block, 0, -300,
                  {{L"SYSNAME", sysname}, {L"MODEL", L"Acme C1"}, {L"OPTION 1", L"SO-1"}});
}

TEST_P(PanelNames, NameTakenByAnotherRowIsRefused)
{
    const NameCase& c = GetParam();
    // Runs before the count, so rows drawn here are already part of before.
    c.drawFirst();
    const size_t before = references(database()).size();
    std::shared_ptr<const zentatest::ModalAnswerState> box;
    // Only a refused case queues a reply, since only then is a box expected to open.
    if (c.refused)
        box = zentatest::clickInNextModal("OK", "Duplicate element",
                                          "The sysname " + c.panel
                                              + " already exists. Operation stopped");
    PatchArgs args;
    args.name = c.panel;
    pushInput("0,50");
    drawPatch(args);
    // Cleared in both branches so a point unread by a refused draw does not leak into the next
    // case.
    zhost::clearInput();
    if (c.refused) {
        EXPECT_TRUE(box->answered);
        EXPECT_EQ(references(database()).size(), before);
    } else {
        EXPECT_EQ(references(database()).size(), before + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelNames,
    ::testing::Values(NameCase{"rack", [] { racks::drawRack("Front", "R1", "12", "0,-200"); }, "R1",
                               true},
                      NameCase{"device", [] { drawDevice(L"CAM1"); }, "CAM1", true},
                      NameCase{"rack of another name",
                               [] { racks::drawRack("Front", "R2", "12", "0,-200"); }, "R1", false},
                      NameCase{"unnamed beside rows of no name",
                               [] {
                                   // An option row, a panel connector row and an assignment row.
                                   drawDevice(L"CAM1");
                                   // The free function is called because the lambda is not run
                                   // inside the fixture's member scope.
                                   zhost::pushInput("50,0");
                                   drawTerm("TermPanel", "TP1", {"HDMI"});
                                   Assignment mount;
                                   mount.Family = "Mounting";
                                   mount.Description = "Wall bracket";
                                   mount.Quantity = "1";
                                   // A bare line at y -400 serves only as the carrier of the
                                   // assignment's extended data.
                                   const AcDbObjectId line = zentatest::appendEntity(
                                       zentatest::workingDatabase(),
                                       new AcDbLine(AcGePoint3d(0, -400, 0),
                                                    AcGePoint3d(10, -400, 0)));
                                   ASSERT_EQ(XDataClass().SetAssignments({mount}, line), Acad::eOk);
                                   // Five rows: the device, its option, the termination panel, its
                                   // panel connector and the assignment. The unnamed rows among
                                   // them exist before the empty-named panel is tried.
                                   ASSERT_EQ(AutoCAD_Get::GetEquipmentList().size(), 5);
                               },
                               "", false}),
    zentatest::CaseName());

TEST_F(PanelBuilderTest, CancelledDragLeavesOnlyTheFirstDefinition)
{
    PatchArgs args;
    args.quantity = "3";
    // The escape answers the drag prompt, so no row is ever placed.
    pushInput("escape");
    drawPatch(args);
    EXPECT_TRUE(references(database()).empty());
    // The first row's definition is made before the drag; the definitions for rows 2 and 3 are
    // never made.
    EXPECT_EQ(blockDefinitions(database()), std::vector<std::string>{"PP1_1"});
    EXPECT_NE(printed().find("\nOperation has been cancelled."), std::string::npos) << printed();
}

TEST_F(PanelBuilderTest, RefusedBlockNameChangesNothing)
{
    const std::vector<std::string> layersBefore = layerNames(database());
    // All three kinds share the same invalid name. Since nothing is ever drawn, the duplicate
    // check is never reached on the later iterations.
    for (const QString& kind : {QString("Patch"), QString("TermPanel"), QString("SinglePole")}) {
        SCOPED_TRACE(kind.toStdString());
        pushInput("0,0");
        if (kind == "Patch") {
            PatchArgs args;
            // A line break in the name makes the block name unusable, so the draw stops before
            // anything is added.
            args.name = "Two\nlines";
            args.quantity = "4";
            drawPatch(args);
        } else {
            drawTerm(kind, "Two\nlines", {"HDMI", "BNC"});
        }
        EXPECT_TRUE(references(database()).empty());
        EXPECT_TRUE(blockDefinitions(database()).empty());
        // No layer is added by a refused draw, so the layers are created only after the block name
        // passes.
        EXPECT_EQ(layerNames(database()), layersBefore);
        EXPECT_NE(printed().find("\nCannot create the block definition. Operation stopped.\n"),
                  std::string::npos)
            << printed();
        // A lock depth of 0 shows that the document lock taken by the draw was released on this
        // early stop.
        EXPECT_EQ(zhost::totalLockDepth(), 0);
        zhost::clearInput();
    }
}

TEST_F(PanelBuilderTest, NoDocumentDrawsNothing)
{
    AcApDocument* doc = zhost::currentDocument();
    // With no current document both draws return without asking for a point, which is why no input
    // is pushed.
    zhost::setCurrentDocument(nullptr);
    PatchArgs args;
    drawPatch(args);
    drawTerm("TermPanel", "TP1", {"HDMI"});
    // Restored before the checks, so the fixture's reads and teardown see the original document.
    zhost::setCurrentDocument(doc);
    EXPECT_TRUE(references(database()).empty());
    EXPECT_TRUE(blockDefinitions(database()).empty());
}

TEST_F(PanelBuilderTest, TerminationPanelHasOneRowPerConnectorType)
{
    pushInput("5,5");
    // TERMWIDTH stores the passed "10", yet the geometry below follows the width setting's default
    // of 14.
    AutoCAD_Create::CreateTermPanel("TermPanel", "TP1", "1", {"HDMI", "DVI", "RJ45"}, "In", "",
                                    "Imperial", "3", "10", "2", true);
    const std::vector<BlockReference> refs = references(database());
    ASSERT_EQ(refs.size(), 3u);
    const char* types[] = {"HDMI", "DVI", "RJ45"};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(types[k]);
        EXPECT_EQ(refs[k].block, "TP1_" + std::to_string(k + 1));
        EXPECT_TRUE(near(refs[k].position, AcGePoint3d(5, 5 - 4.0 * k, 0)));
        // FULL DESCRIPTION joins all the types, each followed by a comma, and is repeated in every
        // row. TERMDEPTH gets the inch mark from Imperial.
        const zentatest::AttributeTexts expected = {
            {"TERMNAME", "TP1"}, {"LOCATION", ""},    {"TYPE", types[k]},
            {"TERMHEIGHT", "2"}, {"TERMWIDTH", "10"}, {"FULL DESCRIPTION", "HDMI,DVI,RJ45,"},
            {"TERMDEPTH", "3\""}};
        EXPECT_EQ(refs[k].attributes, expected);

        const std::vector<Item> items = readBlock(refs[k].blockId);
        ASSERT_EQ(items.size(), 22u);
        for (size_t i = 0; i < 11; ++i)
            EXPECT_EQ(items[i].layer, "TermBorder");
        const std::vector<Item> numbers = portNumbers(items);
        ASSERT_EQ(numbers.size(), 2u);
        EXPECT_EQ(numbers[0].contents, std::to_string(k + 1));
        std::vector<std::string> labels;
        for (const Item& item : ofKind(items, "MTEXT"))
            if (item.layer == "TermDirection")
                labels.push_back(item.contents);
        // "In" is shown as given, and the empty second direction falls back to B.
        EXPECT_EQ(labels, (std::vector<std::string>{"In", "B"}));
        const std::vector<Item> attdefs = ofKind(items, "ATTDEF");
        ASSERT_EQ(attdefs.size(), 7u);
        EXPECT_EQ(attdefs[2].tag, "TYPE");
        EXPECT_EQ(attdefs[2].layer, "TermConn");
        // The default width 14: F = 20.
        EXPECT_TRUE(near(attdefs[2].anchor, AcGePoint3d(-9.1, -4, 0))) << text(attdefs[2].anchor);
        EXPECT_EQ(attdefs[0].layer, "TermName");
    }
    for (const std::string& layer : kTermLayers)
        EXPECT_TRUE(hasLayer(database(), layer)) << layer;
}

TEST_F(PanelBuilderTest, SinglePoleIgnoresTheWidthSetting)
{
    // A width of 30 would put the left box at -16 if it were used; the single pole keeps the box
    // at l = -7.
    AppSettings().setTerminationPanelWidth(30);
    pushInput("0,0");
    drawTerm("SinglePole", "SP1", {"X3M", "X3F"}, "9");
    const std::vector<BlockReference> refs = references(database());
    ASSERT_EQ(refs.size(), 2u);
    const std::vector<Item> items = readBlock(refs[0].blockId);
    // Four border lines plus one stub, one port number and seven definitions. The single pole
    // draws only the left box and no right-hand half.
    ASSERT_EQ(items.size(), 4u + 1 + 1 + 7);
    const std::vector<Item> lines = ofKind(items, "LINE");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(near(lines[0].start, AcGePoint3d(-8, -0.5, 0)));
    EXPECT_TRUE(near(lines[0].end, AcGePoint3d(-5, -0.5, 0)));
    EXPECT_TRUE(near(lines[4].start, AcGePoint3d(-8, -2, 0)));
    // The left stub from -8 to -10, the same as a patch row of width 14.
    EXPECT_TRUE(near(lines[4].end, AcGePoint3d(-10, -2, 0)));
    const std::vector<Item> texts = ofKind(items, "MTEXT");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].contents, "9");
    EXPECT_EQ(texts[0].layer, "TermNumber");
    EXPECT_TRUE(near(texts[0].location, AcGePoint3d(-7, -1, 0)));
    const std::vector<Item> attdefs = ofKind(items, "ATTDEF");
    // TYPE sits at -8.6, 0.5 to the right of the patch rows' l - 2.1 = -9.1.
    EXPECT_TRUE(near(attdefs[2].anchor, AcGePoint3d(-8.6, -4, 0))) << text(attdefs[2].anchor);
    // The second row: port 10 with the two-digit placement.
    const std::vector<Item> second = ofKind(readBlock(refs[1].blockId), "MTEXT");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].contents, "10");
    // Two digits move the number 0.5 left, from -7 to -7.5, as in the patch rows.
    EXPECT_TRUE(near(second[0].location, AcGePoint3d(-7.5, -1, 0)));
    EXPECT_EQ(refs[1].attribute("TYPE"), "X3F");
}

TEST_F(PanelBuilderTest, OtherKindDrawsAttributesOnly)
{
    // Unlike the single pole, this kind follows the setting: TYPE lands at -18 + 0.9 = -17.1,
    // which is l - 2.1 for l = -15.
    AppSettings().setTerminationPanelWidth(30);
    pushInput("0,0");
    drawTerm("Other", "OT1", {"BNC"});
    const std::vector<BlockReference> refs = references(database());
    ASSERT_EQ(refs.size(), 1u);
    const std::vector<Item> items = readBlock(refs[0].blockId);
    // Only the seven attribute definitions, with no lines or texts, so items[2] is the TYPE
    // definition.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(ofKind(items, "ATTDEF").size(), 7u);
    EXPECT_TRUE(near(items[2].anchor, AcGePoint3d(-36.0 / 2 + 0.9, -4, 0)));
}

TEST_F(PanelBuilderTest, EmptyTypeListDoesNothingAtAll)
{
    pushInput("0,0");
    // This draw consumes the only pushed point; the two later calls ask for none.
    drawPatch(PatchArgs());
    // The name is taken, yet no duplicate box: an empty list stops before the test.
    drawTerm("TermPanel", "PP1", {});
    drawTerm("SinglePole", "PP1", {});
    EXPECT_EQ(references(database()).size(), 1u);
    EXPECT_EQ(zentatest::pendingModalAnswers(), 0);
}

TEST_F(PanelBuilderTest, EquipmentListShowsEachPanelOnce)
{
    PatchArgs args;
    // 24 rows of one patch panel still yield a single equipment row.
    args.quantity = "24";
    pushInput("0,0");
    drawPatch(args);
    pushInput("50,0");
    // HDMI appears twice in the type list.
    drawTerm("TermPanel", "TP1", {"HDMI", "RJ45", "HDMI"});

    const QList<EquipmentItem> rows = AutoCAD_Get::GetEquipmentList();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].Type, "Patch Panel");
    EXPECT_EQ(rows[0].Sysname, "PP1");
    // The patch panel's Height is the default rackUnits "1", and Size is the quantity.
    EXPECT_EQ(rows[0].Model, "Patch Panel, Size is 24, Depth is 80, Connectors: RJ45");
    EXPECT_EQ(rows[0].Height, "1");
    EXPECT_EQ(rows[0].Width, "19");
    EXPECT_EQ(rows[0].Depth, "80");
    EXPECT_EQ(rows[1].Type, "Termination Panel");
    EXPECT_EQ(rows[1].Sysname, "TP1");
    // The termination Model repeats the comma-joined list with its trailing comma, and its depth
    // is drawTerm's fixed 80.
    EXPECT_EQ(rows[1].Model, "Term Panel with connectors:HDMI,RJ45,HDMI,, depth is 80");
    EXPECT_EQ(rows[2].Type, "Panel Connector");
    EXPECT_EQ(rows[2].Model, "HDMI");
    // Panel connectors are grouped by type: the two HDMI entries become one row of quantity 2, in
    // the order of first appearance.
    EXPECT_EQ(rows[2].Quantity, "2");
    EXPECT_EQ(rows[3].Model, "RJ45");
    EXPECT_EQ(rows[3].Quantity, "1");
}

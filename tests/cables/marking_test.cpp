// Cable-end markers end to end: sample devices placed, outputs then inputs picked by crossing
// windows, the cables read back through the cable list; pairing, numbering, the duplicate
// refusal and the marker circles removed.
#include <QMessageBox>

#include <algorithm>
#include <memory>

#include "Classes/AutoCAD/CreateFeather.h"
#include "GUI/autocad_create.h"
#include "GUI/autocad_get.h"
#include "cables_support.h"

using namespace cables;

namespace {

class Marking : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        zentatest::buildSampleCatalogue();
        // Two cameras on the left, two decoders on the right, 40 apart.
        zentatest::placeCatalogueDevice("Altrivox", "AX-CAM20", "CAM1", 0, 0);
        zentatest::placeCatalogueDevice("Altrivox", "AX-CAM20", "CAM2", 0, -40);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC1", 200, 0, {}, {},
                                        "R1, Unit 5, FRONT");
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC2", 200, -40, {}, {},
                                        "R1, Unit 7, FRONT");
    }

    // Markers and marker texts (objects with marker data) per cable number.
    std::map<std::string, int> markersPerNumber()
    {
        std::map<std::string, int> count;
        for (const auto& line : zentatest::polylines(database()))
            if (!markerOf(line.id).empty())
                ++count[markerOf(line.id)];
        for (const auto& text : zentatest::mtexts(database()))
            if (!markerOf(text.id).empty())
                ++count[markerOf(text.id)];
        return count;
    }
};

struct ShapeCase
{
    const char* shape;
    int objectsPerCable; // outlines and marker texts
};

class MarkingShapes : public Marking, public ::testing::WithParamInterface<ShapeCase>
{
};

TEST_P(MarkingShapes, TwoCablesReadBackThroughTheCableList)
{
    answerPicks({{kCameraOutX, -6}, {kCameraOutX, -46}}, {{kDecoderInX, -6}, {kDecoderInX, -46}});
    AutoCAD_Create::CreateFeather(GetParam().shape, "C-", "7", "", false, true);

    const QList<CableItem> list = AutoCAD_Get::GetCableList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Id, "1");
    EXPECT_EQ(list[0].CableNumber, "C-7");
    EXPECT_EQ(list[0].SysnameOut, "CAM1");
    EXPECT_EQ(list[0].LocationOut, "Hall");
    EXPECT_EQ(list[0].ModelOut, "Altrivox AX-CAM20");
    EXPECT_EQ(list[0].SysnameIn, "DEC1");
    EXPECT_EQ(list[0].LocationIn, "R1, Unit 5, FRONT");
    EXPECT_EQ(list[0].ModelIn, "Altrivox dm-100");
    EXPECT_FALSE(list[0].ConnectorOut.isEmpty());
    EXPECT_FALSE(list[0].ConnectorIn.isEmpty());
    EXPECT_EQ(list[1].Id, "2");
    EXPECT_EQ(list[1].CableNumber, "C-8");
    EXPECT_EQ(list[1].SysnameOut, "CAM2");
    EXPECT_EQ(list[1].SysnameIn, "DEC2");

    // Two cable-number texts per cable: right of the output end (a right edge), left of the
    // input end (a left edge).
    QMap<QString, CableListMethods::CablePlacement> placements;
    CableListMethods::GetCableList(placements);
    ASSERT_EQ(placements.value("C-7").objects.size(), 2);
    const auto outText = zentatest::mtextOf(placements.value("C-7").objects[0]);
    const auto inText = zentatest::mtextOf(placements.value("C-7").objects[1]);
    EXPECT_EQ(outText.contents, "C-7");
    EXPECT_EQ(zentatest::pointText(outText.location.x, outText.location.y), "27,-4");
    EXPECT_EQ(zentatest::pointText(inText.location.x, inText.location.y), "165,-4");
    EXPECT_DOUBLE_EQ(outText.height, 1.8);
    EXPECT_EQ(reportOf(outText.id), reportOf(inText.id));

    const int perCable = GetParam().objectsPerCable;
    std::map<std::string, int> expected;
    if (perCable > 0)
        expected = {{"C-7", perCable}, {"C-8", perCable}};
    EXPECT_EQ(markersPerNumber(), expected);
    EXPECT_EQ(zentatest::circles(database()).live, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MarkingShapes,
                         ::testing::Values(ShapeCase{"Arrow", 2}, ShapeCase{"Feather", 4},
                                           ShapeCase{"Hexagon", 4}, ShapeCase{"Rectangle", 4},
                                           ShapeCase{"Rounded", 4}, ShapeCase{"Circle", 0},
                                           ShapeCase{"arrow", 0}),
                         [](const auto& paramInfo) {
                             return std::string(paramInfo.param.shape) + "Shape";
                         });

TEST_F(Marking, MarkersNameTheFarEnd)
{
    answerPicks({{kCameraOutX, -6}}, {{kDecoderInX, -6}});
    AutoCAD_Create::CreateFeather("Feather", "", "1", "", false, false);
    std::vector<std::string> texts;
    for (const auto& text : zentatest::mtexts(database()))
        if (!markerOf(text.id).empty())
            texts.push_back(text.contents.substr(0, text.contents.find(' ')));
    // Output marker first (names the decoder), then the input marker (names the camera).
    EXPECT_EQ(texts, (std::vector<std::string>{"DEC1", "CAM1"}));
}

TEST_F(Marking, ArrowOutlineOnARightEdgeFollowsItsTable)
{
    answerPicks({{kCameraOutX, -6}}, {{kDecoderInX, -6}});
    AutoCAD_Create::CreateFeather("Arrow", "", "1", "", false, false);
    const auto lines = zentatest::polylines(database());
    ASSERT_EQ(lines.size(), 2u);
    // P = (22, -6), side right, flag clear: Q = (47, -6), h = 3.2.
    EXPECT_EQ(lines[0].points(),
              (std::vector<std::string>{"22,-6", "47,-6", "45.4,-9.2", "46.9,-9.2", "48.5,-6",
                                        "46.9,-2.8", "45.4,-2.8", "47,-6"}));
    EXPECT_FALSE(lines[0].closed);
    // The input end at (178, -6) on a left edge, flag clear (pointing into its block):
    // Q = (153, -6).
    EXPECT_EQ(lines[1].points(),
              (std::vector<std::string>{"178,-6", "154.6,-6", "153,-9.2", "151.5,-9.2", "153.1,-6",
                                        "151.5,-2.8", "153,-2.8", "154.6,-6"}));
}

TEST_F(Marking, ThreeOutputsTwoInputsPairTopToBottom)
{
    answerPicks({{kCameraOutX, -46}, {kCameraOutX, -6}, {kCameraOutX, -10}},
                {{kDecoderInX, -46}, {kDecoderInX, -6}});
    AutoCAD_Create::CreateFeather("Rectangle", "C-", "x", "", false, true);
    const QList<CableItem> list = AutoCAD_Get::GetCableList();
    ASSERT_EQ(list.size(), 2);
    // A start that is no integer numbers from 0; the two highest outputs are paired.
    EXPECT_EQ(list[0].CableNumber, "C-0");
    EXPECT_EQ(list[0].SysnameOut, "CAM1");
    EXPECT_EQ(list[0].SysnameIn, "DEC1");
    EXPECT_EQ(list[1].CableNumber, "C-1");
    EXPECT_EQ(list[1].SysnameOut, "CAM1");
    EXPECT_EQ(list[1].SysnameIn, "DEC2");
    EXPECT_NE(list[0].ConnectorOut, list[1].ConnectorOut);
    EXPECT_EQ(zentatest::circles(database()).live, 0);
}

TEST_F(Marking, StubCrossedAtBothPromptsBelongsToNeither)
{
    answerPicks({{kCameraOutX, -6}, {kCameraOutX, -46}}, {{kCameraOutX, -6}, {kDecoderInX, -6}});
    AutoCAD_Create::CreateFeather("Arrow", "", "1", "", false, false);
    const QList<CableItem> list = AutoCAD_Get::GetCableList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].SysnameOut, "CAM2");
    EXPECT_EQ(zentatest::circles(database()).live, 0);
}

TEST_F(Marking, EscapeAtTheOutputPromptStillAsksForInputs)
{
    zhost::pushInput(windowAround(kCameraOutX, -6));
    zhost::pushInput("escape");
    zhost::pushInput(windowAround(kDecoderInX, -6));
    zhost::pushInput("enter");
    AutoCAD_Create::CreateFeather("Arrow", "N", "3", "/A", false, false);
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"N3/A"}));
}

TEST_F(Marking, NoInputsDrawNothingAndRemoveTheCircles)
{
    answerPicks({{kCameraOutX, -6}, {kCameraOutX, -46}}, {});
    AutoCAD_Create::CreateFeather("Arrow", "", "1", "", false, true);
    EXPECT_TRUE(cableNumbers().empty());
    EXPECT_TRUE(zentatest::polylines(database()).empty());
    EXPECT_EQ(zentatest::circles(database()).live, 0);
}

TEST_F(Marking, DuplicateNumberStopsTheRun)
{
    addCableText(L"C-8", 500);
    answerPicks({{kCameraOutX, -6}, {kCameraOutX, -10}, {kCameraOutX, -46}},
                {{kDecoderInX, -6}, {kDecoderInX, -46}, {222, -6}});
    auto box = zentatest::clickInNextModal(
        "OK", "Duplicate element", "The cable number C-8 already exists. Operation stopped");
    AutoCAD_Create::CreateFeather("Feather", "C-", "7", "", false, true);
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(box->text, "The cable number C-8 already exists. Operation stopped");
    std::vector<std::string> numbers = cableNumbers();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"C-7", "C-8"}));
    EXPECT_EQ(zentatest::circles(database()).live, 0);
}

TEST_F(Marking, DuplicateTestIsExactAndCanBeSwitchedOff)
{
    addCableText(L"C-07", 500);
    addCableText(L"C-8", 510);
    answerPicks({{kCameraOutX, -6}, {kCameraOutX, -46}}, {{kDecoderInX, -6}, {kDecoderInX, -46}});
    AutoCAD_Create::CreateFeather("Arrow", "C-", "7", "", false, false);
    // C-07 does not stop C-7, and without the check C-8 is written again and listed once.
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"C-07", "C-8", "C-7"}));
}

// A prefix that puts the report data of the number texts over the host's 16,383 bytes, in
// ASCII and in three-byte characters: the cable is refused whole, with a box, nothing drawn.
TEST_F(Marking, ACableWhoseDataTheHostRefusesIsNotDrawn)
{
    for (const QString& prefix : {QString(16300, QChar(u'C')), QString(5450, QChar(0x20AC))}) {
        const size_t texts = zentatest::mtexts(database()).size();
        answerPicks({{kCameraOutX, -6}, {kCameraOutX, -46}},
                    {{kDecoderInX, -6}, {kDecoderInX, -46}});
        const QString message =
            "The drawing cannot take the data of cable " + prefix + "1. Nothing was drawn.";
        auto box = zentatest::clickInNextModal("OK", "Error", message);
        AutoCAD_Create::CreateFeather("Feather", prefix, "1", "", false, true);
        EXPECT_TRUE(box->answered);
        EXPECT_EQ(box->text, message);
        EXPECT_TRUE(zentatest::polylines(database()).empty());
        EXPECT_EQ(zentatest::mtexts(database()).size(), texts);
        EXPECT_EQ(zentatest::circles(database()).live, 0);
        EXPECT_TRUE(cableNumbers().empty());
    }
}

TEST_F(Marking, WithoutDocumentNothingHappens)
{
    AcApDocument* current = zhost::currentDocument();
    zhost::setCurrentDocument(nullptr);
    AutoCAD_Create::CreateFeather("Arrow", "", "1", "", false, true);
    zhost::setCurrentDocument(current);
    EXPECT_TRUE(zentatest::polylines(database()).empty());
}

} // namespace

namespace {

// Erases every entity of the block definition of the reference and its attributes: the
// reference is left without extents.
void emptyDefinitionOf(const AcDbObjectId& referenceId)
{
    AcDbBlockReference* reference = nullptr;
    ASSERT_EQ(acdbOpenObject(reference, referenceId, AcDb::kForRead), Acad::eOk);
    const AcDbObjectId definitionId = reference->blockTableRecord();
    std::vector<AcDbObjectId> ids;
    std::unique_ptr<AcDbObjectIterator> attributes(reference->attributeIterator());
    for (attributes->start(); !attributes->done(); attributes->step())
        ids.push_back(attributes->objectId());
    reference->close();
    AcDbBlockTableRecord* definition = nullptr;
    ASSERT_EQ(acdbOpenObject(definition, definitionId, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* it = nullptr;
    ASSERT_EQ(definition->newIterator(it), Acad::eOk);
    for (it->start(); !it->done(); it->step()) {
        AcDbObjectId id;
        it->getEntityId(id);
        ids.push_back(id);
    }
    delete it;
    definition->close();
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenObject(entity, id, AcDb::kForWrite), Acad::eOk);
        entity->erase();
        entity->close();
    }
}

TEST_F(Marking, BlockWithoutExtentsStopsTheRunWithNothingLeftOpen)
{
    const AcDbObjectId camera = zentatest::blockReferences(database())[0].id;
    // While the last input prompt waits, the camera's definition loses every entity, so its
    // reference has no extents when the cables are numbered.
    int inputPrompts = 0;
    zhost::setCommandLineSink([&](const std::string& text) {
        if (text.find("input side") != std::string::npos && ++inputPrompts == 3)
            emptyDefinitionOf(camera);
    });
    answerPicks({{kCameraOutX, -6}}, {{kDecoderInX, -6}});
    AutoCAD_Create::CreateFeather("Feather", "C-", "1", "", false, true);
    zhost::setCommandLineSink(nullptr);
    EXPECT_EQ(inputPrompts, 3);
    EXPECT_TRUE(cableNumbers().empty());
    EXPECT_TRUE(zentatest::polylines(database()).empty());
    EXPECT_EQ(zentatest::circles(database()).live, 0);
    EXPECT_EQ(zhost::totalLockDepth(), 0);
    // The fixture's tear-down checks that no object was left open.
}

} // namespace

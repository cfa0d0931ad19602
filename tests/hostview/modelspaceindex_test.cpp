// The index the view draws by follows each change of the drawing: after generated edits (entities
// added, moved, changed, erased and back, attributes rewritten, the block of many references
// redefined) it finds what a fresh index of the drawing finds, and reads the drawing again only
// when the drawing can no longer tell what changed.
#include "zentatest.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hostview_support.h"
#include "modelspaceindex.h"
#include "viewdrawings.h"

using namespace hostview;
using viewdrawings::Edit;

namespace {

// What the index finds in rectangles of every size over the drawing is what a fresh index
// finds, in the same order.
void expectAsFresh(const ModelSpaceIndex& index, viewdrawings::Choices& choices,
                   const std::string& where)
{
    const ModelSpaceIndex fresh(workingDb());
    EXPECT_TRUE(index.upToDate()) << where;
    EXPECT_EQ(index.size(), fresh.size()) << where;
    EXPECT_EQ(index.entitiesIn(QRectF(-1e6, -1e6, 2e6, 2e6)),
              fresh.entitiesIn(QRectF(-1e6, -1e6, 2e6, 2e6)))
        << where;
    for (int i = 0; i < 40; ++i) {
        const double w = std::pow(10.0, choices.real(-1.0, 3.0));
        const double h = std::pow(10.0, choices.real(-1.0, 3.0));
        const QRectF world(choices.real(-300, 1100), choices.real(-250, 750), w, h);
        EXPECT_EQ(index.entitiesIn(world), fresh.entitiesIn(world)) << where << ", rectangle " << i;
    }
}

struct Drawing
{
    explicit Drawing(std::uint32_t seed, int entities = 300)
        : choices(seed)
        , tall(viewdrawings::defineTallBlock(workingDb()))
        , editor(workingDb(), tall)
    {
        for (int i = 0; i < entities; ++i)
            viewdrawings::addSomething(workingDb(), choices, tall, -100, -50, 900, 550);
    }
    viewdrawings::RandomChoices choices;
    AcDbObjectId tall;
    viewdrawings::Editor editor;
};

} // namespace

class ModelSpaceIndexFollows : public ZentaTest
{
};

TEST_F(ModelSpaceIndexFollows, EachKindOfEditFindsWhatAFreshIndexFinds)
{
    struct Case
    {
        const char* what;
        Edit kind;
    };
    const Case cases[] = {
        {"entities added", Edit::kAdd},
        {"entities moved and turned", Edit::kMove},
        {"widths, heights, texts and radii changed", Edit::kChange},
        {"entities erased", Edit::kErase},
        {"erased entities brought back", Edit::kUnerase},
        {"attributes rewritten", Edit::kAttribute},
        {"the block of many references redefined", Edit::kDefinition},
    };
    Drawing drawing(20261216);
    ModelSpaceIndex index(workingDb());
    for (const Case& c : cases) {
        for (int round = 0; round < 6; ++round) {
            const int edits = 1 + static_cast<int>(drawing.choices.below(6));
            // Unerasing needs as much erased first.
            for (int i = 0; i < edits && c.kind == Edit::kUnerase; ++i)
                drawing.editor.apply(Edit::kErase, drawing.choices);
            for (int i = 0; i < edits; ++i)
                EXPECT_TRUE(drawing.editor.apply(c.kind, drawing.choices)) << c.what;
            index.update();
            expectAsFresh(index, drawing.choices,
                          std::string(c.what) + ", round " + std::to_string(round));
        }
    }
    EXPECT_EQ(index.rebuilds(), 1) << "each change followed, the drawing never read again";
}

// What has no bounds to place (a polyline of no vertex) is in every answer; it follows its
// edits too: erased, it goes; given a vertex, it takes its place.
TEST_F(ModelSpaceIndexFollows, EntitiesWithoutBoundsFollowTheirEdits)
{
    Drawing drawing(20261218, 60);
    std::vector<AcDbObjectId> bare;
    for (int i = 0; i < 3; ++i)
        bare.push_back(viewdrawings::appendTo(workingDb(), new AcDbPolyline()));
    ModelSpaceIndex index(workingDb());
    const QRectF far(5000, 5000, 1, 1);
    EXPECT_EQ(index.entitiesIn(far), bare) << "each in every answer";
    const auto edit = [&](AcDbObjectId id, auto change) {
        AcDbPolyline* polyline = nullptr;
        ASSERT_EQ(acdbOpenObject(polyline, id, AcDb::kForWrite), Acad::eOk);
        change(polyline);
        polyline->close();
    };
    edit(bare[1], [](AcDbPolyline* p) { p->erase(); });
    edit(bare[0], [](AcDbPolyline* p) { p->addVertexAt(0, AcGePoint2d(40, 40)); });
    index.update();
    expectAsFresh(index, drawing.choices, "erased and given a vertex");
    EXPECT_EQ(index.entitiesIn(far), std::vector<AcDbObjectId>{bare[2]});
    EXPECT_EQ(index.rebuilds(), 1);
}

TEST_F(ModelSpaceIndexFollows, MixedEditsFindWhatAFreshIndexFinds)
{
    Drawing drawing(20261217);
    ModelSpaceIndex index(workingDb());
    for (int round = 0; round < 40; ++round) {
        const int edits = 1 + static_cast<int>(drawing.choices.below(12));
        for (int i = 0; i < edits; ++i)
            drawing.editor.apply(
                static_cast<Edit>(drawing.choices.below(static_cast<unsigned>(Edit::kCount))),
                drawing.choices);
        index.update();
        expectAsFresh(index, drawing.choices, "round " + std::to_string(round));
    }
}

TEST_F(ModelSpaceIndexFollows, ADrawingThatGrowsManyTimesOverGetsAGridOfItsOwn)
{
    Drawing drawing(20261218, 20);
    ModelSpaceIndex index(workingDb());
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 200; ++i)
            viewdrawings::addSomething(workingDb(), drawing.choices, drawing.tall, -1000, -800,
                                       3000, 2000);
        index.update();
        expectAsFresh(index, drawing.choices, "round " + std::to_string(round));
    }
    EXPECT_GT(index.rebuilds(), 1);
}

TEST_F(ModelSpaceIndexFollows, AnEntityHeldOpenForWriteIsTakenInOnceClosed)
{
    Drawing drawing(20261219, 50);
    ModelSpaceIndex index(workingDb());
    AcDbEntity* held = drawing.editor.openSome(drawing.choices);
    ASSERT_NE(held, nullptr);
    held->transformBy(AcGeMatrix3d::translation(AcGeVector3d(300, 200, 0)));
    index.update();
    EXPECT_FALSE(index.upToDate()) << "it waits for the command to close it";
    // A new index made meanwhile waits for it too.
    EXPECT_FALSE(ModelSpaceIndex(workingDb()).upToDate());
    held->close();
    index.update();
    expectAsFresh(index, drawing.choices, "once closed");
    // One new, held open for write while a later one joins: it keeps its place before it.
    const AcDbObjectId first = append(line(10, 10, 500, 300));
    const AcDbObjectId later = append(line(20, 10, 510, 300));
    AcDbEntity* writing = nullptr;
    ASSERT_EQ(acdbOpenObject(writing, first, AcDb::kForWrite), Acad::eOk);
    index.update();
    writing->close();
    index.update();
    expectAsFresh(index, drawing.choices, "the new one closed");
    const std::vector<AcDbObjectId> found = index.entitiesIn(QRectF(25, 15, 1, 1));
    const auto at = std::find(found.begin(), found.end(), first);
    EXPECT_TRUE(at != found.end() && std::find(at, found.end(), later) != found.end());
    EXPECT_EQ(index.rebuilds(), 1);
}

TEST_F(ModelSpaceIndexFollows, ADrawingChangedBeyondWhatItRemembersIsReadAgain)
{
    Drawing drawing(20261220, 50);
    ModelSpaceIndex index(workingDb());
    const unsigned long long before = zhost::changeCount(workingDb());
    const AcDbObjectId a = append(line(0, 0, 10, 0)), b = append(line(0, 5, 10, 5));
    std::vector<AcDbObjectId> changed;
    ASSERT_TRUE(zhost::changedObjectsSince(workingDb(), before, changed));
    EXPECT_EQ(changed, (std::vector<AcDbObjectId>{a, b}));
    // Two objects changed by turns, more times than the drawing remembers.
    AcDbLine* first = nullptr;
    AcDbLine* second = nullptr;
    ASSERT_EQ(acdbOpenObject(first, a, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(second, b, AcDb::kForWrite), Acad::eOk);
    for (int i = 0; i < 40000; ++i) {
        first->setColorIndex(static_cast<Adesk::UInt16>(1 + i % 7));
        second->setColorIndex(static_cast<Adesk::UInt16>(1 + i % 7));
    }
    first->setEndPoint(AcGePoint3d(700, 400, 0));
    first->close();
    second->close();
    EXPECT_FALSE(zhost::changedObjectsSince(workingDb(), before, changed));
    ASSERT_TRUE(
        zhost::changedObjectsSince(workingDb(), zhost::changeCount(workingDb()) - 2, changed));
    EXPECT_EQ(changed, (std::vector<AcDbObjectId>{b, a}));
    EXPECT_FALSE(
        zhost::changedObjectsSince(workingDb(), zhost::changeCount(workingDb()) + 1, changed))
        << "a count the drawing has not reached";
    index.update();
    EXPECT_EQ(index.rebuilds(), 2);
    expectAsFresh(index, drawing.choices, "read again");
}

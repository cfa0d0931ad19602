// The view's end-point snap looks near the cursor only, through its index: it finds what the
// plain reference (every snap point of the drawing looked at) finds, over generated drawings with
// references whose insertion points lie far from what they draw, nested and turned, before and
// after edits.
#include "zentatest.h"

#include <cmath>
#include <string>

#include "hostview_support.h"
#include "modelspaceindex.h"
#include "snappoints.h"
#include "snapreference.h"
#include "viewdrawings.h"

using namespace hostview;

namespace {

// Cursor points near snap points and anywhere, each judged against the plain reference.
void expectAsReference(const ModelSpaceIndex& index, viewdrawings::RandomChoices& choices,
                       const std::string& where)
{
    const std::vector<AcGePoint3d> all = snapreference::allPoints(workingDb());
    ASSERT_FALSE(all.empty());
    int found = 0;
    for (int i = 0; i < 200; ++i) {
        const double radius = std::vector<double>{0.5, 2.0, 8.0}[choices.below(3)];
        QPointF at(choices.real(-150, 950), choices.real(-100, 600));
        if (i % 2 == 0) {
            const AcGePoint3d& p = all[choices.below(static_cast<unsigned>(all.size()))];
            at = QPointF(p.x + choices.real(-radius, radius), p.y + choices.real(-radius, radius));
        }
        const double expected = snapreference::nearestDistance(all, at.x(), at.y(), radius);
        QPointF snap;
        const bool snapped = SnapPoints::nearest(index, at, radius, snap);
        EXPECT_EQ(snapped, expected >= 0) << where << ", point " << i;
        if (snapped && expected >= 0) {
            EXPECT_NEAR(std::hypot(snap.x() - at.x(), snap.y() - at.y()), expected, 1e-9)
                << where << ", point " << i;
            ++found;
        }
    }
    EXPECT_GT(found, 60) << where;
}

} // namespace

class SnapNearTheCursor : public ZentaTest
{
};

TEST_F(SnapNearTheCursor, FindsWhatLookingAtEverySnapPointFinds)
{
    viewdrawings::RandomChoices choices(20261221);
    const AcDbObjectId tall = viewdrawings::defineTallBlock(workingDb());
    for (int i = 0; i < 200; ++i)
        viewdrawings::addSomething(workingDb(), choices, tall, -100, -50, 900, 550);
    // A block drawn far from its origin, and one holding a turned reference of it.
    const AcDbObjectId far = addBlock(L"FAR");
    append(line(40, 40, 60, 45), L"FAR");
    append(new AcDbCircle(AcGePoint3d(50, 55, 0), AcGeVector3d::kZAxis, 3), L"FAR");
    const AcDbObjectId nest = addBlock(L"NEST");
    auto* inner = new AcDbBlockReference(AcGePoint3d(-30, 10, 0), far);
    inner->setRotation(0.8);
    append(inner, L"NEST");
    append(line(-80, -70, -75, -60), L"NEST");
    for (int i = 0; i < 40; ++i) {
        auto* reference = new AcDbBlockReference(
            AcGePoint3d(choices.real(-100, 900), choices.real(-50, 550), 0), i % 2 ? far : nest);
        reference->setRotation(choices.real(0, 6.28));
        append(reference);
    }
    ModelSpaceIndex index(workingDb());
    expectAsReference(index, choices, "as drawn");
    viewdrawings::Editor editor(workingDb(), tall);
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 10; ++i)
            editor.apply(static_cast<viewdrawings::Edit>(
                             choices.below(static_cast<unsigned>(viewdrawings::Edit::kCount))),
                         choices);
        index.update();
        expectAsReference(index, choices, "after edits, round " + std::to_string(round));
    }
}

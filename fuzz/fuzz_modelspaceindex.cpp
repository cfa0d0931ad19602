// The index the host's view draws by, following edits, against a fresh index of the drawing:
// whatever the bytes choose (entities of the kinds that draw past the host's extents added,
// moved, changed, erased and brought back, attributes rewritten, the block of many references
// redefined, an entity held open for write while the index looks), the index finds in every
// rectangle what a fresh index finds, in the same order, and the snap it serves finds what
// looking at every snap point of the drawing finds.
#include <cmath>
#include <cstdlib>

#include "common.h"
#include "modelspaceindex.h"
#include "snappoints.h"
#include "snapreference.h"
#include "viewdrawings.h"

namespace {

void expectAsFresh(const ModelSpaceIndex& index, AcDbDatabase* db,
                   viewdrawings::ByteChoices& choices)
{
    const ModelSpaceIndex fresh(db);
    if (index.upToDate() != fresh.upToDate() || index.size() != fresh.size())
        std::abort();
    const QRectF everything(-1e7, -1e7, 2e7, 2e7);
    if (index.entitiesIn(everything) != fresh.entitiesIn(everything))
        std::abort();
    for (int i = 0; i < 8; ++i) {
        const QRectF world(choices.real(-300, 1100), choices.real(-250, 750),
                           std::pow(10.0, choices.real(-2.0, 3.0)),
                           std::pow(10.0, choices.real(-2.0, 3.0)));
        if (index.entitiesIn(world) != fresh.entitiesIn(world))
            std::abort();
    }
    const std::vector<AcGePoint3d> all = snapreference::allPoints(db);
    for (int i = 0; i < 8; ++i) {
        const double radius = choices.real(0.1, 10.0);
        QPointF at(choices.real(-150, 950), choices.real(-100, 600));
        if (!all.empty() && choices.below(2) == 0) {
            const AcGePoint3d& p = all[choices.below(static_cast<unsigned>(all.size()))];
            at = QPointF(p.x + choices.real(-radius, radius), p.y + choices.real(-radius, radius));
        }
        const double expected = snapreference::nearestDistance(all, at.x(), at.y(), radius);
        QPointF snap;
        const bool snapped = SnapPoints::nearest(index, at, radius, snap);
        if (snapped != (expected >= 0)
            || (snapped
                && std::fabs(std::hypot(snap.x() - at.x(), snap.y() - at.y()) - expected) > 1e-9))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::startHost();
    viewdrawings::ByteChoices choices(data, size);
    AcDbDatabase db;
    const AcDbObjectId tall = viewdrawings::defineTallBlock(&db);
    const int entities = static_cast<int>(choices.below(60));
    for (int i = 0; i < entities; ++i)
        viewdrawings::addSomething(&db, choices, tall, -100, -50, 900, 550);
    ModelSpaceIndex index(&db);
    viewdrawings::Editor editor(&db, tall);
    const auto kinds = static_cast<unsigned>(viewdrawings::Edit::kCount);
    for (int step = 0; step < 64 && !choices.exhausted(); ++step) {
        const unsigned kind = choices.below(kinds + 1);
        if (kind < kinds) {
            editor.apply(static_cast<viewdrawings::Edit>(kind), choices);
        } else if (AcDbEntity* held = editor.openSome(choices)) {
            // Changed while held open for write: the index waits for it to be closed.
            held->transformBy(AcGeMatrix3d::translation(
                AcGeVector3d(choices.real(-50, 50), choices.real(-50, 50), 0)));
            index.update();
            if (index.upToDate())
                std::abort();
            held->close();
        }
        if (choices.below(3) == 0) {
            index.update();
            expectAsFresh(index, &db, choices);
        }
    }
    index.update();
    expectAsFresh(index, &db, choices);
    fuzzsupport::abortIfObjectsOpen();
    return 0;
}

/*
 * Drags a new block reference with the cursor and, once the user picks a point, appends it to
 * model space and hands it to the caller. The constructor builds the reference only for a non-null
 * block id. doIt runs the drag, in which sampler reads each cursor point and update moves the
 * reference there. insert runs a jig on the stack and takes the reference from it only after the
 * append succeeds; on every other path the jig's destructor deletes it.
 */
#include "Classes/Jigs/Jigs.h"

#include "Classes/Attributes/CommonMethods.h"

DeviceJig::DeviceJig(const AcDbObjectId& blockId)
    : mBlockId(blockId)
    , mPosition(AcGePoint3d::kOrigin)
{
    // A null block id leaves mReference null, so doIt returns kCancel without dragging and insert
    // returns null.
    if (!mBlockId.isNull())
        mReference = new AcDbBlockReference(mPosition, mBlockId);
}

DeviceJig::~DeviceJig()
{
    // A reference still owned here never reached the drawing.
    delete mReference;
}

AcEdJig::DragStatus DeviceJig::doIt(AcGePoint3d& point)
{
    AcEdJig::DragStatus status = AcEdJig::kCancel;
    if (mReference)
        status = drag();
    // Written on every outcome, cancel included; the origin when no sample ever moved it.
    point = mPosition;
    return status;
}

AcEdJig::DragStatus DeviceJig::sampler()
{
    setUserInputControls(static_cast<AcEdJig::UserInputControls>(AcEdJig::kAccept3dCoordinates
                                                                 | AcEdJig::kNullResponseAccepted));
    // Starting from the current position keeps it when the answer is not a point.
    AcGePoint3d point = mPosition;
    const AcEdJig::DragStatus status = acquirePoint(point, mPosition);
    // An unchanged point reports kNoChange, so update and the redraw it triggers run only when the
    // cursor really moved.
    if (point.isEqualTo(mPosition))
        return AcEdJig::kNoChange;
    mPosition = point;
    return status;
}

Adesk::Boolean DeviceJig::update()
{
    if (!mReference)
        return false;
    mReference->setPosition(mPosition);
    return true;
}

AcDbEntity* DeviceJig::entity() const
{
    return mReference;
}

// Gives the same pointer as entity().
AcDbEntity* DeviceJig::getEntity() const
{
    return mReference;
}

AcDbBlockReference* DeviceJig::InsertBlockWithJig(AcDbObjectId blockId)
{
    return insert(blockId, nullptr);
}

AcDbBlockReference* DeviceJig::InsertBlockWithJig(AcDbObjectId blockId, AcGePoint3d& point)
{
    return insert(blockId, &point);
}

AcDbBlockReference* DeviceJig::insert(AcDbObjectId blockId, AcGePoint3d* point)
{
    DeviceJig jig(blockId);
    AcGePoint3d picked;
    // Any answer but an accepted point returns before the out-parameter is touched.
    if (jig.doIt(picked) != AcEdJig::kNormal)
        return nullptr;
    if (point)
        *point = picked;

    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    zenta::OpenedObject<AcDbBlockTableRecord> space;
    if (CommonMethods::GetModelSpace(space, db, AcDb::kForWrite) != Acad::eOk)
        return nullptr;
    // On a refused append the jig still owns the reference and discards it.
    if (space->appendAcDbEntity(jig.mReference) != Acad::eOk)
        return nullptr;
    // Clearing the jig's pointer before it goes keeps its destructor from deleting a reference the
    // database now holds.
    AcDbBlockReference* reference = jig.mReference;
    jig.mReference = nullptr;
    return reference;
}

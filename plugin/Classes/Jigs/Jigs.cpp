#include "Jigs/Jigs.h"

DeviceJig::DeviceJig(AcDbObjectId const& blockId)
    : mBlockId(blockId), mPosition(AcGePoint3d::kOrigin)
{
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
    point = mPosition;
    return status;
}

AcEdJig::DragStatus DeviceJig::sampler()
{
    setUserInputControls(static_cast<AcEdJig::UserInputControls>(
        AcEdJig::kAccept3dCoordinates | AcEdJig::kNullResponseAccepted));
    // Starting from the current position keeps it when the answer is not a point.
    AcGePoint3d point = mPosition;
    const AcEdJig::DragStatus status = acquirePoint(point, mPosition);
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

AcDbEntity* DeviceJig::entity() const { return mReference; }

AcDbEntity* DeviceJig::getEntity() const { return mReference; }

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
    if (jig.doIt(picked) != AcEdJig::kNormal)
        return nullptr;
    if (point)
        *point = picked;

    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db)
        return nullptr;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return nullptr;
    AcDbBlockTableRecord* space = nullptr;
    if (table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite) != Acad::eOk) {
        table->close();
        return nullptr;
    }
    if (space->appendAcDbEntity(jig.mReference) != Acad::eOk) {
        // The jig still owns the reference and discards it.
        space->close();
        table->close();
        return nullptr;
    }
    AcDbBlockReference* reference = jig.mReference;
    jig.mReference = nullptr;
    space->close();
    table->close();
    return reference;
}

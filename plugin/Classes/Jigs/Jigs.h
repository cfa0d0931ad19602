#pragma once

#include "acdb.h"
#include "aced.h"
#include "dbents.h"
#include "gegeom.h"

// Drags a new reference of a block definition until the user picks its insertion point.
class DeviceJig : public AcEdJig
{
public:
    explicit DeviceJig(const AcDbObjectId& blockId);
    ~DeviceJig() override;

    DeviceJig(const DeviceJig&) = delete;
    DeviceJig& operator=(const DeviceJig&) = delete;

    // Runs the drag; the last accepted position is written to `point`.
    AcEdJig::DragStatus doIt(AcGePoint3d& point);

    AcEdJig::DragStatus sampler() override;
    Adesk::Boolean update() override;
    AcDbEntity* entity() const override;
    AcDbEntity* getEntity() const;

    // A new reference appended to model space and still open for write (the caller adds its
    // attributes and closes it), or null after Escape, Enter or a failed append.
    static AcDbBlockReference* InsertBlockWithJig(AcDbObjectId blockId);
    // As above; on acceptance the picked point is also written to `point`, otherwise it is
    // left untouched.
    static AcDbBlockReference* InsertBlockWithJig(AcDbObjectId blockId, AcGePoint3d& point);

private:
    static AcDbBlockReference* insert(AcDbObjectId blockId, AcGePoint3d* point);

    AcDbObjectId mBlockId;
    AcDbBlockReference* mReference = nullptr; // owned until handed to the caller
    AcGePoint3d mPosition;
};

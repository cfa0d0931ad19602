// A reference of a block dragged to its place, as placement drags it: each sample moves it to the
// point the user gives; Enter is taken. Shared by the interactive host's tests and benchmark.
#pragma once

#include "aced.h"
#include "dbents.h"

class ReferenceJig : public AcEdJig
{
public:
    explicit ReferenceJig(AcDbObjectId block)
        : m_reference(new AcDbBlockReference(AcGePoint3d(), block))
    {
    }
    ~ReferenceJig() override { delete m_reference; }
    ReferenceJig(const ReferenceJig&) = delete;
    ReferenceJig& operator=(const ReferenceJig&) = delete;

    DragStatus sampler() override
    {
        setUserInputControls(kNullResponseAccepted);
        AcGePoint3d point = m_position;
        const DragStatus status = acquirePoint(point);
        if (status != kNormal)
            return status;
        if (point == m_position)
            return kNoChange;
        m_position = point;
        return kNormal;
    }
    Adesk::Boolean update() override
    {
        m_reference->setPosition(m_position);
        return Adesk::kTrue;
    }
    AcDbEntity* entity() const override { return m_reference; }
    // The reference dragged, the caller's now.
    AcDbBlockReference* release()
    {
        AcDbBlockReference* reference = m_reference;
        m_reference = nullptr;
        return reference;
    }

private:
    AcDbBlockReference* m_reference;
    AcGePoint3d m_position;
};

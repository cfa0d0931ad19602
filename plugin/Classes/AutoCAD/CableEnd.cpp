/*
 * Places a cable's number text beside one of its ends, on the side away from the block the end
 * lies on, and asks whether the drawing takes a new cable's data before anything is drawn.
 * BlockRightOfEnd picks the side, NumberPosition turns it into a point, and DataAccepted warns the
 * user on refusal.
 */
#include "Classes/AutoCAD/CableEnd.h"

#include <QMessageBox>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"

std::optional<bool> CableEnd::BlockRightOfEnd(AcDbBlockReference* block, const AcGePoint3d& end)
{
    AcDbExtents extents;
    if (block->getGeomExtents(extents) != Acad::eOk)
        return std::nullopt;
    const AcDbExtents2d box(StaticGeometry::Point3dTo2d(extents.minPoint()),
                            StaticGeometry::Point3dTo2d(extents.maxPoint()));
    // The probe point steps right of the end and is tested against the block's 2D box. Example: an
    // end at x 100 on a 13-entity block tests x 106; on any other block it tests x 112.
    const double offset = StaticGeometry::GetQuantityOfEntities(block) == 13 ? 6.0 : 12.0;
    return StaticGeometry::IsPointInsideExtents2d(AcGePoint2d(end.x + offset, end.y), box);
}

AcGePoint2d CableEnd::NumberPosition(const AcGePoint3d& end, bool blockRight)
{
    // Example: an end at (100, 50) gives (87, 52) when the block lies to its right, else (105,
    // 52).
    return AcGePoint2d(end.x + (blockRight ? -13.0 : 5.0), end.y + 2.0);
}

bool CableEnd::DataAccepted(const QString& number, const AcString& outputEnd,
                            const AcString& inputEnd, bool markers)
{
    if (XDataClass::AcceptsNewCable(CommonMethods::formatQStringToAcString(number), outputEnd,
                                    inputEnd, markers))
        return true;
    QMessageBox::warning(nullptr, QStringLiteral("Error"),
                         QStringLiteral("The drawing cannot take the data of cable %1. Nothing "
                                        "was drawn.")
                             .arg(number));
    return false;
}

#pragma once

#include <QList>

#include <functional>

#include "Classes/Records/Assignment.h"
#include "arxhost.h"

// Reads and removes the equipment assignments stored in an object's
// "ZENTAEquipmentAssignment" extended data: triples of Family, Description, Quantity.
class EquipmentAssignmentsMethods
{
public:
    EquipmentAssignmentsMethods() = delete;

    // The object's assignments in stored order; Id is the object's old id as decimal text.
    static QList<Assignment> GetAssignmentsFromId(const AcDbObjectId& id);
    // The same for an entity the caller has open (for read at least).
    static QList<Assignment> GetAssignmentsFromEntity(AcDbEntity* entity);
    // The same texts without making records: family, description and quantity of each stored
    // triple in order (null for a text group without text); valid only during the call.
    static void
    VisitAssignmentTexts(AcDbEntity* entity,
                         const std::function<void(const ACHAR* family, const ACHAR* description,
                                                  const ACHAR* quantity)>& visit);
    // The assignments of every model-space entity of the working database, in model-space order.
    static QList<Assignment> GetAssignmentsFromDrawing();
    // Takes out the first stored triple equal to the assignment's (Id is not compared). The
    // caller holds the document lock.
    static void RemoveAssignmentsFromId(const AcDbObjectId& id, const Assignment& assignment);
};

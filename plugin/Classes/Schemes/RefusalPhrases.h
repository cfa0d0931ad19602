// How a refusal names the object that stopped an edit, as it reads after the item kept
// ("IC1 was not deleted: the number text of its cable C1 ...").
#pragma once

#include <QString>

#include "Classes/EquipmentList/EquipmentListMethods.h"

namespace RefusalPhrases {

// One of the item's own blocks: "its block", "its side view", "its block in rack R1".
inline QString OwnBlock(const EquipmentListMethods::BlockIdentity& identity)
{
    if (identity.type == QLatin1String("Rack Side"))
        return QStringLiteral("its side view");
    if (!identity.inRack)
        return QStringLiteral("its block");
    const QString rack = identity.location.section(QStringLiteral(", "), 0, 0);
    return rack.isEmpty() || identity.location == QLatin1String("not_found")
               ? QStringLiteral("its block in a rack")
               : QStringLiteral("its block in rack ") + rack;
}

inline QString NumberTextOf(const QString& number)
{
    return QStringLiteral("the number text of its cable ") + number;
}

inline QString MarkerOf(const QString& number)
{
    return number.isEmpty() ? QStringLiteral("a marker that names it")
                            : QStringLiteral("the marker of its cable ") + number;
}

// The item as a refusal names it.
inline QString Item(const QString& sysname)
{
    return sysname.isEmpty() ? QStringLiteral("An item without a name") : sysname;
}

} // namespace RefusalPhrases

#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "Classes/Records/EditRefusal.h"
#include "Classes/Records/EquipmentItem.h"

// Renames of the equipment table's devices, panels and racks, written into the drawing: every
// block of an item takes the new name, its cable ends and marker texts follow, and a rack's
// contents and cable ends move to the rack's new name.
//
// The drawing is read once for all items, before anything changes (blocks, cable list, marker
// texts; the objects each item writes are tried for write). The items' steps then run in list
// order on what was read, each as the drawing would stand after the steps before it (a device
// renamed after its rack takes the rack's new location), and only then is every changed object
// written, once. An item one of whose objects cannot be written keeps its name and everything
// else; when the host would refuse the new data of a cable, nothing changes.
class EquipmentRenames
{
public:
    EquipmentRenames() = delete;

    struct Outcome
    {
        // The items kept, in list order, each with the object that stopped it.
        QList<EditRefusal> refusals;
        // Not empty: the number of a cable whose new data the drawing cannot take; nothing was
        // changed.
        QString refusedCable;
    };

    // Gives the items the names given, one per item in list order.
    static Outcome RenameTo(const QList<EquipmentItem>& items, const QList<QString>& names);
    // Gives the items base + number (NewSysnames), the numbers skipping every name the drawing
    // keeps, a refused item's included.
    static Outcome RenameNumbered(const QList<EquipmentItem>& items, const QString& base,
                                  const QString& number);

    // The names a numbered rename gives: the base alone without a number, else base + the
    // numbers from the one read from `number` (0 when it holds none) on, one per record in list
    // order, skipping those that would give a name in `kept`.
    static QList<QString> NewSysnames(const QString& base, const QString& number, int count,
                                      const QSet<QString>& kept = {});
};

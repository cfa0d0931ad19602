#pragma once

#include <QList>
#include <QString>

#include "Classes/Records/Assignment.h"
#include "Classes/Records/CableItem.h"
#include "Classes/Records/EquipmentItem.h"

// The renames and deletions the schemes manager's tables ask for, written into the drawing, and
// the boxes that say which items were kept and why. Each operation reads the drawing once for
// all its records and finds their objects before it changes any, so a new name or number that
// equals the old one of a later record never catches what this run just renamed.
class SchemesListEdits
{
public:
    SchemesListEdits() = delete;

    // Erases the items' blocks and every cable with an end at one of their system names. An
    // item whose blocks, or a marker or text of whose cables, cannot be erased is left whole;
    // a "Delete" box names it and says why.
    static void DeleteEquipmentItems(const QList<EquipmentItem>& items);
    // Asks for a system name (and a first number) and gives it to the items' blocks and their
    // cable ends; a renamed rack moves the locations of what it holds. An item one of whose
    // objects cannot be written keeps its name and everything else; a "Rename" box names it.
    static void RenameEquipmentItems(const QList<EquipmentItem>& items);
    // The same with the names given (one per item, in order), without the dialog; an item that
    // is refused keeps its name. When the host would refuse the new data of a cable, nothing
    // changes and a box says which cable.
    static void RenameEquipmentItemsTo(const QList<EquipmentItem>& items,
                                       const QList<QString>& newNames);
    // Erases the markers and cable-number texts of the cables; a cable one of whose objects
    // cannot be erased is left whole and a "Delete" box names it.
    static void DeleteCableItems(const QList<CableItem>& cables);
    // Asks for prefix, start number and suffix and renumbers the cables in list order; says so
    // when the drawing cannot store the new numbers.
    static void RenameCableItems(const QList<CableItem>& cables);
    // Gives the cables the numbers, in list order; false, with nothing changed, when the
    // drawing cannot store them, or cannot change one of the cables (then `refusal` says which).
    static bool RenumberCableItems(const QList<CableItem>& cables, const QList<QString>& numbers,
                                   QString* refusal = nullptr);
    // Removes each assignment from the object its Id names.
    static void DeleteAssignments(const QList<Assignment>& assignments);

    // The numbers a cable rename gives: prefix + (start + place in the list) + suffix.
    static QList<QString> NewCableNumbers(const QString& prefix, const QString& start,
                                          const QString& suffix, int count);
};

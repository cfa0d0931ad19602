#pragma once

#include <QList>
#include <QString>

#include "Classes/Records/Assignment.h"
#include "Classes/Records/CableItem.h"
#include "Classes/Records/EquipmentItem.h"

// The renames and deletions the schemes manager's tables ask for, written into the drawing.
// Each operation finds the objects of all its records before it changes any, so a new name or
// number that equals the old one of a later record never catches what this run just renamed.
class SchemesListEdits
{
public:
    SchemesListEdits() = delete;

    // Erases the items' blocks and every cable with an end at one of their system names.
    static void DeleteEquipmentItems(const QList<EquipmentItem>& items);
    // Asks for a system name (and a first number) and gives it to the items' blocks and their
    // cable ends; a renamed rack moves the locations of what it holds.
    static void RenameEquipmentItems(const QList<EquipmentItem>& items);
    // The same with the names given (one per item, in order; NewSysnames makes them), without
    // the dialog. When the host would refuse the new data of a cable, nothing changes and a
    // box says which cable.
    static void RenameEquipmentItemsTo(const QList<EquipmentItem>& items,
                                       const QList<QString>& newNames);
    // Erases the markers and cable-number texts of the cables.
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

    // The names an equipment rename gives: the base alone without a number, else base + the
    // number read from `number` (0 when it holds none) + the record's place in the list.
    static QList<QString> NewSysnames(const QString& base, const QString& number, int count);
    // The numbers a cable rename gives: prefix + (start + place in the list) + suffix.
    static QList<QString> NewCableNumbers(const QString& prefix, const QString& start,
                                          const QString& suffix, int count);
};

#pragma once

#include <QString>

// Why an edit left an item as it was: the object of it that could not be opened for write.
struct EditRefusal
{
    // The item kept: "IC1", "Cable 2".
    QString item;
    // The object that stopped it, as it reads after the item: "its block", "the number text of
    // its cable C1".
    QString object;
    // On a locked layer; otherwise the host refused it for another reason.
    bool locked = true;

    // "IC1 was not deleted: the number text of its cable C1 is on a locked layer."; `done` is
    // the edit's past participle ("deleted", "renamed").
    QString sentence(const QString& done) const
    {
        return item + QStringLiteral(" was not ") + done + QStringLiteral(": ") + object
               + (locked ? QStringLiteral(" is on a locked layer.")
                         : QStringLiteral(" cannot be changed in the drawing."));
    }

    bool operator==(const EditRefusal& other) const
    {
        return item == other.item && object == other.object && locked == other.locked;
    }
};

#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "acdb.h"
#include "acstring.h"

#include "Classes/Records/CableItem.h"
#include "Classes/Records/EditRefusal.h"
#include "Classes/Records/EquipmentItem.h"

// The cable list lives only in the drawing: every cable-number text carries the cable's report
// data ("QORMMarkCablesReport"), every cable-end marker its cable number ("QORMAdvancedCabling").
// These operations read the list back and change both kinds of objects.
class CableListMethods
{
public:
    CableListMethods() = delete;

    // One cable number: the cable as its first text gives it, and every text that shows it.
    struct CablePlacement
    {
        CableItem item;
        QList<AcDbObjectId> objects;

        // Appends the id unless it is there already.
        void AddObject(const AcDbObjectId& id);
    };

    // The values of a cable's report data as the cable list writes them: number, output end,
    // input end.
    static std::vector<AcString> ReportValues(const CableItem& cable);
    // Whether the host takes the cable's report data on every text of the placement.
    static bool ReportAccepted(const CablePlacement& placement, const CableItem& cable);

    // One item per distinct cable number, in model-space order of its first text, Ids 1, 2, ...
    // Adds every text to placements (never clears it).
    static QList<CableItem> GetCableList(QMap<QString, CablePlacement>& placements);

    // Cable ends located in rack oldLocation ("R1" or "R1, ...") move to newLocation; only the
    // leading rack name changes. Runs inside the caller's document lock.
    static void UpdateCableLocations(std::string oldLocation, std::string newLocation);

    // The ends of the cable that belong to the device take its location and, unless
    // newSysname is the keep marker, the new name; unless newNumber is the keep marker the
    // cable takes that number. Rewrites the report data of every text of the cable's number
    // in placements. Runs inside the caller's document lock.
    static void UpdateCableItem(QMap<QString, CablePlacement>& placements, CableItem cable,
                                EquipmentItem device, std::string newNumber,
                                std::string newSysname);

    // Whether the host takes the report data UpdateCableItem would write with these arguments,
    // on every text; asked before the first change of an edit so a refusal changes nothing.
    static bool UpdateCableItemAccepted(const QMap<QString, CablePlacement>& placements,
                                        CableItem cable, const EquipmentItem& device,
                                        const std::string& newNumber,
                                        const std::string& newSysname);

    // Erases the markers of the cable number (the cable-number texts stay).
    static void RemoveObjectsByCableNumber(const AcString& cableNumber);
    // Gives the markers of oldNumber the marker data newNumber.
    static void ReplaceCableNumberInXData(const AcString& oldNumber, const AcString& newNumber);
    // Erases the cable-number texts whose report data holds the number (the markers stay).
    static void RemoveMTextIfCableNumberAndReportXData(const AcString& cableNumber);
    // The cable-number texts whose report data holds oldNumber show newNumber; their report
    // data is left for UpdateCableItem.
    static void ReplaceMTextIfHasReportXData(const AcString& oldNumber, const AcString& newNumber);

    // Erases the markers and cable-number texts of every number given, in one walk.
    static void RemoveCables(const QList<QString>& numbers);

    // Gives each cable (old number, new number) its new number: its markers, the contents of
    // its cable-number texts and their report data, rebuilt from the cable's first text with
    // only the number changed. One walk finds everything before anything changes; when the
    // host would refuse the new data of any object, nothing changes and the result is false.
    // So it is when an object of a cable cannot be written (a locked layer); then `refusal`
    // (when given) names the object and says why ("the marker of cable 2 is on a locked
    // layer.").
    static bool RenumberCables(const QList<QPair<QString, QString>>& oldToNew,
                               QString* refusal = nullptr);

    // Renumbers several cables at once: the markers and cable-number texts of every old number
    // are found before anything changes, so a new number that equals a later old number is
    // not caught twice. Markers take the new marker data, texts show the new number.
    static void ReplaceCableNumbers(const std::vector<std::pair<AcString, AcString>>& oldToNew);

    // For each number one of whose markers or cable-number texts (what RemoveCables erases)
    // cannot be opened for write, why ("Cable 3", "its marker", locked); numbers whose objects
    // all can are not in the map. One walk; `objects`, when given, takes those of each number.
    static QMap<QString, EditRefusal>
    UnwritableCables(const QList<QString>& numbers,
                     QMap<QString, QList<AcDbObjectId>>* objects = nullptr);
    // Erases the objects (one that cannot be opened for write stays).
    static void EraseObjects(const QList<AcDbObjectId>& ids);

    // Renames the cable-end marker texts ("QORMAdvancedCabling" multiline texts) that begin
    // with oldName followed by a blank or a paragraph break.
    static void ReplaceMTextPrefixByVariable(const AcString& oldName, const AcString& newName);
};

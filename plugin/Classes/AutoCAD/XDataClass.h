#pragma once

#include <vector>

#include "acdb.h"
#include "acstring.h"

#include "Classes/Records/Assignment.h"

// Writers of the plug-in's extended-data records. Each write replaces the record of its own
// application on the object and leaves other applications' data alone.
class XDataClass
{
public:
    // The application of the cable-number texts' report data.
    static constexpr const wchar_t* kReportApplication = L"QORMMarkCablesReport";
    // The application of the cable-end markers' data: the cable number.
    static constexpr const wchar_t* kMarkerApplication = L"QORMAdvancedCabling";

    // "ZENTAEquipmentAssignment": Family, Description, Quantity per assignment, in list order.
    // An empty list removes the record.
    Acad::ErrorStatus SetAssignments(const std::vector<Assignment>& assignments,
                                     const AcDbObjectId& objectId);

    // applicationName, then the three texts in order ("QORMMarkCablesReport": cable number,
    // output end, input end).
    Acad::ErrorStatus AttachXDataToObject(const AcDbObjectId& objectId, const AcString& first,
                                          const AcString& second, const AcString& third,
                                          const AcString& applicationName);

    // "QORMAdvancedCabling": the cable number.
    Acad::ErrorStatus AttachXDataToObjectAdvancedCabling(const AcDbObjectId& objectId,
                                                         const AcString& cableNumber);

    // Whether the host would take this chain (one application's record) on the object beside
    // the data of its other applications; asked before a change so a refusal changes nothing.
    static bool Accepts(const AcDbObject* object, const resbuf* chain);
    // The same for a record of text values, as the writers above make it.
    static bool AcceptsTexts(const AcDbObject* object, const AcString& applicationName,
                             const std::vector<AcString>& values);
    // Whether the new objects of a cable would take their records: the report data of its
    // number texts (cable number, output end, input end) and, with markers, the markers'
    // "QORMAdvancedCabling" data.
    static bool AcceptsNewCable(const AcString& cableNumber, const AcString& outputEnd,
                                const AcString& inputEnd, bool markers);
};

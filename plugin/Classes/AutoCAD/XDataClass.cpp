#include "Classes/AutoCAD/XDataClass.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adsrb.h"
#include "dbents.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/HostObjects/HostGuards.h"

namespace {

const wchar_t* const kAssignmentApp = L"ZENTAEquipmentAssignment";

// The application name followed by the values as text groups; the caller frees it.
resbuf* textRecord(const AcString& applicationName, const std::vector<AcString>& values)
{
    resbuf* chain = acutBuildList(AcDb::kDxfRegAppName, applicationName.kwszPtr(), RTNONE);
    resbuf* tail = chain;
    for (const AcString& value : values) {
        resbuf* node = acutBuildList(AcDb::kDxfXdAsciiString, value.kwszPtr(), RTNONE);
        tail->rbnext = node;
        tail = node;
    }
    return chain;
}

// Whether the working database knows the application: the host refuses data of one it does
// not know, and takes an empty record of one it knows.
bool registered(const wchar_t* application)
{
    AcDbMText probe;
    const zenta::ResbufChain chain(acutBuildList(AcDb::kDxfRegAppName, application, RTNONE));
    return probe.setXData(chain.get()) != Acad::eRegappIdNotFound;
}

// The application names of a chain, in order.
std::vector<std::wstring> applications(const resbuf* chain)
{
    std::vector<std::wstring> names;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext)
        if (rb->restype == AcDb::kDxfRegAppName && rb->resval.rstring)
            names.emplace_back(rb->resval.rstring);
    return names;
}

// Opens the owner as an entity for write, registers the application and replaces its record
// with the name followed by the values as text groups.
Acad::ErrorStatus writeRecord(const AcDbObjectId& objectId, const AcString& applicationName,
                              const std::function<std::vector<AcString>()>& makeValues)
{
    zenta::OpenedObject<AcDbEntity> entity;
    Acad::ErrorStatus es = acdbOpenObject(entity.slot(), objectId, AcDb::kForWrite);
    if (es != Acad::eOk) {
        entity.slot() = nullptr;
        return es;
    }

    // The host refuses data of an application it does not know.
    acdbRegApp(applicationName.kwszPtr());

    const zenta::ResbufChain chain(textRecord(applicationName, makeValues()));
    return entity->setXData(chain.get());
}

} // namespace

Acad::ErrorStatus XDataClass::SetAssignments(const std::vector<Assignment>& assignments,
                                             const AcDbObjectId& objectId)
{
    return writeRecord(objectId, AcString(kAssignmentApp), [&assignments] {
        std::vector<AcString> values;
        values.reserve(assignments.size() * 3);
        for (Assignment const& assignment : assignments) {
            values.push_back(CommonMethods::formatQStringToAcString(assignment.Family));
            values.push_back(CommonMethods::formatQStringToAcString(assignment.Description));
            values.push_back(CommonMethods::formatQStringToAcString(assignment.Quantity));
        }
        return values;
    });
}

Acad::ErrorStatus XDataClass::AttachXDataToObject(const AcDbObjectId& objectId,
                                                  const AcString& first, const AcString& second,
                                                  const AcString& third,
                                                  const AcString& applicationName)
{
    return writeRecord(objectId, applicationName, [&] {
        return std::vector<AcString>{first, second, third};
    });
}

Acad::ErrorStatus XDataClass::AttachXDataToObjectAdvancedCabling(const AcDbObjectId& objectId,
                                                                 const AcString& cableNumber)
{
    return writeRecord(objectId, AcString(kMarkerApplication),
                       [&] { return std::vector<AcString>{cableNumber}; });
}

bool XDataClass::Accepts(const AcDbObject* object, const resbuf* chain)
{
    if (!object || !chain)
        return false;
    // A copy outside the drawing takes the object's present data, then the new record: the
    // host's own rules decide, and the drawing is not touched.
    zenta::ResbufChain present(object->xData(nullptr));
    const auto answer = [&present, chain] {
        std::unique_ptr<AcDbMText> scratch(new AcDbMText);
        if (present.get() && scratch->setXData(present.get()) != Acad::eOk)
            return false;
        return scratch->setXData(chain) == Acad::eOk;
    };
    std::vector<std::wstring> names = applications(present.get());
    for (const std::wstring& name : applications(chain))
        names.push_back(name);
    bool known = true;
    for (const std::wstring& name : names)
        known = known && registered(name.c_str());
    if (known)
        return answer();

    // The host takes data only of applications its database knows; registering one in the
    // drawing just to ask would change it also when the answer is no. A scratch database that
    // knows them stands in while the host answers.
    AcDbHostApplicationServices* services = acdbHostApplicationServices();
    AcDbDatabase* working = services->workingDatabase();
    AcDbDatabase scratch(false, true);
    services->setWorkingDatabase(&scratch);
    for (const std::wstring& name : names)
        acdbRegApp(name.c_str());
    const bool accepted = answer();
    services->setWorkingDatabase(working);
    return accepted;
}

bool XDataClass::AcceptsTexts(const AcDbObject* object, const AcString& applicationName,
                              const std::vector<AcString>& values)
{
    zenta::ResbufChain chain(textRecord(applicationName, values));
    return Accepts(object, chain.get());
}

bool XDataClass::AcceptsNewCable(const AcString& cableNumber, const AcString& outputEnd,
                                 const AcString& inputEnd, bool markers)
{
    // A new object holds no data yet: a blank one stands for it.
    const AcDbMText blank;
    if (markers && !AcceptsTexts(&blank, AcString(kMarkerApplication), {cableNumber}))
        return false;
    return AcceptsTexts(&blank, AcString(kReportApplication), {cableNumber, outputEnd, inputEnd});
}

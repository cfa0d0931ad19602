// The drawing the schemes manager tests list and edit: devices, panels, a rack, cables (their
// markers and cable-number texts as the marking tools leave them) and assignments, with
// readers for what the edits change.
#pragma once

#include <QList>
#include <QString>

#include <map>
#include <string>
#include <vector>

#include "Classes/Records/Assignment.h"
#include "arxhost.h"

namespace smdraw {

struct Tag
{
    std::wstring tag;
    std::wstring value;
};

// A block reference with the attributes in the order given (the block is defined when missing).
AcDbObjectId block(const std::wstring& name, double x, double y, const std::vector<Tag>& tags);
AcDbObjectId device(const std::wstring& sysname, const std::wstring& model,
                    const std::wstring& location, double x, double y,
                    const std::vector<Tag>& more = {});

// One cable end: system name, connector, port, location, model.
struct End
{
    std::wstring sysname, connector, port, location, model;
};

// A cable as the marking tools leave it: at each end a marker (a text naming the far end,
// "<sysname> <port>", carrying the cable number) and a cable-number text carrying the report
// data. Ids in that order: out marker, out number text, in marker, in number text.
struct Cable
{
    AcDbObjectId outMarker, outText, inMarker, inText;
};
Cable cable(const std::wstring& number, const End& out, const End& in, double y);

void setAssignments(const AcDbObjectId& id, const std::vector<Assignment>& assignments);
AcDbObjectId line(double x, double y);

// The shared test drawing, objects by name.
std::map<std::string, AcDbObjectId> buildPlant();
// The cables of buildPlant by number.
std::map<std::string, Cable>& plantCables();

// Puts the entity, or the block's attribute of that tag, on the layer "Locked" and locks it.
void lockOnItsOwnLayer(const AcDbObjectId& id, const wchar_t* tag = nullptr);

// ---- Reading back ---------------------------------------------------------------------

std::wstring attribute(const AcDbObjectId& id, const std::wstring& tag); // "<absent>"/"<erased>"
bool isErased(const AcDbObjectId& id);
std::wstring contents(const AcDbObjectId& id); // "<erased>" when erased
// The report row of a cable-number text, fields joined by "|"; "" when it has none.
std::string report(const AcDbObjectId& id);
// The cable number a marker carries; "" when none.
std::string markerNumber(const AcDbObjectId& id);
// Assignments of an object as "Family/Description/Quantity".
std::vector<std::string> assignmentsOf(const AcDbObjectId& id);

} // namespace smdraw

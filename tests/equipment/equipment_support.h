// Small builders for the equipment tests: blocks carrying the tags the equipment list reads,
// marker texts, plain objects, and read-back helpers.
#pragma once

#include <QList>
#include <QString>

#include <string>
#include <vector>

#include "Classes/Records/Assignment.h"
#include "Classes/Records/EquipmentItem.h"
#include "arxhost.h"
#include "drawingprobe.h"

namespace eqdraw {

struct Tag
{
    std::wstring tag;
    std::wstring value;
};
using Tags = std::vector<Tag>;

using zentatest::Segment;
using zentatest::setLayerLocked; // makes the layer when missing

// A reference of block `blockName` (defined with `lines` when missing) at (x, y) in model space
// of the working database, carrying the attributes in the order given.
AcDbObjectId insertBlock(const std::wstring& blockName, double x, double y, const Tags& tags,
                         const std::vector<Segment>& lines = {});

// A device block: SYSNAME and MODEL, then the other tags.
AcDbObjectId device(const std::wstring& sysname, const std::wstring& model, const Tags& more = {},
                    double x = 0, double y = 0);

// A rack view whose frame has two vertical lines `width` drawing units apart (and as many more
// vertical lines as `extraVerticals`); tags RACKNAME, RACKVIEW, SIZE, DEPTH, then `more`.
AcDbObjectId rackView(const std::wstring& name, const std::wstring& view, const std::wstring& size,
                      const std::wstring& depth, double width, const Tags& more = {},
                      int verticalLines = 2, double x = 0, double y = 0);

// A line in model space, on `layer` when given (the layer is made when missing).
AcDbObjectId line(double x, double y, const std::wstring& layer = L"");

// A multiline text with the given raw contents; with `marker` it carries the cable-end marker
// data "QORMAdvancedCabling".
AcDbObjectId markerText(const std::wstring& contents, bool marker = true, double x = 0,
                        double y = 0);

// Stores exactly these assignments on the object.
void setAssignments(const AcDbObjectId& id, const std::vector<Assignment>& assignments);
Assignment assignment(const QString& family, const QString& description, const QString& quantity);

// Puts the entity on the layer (made when missing).
void moveToLayer(const AcDbObjectId& id, const std::wstring& layer);

// Read-back; "<absent>" for a missing tag, "<erased>" for an erased object.
std::wstring attribute(const AcDbObjectId& id, const std::wstring& tag);
std::wstring contents(const AcDbObjectId& id);
bool isErased(const AcDbObjectId& id);

// A list row of this kind and name (with this location and IP), as a table gives it to the
// write-back.
EquipmentItem itemOf(const QString& type, const QString& sysname, const QString& location = {},
                     const QString& ip = {});

// A row as one line of text, for table comparisons:
// Number|Type|Sysname|Manufacturer|Model|Description|Quantity|Power|Location|IP|W|H|D|inRack
std::string rowText(const EquipmentItem& row);
std::vector<std::string> rowTexts(const QList<EquipmentItem>& rows);
// The row texts with each device's option lists.
std::vector<std::string> fullTexts(const QList<EquipmentItem>& rows);

} // namespace eqdraw

// Stand-in only: entities of kinds the stand-in does not model, carried as a drawing file gave
// them (plug-in code never includes this header).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbents.h"
#include "zhost_db.h"

namespace zhost {

// One group of a record, value as the file's text (UTF-8, strings in caret notation). A group
// that names another object by its handle keeps that object's id instead, so the link follows
// the object when a file is written with fresh handles; a target the drawing does not hold is
// null (written as handle 0).
struct ForeignGroup
{
    int code = 0;
    std::string value;
    bool isHandle = false;
    AcDbObjectId target;
};

// A record that belongs to a foreign entity and follows it in a file (the VERTEX records of an
// old-style polyline), or a record of a table the stand-in does not model; its groups after its
// handle and owner. A table record also keeps its handle in the file, which links of other
// records may name.
struct ForeignPart
{
    std::string type;
    std::vector<ForeignGroup> groups;
    std::string handle;
};

// An entity of a kind the stand-in does not model (an arc, an ellipse, a spline, a hatch, a
// dimension, an old-style polyline, ...), read from a drawing file and written back as it came:
// its DXF type, its groups after the common entity properties (layer, colour, linetype,
// lineweight and visibility are AcDbEntity's, as for every entity), the records that follow it,
// and world segments outlining it for display, extents and selection (as lines for curves and
// hatch boundaries, a box where only the extents are known), and the block it shows (a
// dimension's), whose outline is the definition's own, shared. Commands see a plain entity: it can
// be erased and its layer, colour and extended data changed; explode and transformBy are not
// applicable, so its geometry stays as read.
class ForeignEntity : public AcDbEntity
{
    ZHOST_RX_DECLARE_MEMBERS(ForeignEntity)
public:
    ForeignEntity(std::string dxfType, std::vector<ForeignGroup> groups,
                  std::vector<ForeignPart> parts, Segments outline,
                  AcDbObjectId shownBlock = AcDbObjectId::kNull);
    ~ForeignEntity() override;
    AcRxObject* clone() const override;

    const std::string& dxfType() const { return m_type; }
    const std::vector<ForeignGroup>& groups() const { return m_groups; }
    const std::vector<ForeignPart>& parts() const { return m_parts; }
    const Segments& outlineSegments() const { return m_outline; }
    AcDbObjectId shownBlock() const { return m_shownBlock; }

    // Points each handle group at the object `find` names for its value (null when none): a
    // reader does it once every object of the file exists. eNotOpenForWrite.
    Acad::ErrorStatus resolveHandles(const std::function<AcDbObjectId(const std::string&)>& find);

protected:
    Acad::ErrorStatus zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const override;
    void zOutline(const AcGeMatrix3d& m, Segments& segments) const override;
    std::wstring zDescribe() const override;

private:
    ForeignEntity(const ForeignEntity& other) = default;

    std::string m_type;
    std::vector<ForeignGroup> m_groups;
    std::vector<ForeignPart> m_parts;
    Segments m_outline;
    AcDbObjectId m_shownBlock;
};

// True for a group code whose value is a handle of another object (pointers and owners).
bool isHandleCode(int code);

// The object a handle in extended data (group 1005) names: its text is the object's asOldId()
// in hexadecimal, as a file reader leaves it; null when it names no object.
AcDbObject* xdataLinkTarget(const ACHAR* handle);

// Records of db's tables that the stand-in does not model, kept as read from a file so that the
// file written from the drawing has them again: linetypes with their patterns ("LTYPE") and
// dimension styles ("DIMSTYLE"), in file order.
std::vector<ForeignPart>& foreignTableRecords(AcDbDatabase* db);

} // namespace zhost

/*
 * Geometry and attribute helpers for the plug-in's block references. The rectangle inside test
 * sums four triangle areas from TriangleArea. Attribute reads, writes and the kind test all go
 * through BlockAttributes. The kind found by CheckBlockType decides how GetConnectorInfo reads a
 * picked block: from attribute definitions for devices, or from multiline texts for panels.
 */
#include "Classes/AutoCAD/StaticGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "adsrb.h"

#include "Classes/Attributes/BlockAttributes.h"
#include "Classes/Attributes/CommonMethods.h"

namespace {

using ExplodedPieces = zenta::ExplodedEntities;

double planarDistance(const AcGePoint2d& a, const AcGePoint3d& b)
{
    // The z of b is ignored, so pieces at any elevation are measured in plan.
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

AcGePoint3d StaticGeometry::Point2dTo3d(const AcGePoint2d& point, double z)
{
    return AcGePoint3d(point.x, point.y, z);
}

AcGePoint2d StaticGeometry::Point3dTo2d(const AcGePoint3d& point)
{
    return AcGePoint2d(point.x, point.y);
}

int StaticGeometry::GetQuantityOfEntities(AcDbBlockReference* reference)
{
    ExplodedPieces pieces(reference);
    return pieces.length();
}

double StaticGeometry::TriangleArea(const AcGePoint2d& a, const AcGePoint2d& b,
                                    const AcGePoint2d& c)
{
    // Three points on one line (a point on a rectangle's edge) make a flat triangle. Its side
    // lengths need not add up exactly in any floating point, so the orientation decides, with
    // a tolerance relative to the triangle's size.
    const double abx = b.x - a.x, aby = b.y - a.y;
    const double acx = c.x - a.x, acy = c.y - a.y;
    // cross is twice the signed area, and size bounds how large it can get for these edge vectors,
    // so the cut-off scales with the triangle. For example, a=(0,0), b=(2,0), c=(1,0) gives cross
    // 0 and returns 0 at once.
    const double cross = abx * acy - aby * acx;
    const double size = (std::fabs(abx) + std::fabs(aby)) * (std::fabs(acx) + std::fabs(acy));
    if (std::fabs(cross) <= 8 * std::numeric_limits<double>::epsilon() * size)
        return 0.0;

    // The clamp keeps a product that rounds below zero from turning into NaN.
    using Real = long double;
    // The sides are taken in long double to reduce rounding in s - ab and the other factors, which
    // cancel heavily for thin triangles.
    auto side = [](const AcGePoint2d& p, const AcGePoint2d& q) {
        Real dx = Real(p.x) - Real(q.x);
        Real dy = Real(p.y) - Real(q.y);
        return std::sqrt(dx * dx + dy * dy);
    };
    // For a=(0,0), b=(4,0), c=(0,3), the sides are 4, 5 and 3, s = 6, the product is 6*2*1*3 = 36,
    // and the area is 6.
    Real ab = side(a, b);
    Real bc = side(b, c);
    Real ca = side(c, a);
    Real s = (ab + bc + ca) / 2;
    Real product = s * (s - ab) * (s - bc) * (s - ca);
    // The negated test also returns 0 for a NaN product.
    if (!(product > 0))
        return 0.0;
    return static_cast<double>(std::sqrt(product));
}

bool StaticGeometry::IsPointInsideExtents2d(const AcGePoint2d& point, const AcDbExtents2d& extents)
{
    AcGePoint2d min = extents.minPoint();
    AcGePoint2d max = extents.maxPoint();
    // a is the top-left corner and b the bottom-right, so min, a, max, b walk the edges in order.
    AcGePoint2d a(min.x, max.y);
    AcGePoint2d b(max.x, min.y);

    double sum = TriangleArea(min, a, point) + TriangleArea(a, max, point)
                 + TriangleArea(max, b, point) + TriangleArea(b, min, point);
    double area = min.distanceTo(a) * a.distanceTo(max);
    // For extents (0,0)-(4,2) the area is 8. Point (2,1) sums to 8 and is inside. Point (5,1) sums
    // to 10, giving -2, so it is outside. Point (4.2,1) sums to 8.4, and -0.4 rounds to zero, so
    // it counts as inside. The tolerance is absolute, not scaled to the rectangle.
    return std::round(area - sum) == 0.0;
}

std::wstring StaticGeometry::GetAttributeValue(AcDbBlockReference* reference, const wchar_t* tag,
                                               bool exact)
{
    return BlockAttributes::valueOf(reference, tag, exact);
}

bool StaticGeometry::SetAttributeValue(AcDbBlockReference* reference, const wchar_t* tag,
                                       const wchar_t* value)
{
    if (reference == nullptr || tag == nullptr || value == nullptr)
        return false;
    const std::wstring wanted(tag);
    // The callback answers true only for an exact, case-sensitive tag match, after writing the
    // value; visit's answer is returned.
    return BlockAttributes::visit(reference, AcDb::kForWrite, [&](AcDbAttribute* attribute) {
        if (wanted != attribute->tagConst())
            return false;
        attribute->setTextString(value);
        return true;
    });
}

AcString StaticGeometry::CheckBlockType(AcDbBlockReference* reference)
{
    // The first attribute in visit order whose tag is listed decides the kind, whatever the
    // table's order.
    static const struct
    {
        const wchar_t* tag;
        const wchar_t* kind;
    } kinds[] = {
        {L"SYSNAME", L"Device"}, {L"PATCHNAME", L"PP"},      {L"TERMNAME", L"TP"},
        {L"RACKNAME", L"Rack"},  {L"FRAMENAME", L"Chassis"},
    };

    AcString kind;
    if (reference == nullptr)
        return kind;
    BlockAttributes::visit(reference, AcDb::kForRead, [&](AcDbAttribute* attribute) {
        const std::wstring attributeTag(attribute->tagConst());
        for (auto const& k : kinds) {
            if (attributeTag == k.tag) {
                kind = AcString(k.kind);
                return true;
            }
        }
        return false;
    });
    return kind;
}

AcDbObjectId StaticGeometry::AddMText(const AcGePoint2d& location, const AcString& contents)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return AcDbObjectId::kNull;

    zenta::OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId::kNull;

    // The text is created only after model space is open, so the early returns above have nothing
    // to free.
    auto* text = new AcDbMText();
    text->setLocation(AcGePoint3d(location.x, location.y, 0.0));
    text->setContents(contents.kwszPtr());
    text->setTextHeight(1.8);

    AcDbObjectId id;
    // A failed append leaves the text unowned, so it is deleted. After a successful one, the guard
    // closes the still-open text before the id is returned.
    if (modelSpace->appendAcDbEntity(id, text) != Acad::eOk) {
        delete text;
        return AcDbObjectId::kNull;
    }
    zenta::OpenedObject<AcDbMText> appended(text);
    return id;
}

ConnectorInfo StaticGeometry::GetConnectorInfo(AcDbBlockReference* reference,
                                               const AcGePoint2d& pick)
{
    ConnectorInfo info;
    const AcString kind = CheckBlockType(reference);

    // The pointers gathered below point into these pieces and are used only while they live, up to
    // the return.
    ExplodedPieces pieces(reference);
    std::vector<AcDbAttributeDefinition*> definitions;
    std::vector<AcDbMText*> texts;
    for (int i = 0; i < pieces.length(); ++i) {
        AcDbEntity* piece = pieces.at(i);
        if (auto* definition = AcDbAttributeDefinition::cast(piece))
            definitions.push_back(definition);
        else if (auto* text = AcDbMText::cast(piece))
            texts.push_back(text);
    }

    // The values come from the reference's own attributes, matched exactly, not from the exploded
    // definitions.
    auto attribute = [reference](const wchar_t* tag) {
        return AcString(GetAttributeValue(reference, tag, true).c_str());
    };

    // Kinds other than Device, PP and TP, such as Rack, Chassis or none, return info with no field
    // set here.
    if (kind == L"Device") {
        // Connector: the label nearest the pick in plan. Port: the definition vertically
        // nearest to one unit below the pick (the note line under the label); equal heights
        // keep the planar order.
        std::stable_sort(definitions.begin(), definitions.end(),
                         [&pick](AcDbAttributeDefinition* l, AcDbAttributeDefinition* r) {
                             return planarDistance(pick, l->position())
                                    < planarDistance(pick, r->position());
                         });
        if (!definitions.empty()) {
            info.connector = AcString(definitions.front()->textStringConst());
            info.connectorLayer = definitions.front()->layer();
        }
        // For a pick at y 5, the probe is at y 4. Definitions at y 4.2 and 6 give the port from
        // the one at 4.2. Definitions equally far keep the nearer-in-plan one first, because the
        // sort is stable.
        const double probeY = pick.y - 1.0;
        std::stable_sort(definitions.begin(), definitions.end(),
                         [probeY](AcDbAttributeDefinition* l, AcDbAttributeDefinition* r) {
                             return std::fabs(probeY - l->position().y)
                                    < std::fabs(probeY - r->position().y);
                         });
        if (!definitions.empty())
            info.port = AcString(definitions.front()->textStringConst());

        info.sysname = attribute(L"SYSNAME");
        info.location = attribute(L"LOCATION");
        info.model = attribute(L"MODEL");
    } else if (kind == L"PP" || kind == L"TP") {
        std::stable_sort(texts.begin(), texts.end(), [&pick](AcDbMText* l, AcDbMText* r) {
            return planarDistance(pick, l->location()) < planarDistance(pick, r->location());
        });
        info.connector = attribute(L"TYPE");
        if (kind == L"PP") {
            // The contents of the two nearest texts are joined, nearest first. With fewer than two
            // texts the port stays empty.
            if (texts.size() >= 2)
                info.port = texts[0]->contents() + texts[1]->contents();
            info.sysname = attribute(L"PATCHNAME");
        } else {
            if (!texts.empty())
                info.port = texts[0]->contents();
            info.sysname = attribute(L"TERMNAME");
        }
        info.location = attribute(L"LOCATION");
        info.model = AcString(L"Panel");
    }
    return info;
}

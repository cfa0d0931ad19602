// Colours, the entity base, lines, lightweight polylines, circles and the box crossings.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "db_internal.h"

// Implements the colour value, the shared entity base and three concrete entities: a line, a
// lightweight polyline whose segments may bulge into arcs, and a circle. Entity setters call
// zWritable before changing any state and return eNotOpenForWrite when it fails. An entity keeps
// its layer as a name and looks it up again in the effective database's layer table when asked.
// Bulged segments become arcs through bulgeArc, and those arcs are either sampled into chords by
// arcPoints or bounded exactly by addArcExtents. getGeomExtents in the base sends every entity
// through its zExtentsUnder with the identity matrix, and boundingBoxIntersectWith turns another
// entity into a point path and clips each leg to this entity's extents box.
ZHOST_RX_DEFINE_MEMBERS(AcDbEntity, AcDbObject, L"")
ZHOST_RX_DEFINE_MEMBERS(AcDbLine, AcDbEntity, L"LINE")
ZHOST_RX_DEFINE_MEMBERS(AcDbPolyline, AcDbEntity, L"LWPOLYLINE")
ZHOST_RX_DEFINE_MEMBERS(AcDbCircle, AcDbEntity, L"CIRCLE")

namespace {
constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kChordTurn = kTwoPi / 32.0; // arcs are followed in chords of 1/32 turn
} // namespace

// ---- colours -----------------------------------------------------------------------------------

Acad::ErrorStatus AcCmColor::setColorMethod(AcCmEntityColor::ColorMethod method)
{
    // By-layer and by-block go through their setters so the index is reset as well. The three
    // explicit kinds only change the method and keep the current index and RGB. Any other
    // enumerator falls out of the switch to eInvalidInput.
    switch (method) {
    case AcCmEntityColor::kByLayer:
        return setByLayer();
    case AcCmEntityColor::kByBlock:
        return setByBlock();
    case AcCmEntityColor::kByColor:
    case AcCmEntityColor::kByACI:
    case AcCmEntityColor::kNone:
        m_method = method;
        return Acad::eOk;
    }
    return Acad::eInvalidInput;
}

Acad::ErrorStatus AcCmColor::setByLayer()
{
    m_method = AcCmEntityColor::kByLayer;
    // 256 and 0 are the indices that setColorIndex maps back to by-layer and by-block, so
    // colorIndex and setColorIndex round-trip for these two methods.
    m_index = 256;
    return Acad::eOk;
}

Acad::ErrorStatus AcCmColor::setByBlock()
{
    m_method = AcCmEntityColor::kByBlock;
    m_index = 0;
    return Acad::eOk;
}

Acad::ErrorStatus AcCmColor::setRGB(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue)
{
    m_method = AcCmEntityColor::kByColor;
    m_red = red;
    m_green = green;
    m_blue = blue;
    // The index keeps the nearest palette entry, so colorIndex still gives a usable value for a
    // true colour. red, green and blue return the stored components instead.
    m_index = zhost::nearestColourIndex(red, green, blue);
    return Acad::eOk;
}

Adesk::UInt8 AcCmColor::red() const
{
    if (m_method == AcCmEntityColor::kByColor)
        return m_red;
    // For every method except true colour, the components come from the palette entry of m_index.
    return zhost::colourIndexRgb(m_index)[0];
}

Adesk::UInt8 AcCmColor::green() const
{
    if (m_method == AcCmEntityColor::kByColor)
        return m_green;
    return zhost::colourIndexRgb(m_index)[1];
}

Adesk::UInt8 AcCmColor::blue() const
{
    if (m_method == AcCmEntityColor::kByColor)
        return m_blue;
    return zhost::colourIndexRgb(m_index)[2];
}

Adesk::UInt16 AcCmColor::colorIndex() const
{
    return m_index;
}

Acad::ErrorStatus AcCmColor::setColorIndex(Adesk::UInt16 index)
{
    // 0 and 256 become by-block and by-layer rather than palette colours. 1 to 255 are stored as
    // palette indices, and anything above 256 is rejected without changing the colour.
    if (index == 0)
        return setByBlock();
    if (index == 256)
        return setByLayer();
    if (index > 256)
        return Acad::eInvalidInput;
    m_method = AcCmEntityColor::kByACI;
    m_index = index;
    return Acad::eOk;
}

bool AcCmColor::operator==(const AcCmColor& o) const
{
    // Colours with different methods are never equal. True colours compare by RGB only, and every
    // other method compares by index, including kNone.
    if (m_method != o.m_method)
        return false;
    if (m_method == AcCmEntityColor::kByColor)
        return m_red == o.m_red && m_green == o.m_green && m_blue == o.m_blue;
    return m_index == o.m_index;
}

// ---- geometry helpers --------------------------------------------------------------------------

namespace zhost {

ArcInfo bulgeArc(const AcGePoint2d& p0, const AcGePoint2d& p1, double bulge)
{
    ArcInfo a{};
    // The bulge is the tangent of a quarter of the included angle, and a positive sweep runs
    // counterclockwise. For example, bulge 1 gives sweep π (a semicircle), and a chord of 2 then
    // gives radius 2 / (2·sin(π/2)) = 1. Callers in this file only call it with a non-zero bulge
    // and distinct endpoints.
    double sweep = 4.0 * std::atan(bulge);
    double chord = p0.distanceTo(p1);
    a.sweep = sweep;
    a.radius = chord / (2.0 * std::sin(std::fabs(sweep) / 2.0));
    double alpha = std::atan2(p1.y - p0.y, p1.x - p0.x);
    // dir points from p0 to the centre: the chord direction turned a quarter turn toward the arc
    // side, then turned back by half the sweep. For p0=(0,0), p1=(2,0) and bulge 1: alpha=0,
    // sweep=π and dir=0, which gives centre (1,0) and startAngle π, so the arc ends at angle 2π,
    // which is p1.
    double dir = alpha + (sweep > 0 ? M_PI / 2.0 : -M_PI / 2.0) - sweep / 2.0;
    a.center = AcGePoint2d(p0.x + a.radius * std::cos(dir), p0.y + a.radius * std::sin(dir));
    a.startAngle = std::atan2(p0.y - a.center.y, p0.x - a.center.x);
    return a;
}

std::vector<AcGePoint2d> arcPoints(const ArcInfo& arc)
{
    // One chord per 1/32 turn, rounded up, with at least one chord. The 1e-9 keeps an exact
    // multiple from gaining an extra chord. A sweep of π gives 16 chords and 17 points, and a full
    // turn gives 33 points whose last one repeats the first.
    int n = std::max(1, static_cast<int>(std::ceil(std::fabs(arc.sweep) / kChordTurn - 1e-9)));
    std::vector<AcGePoint2d> pts;
    for (int i = 0; i <= n; ++i) {
        double a = arc.startAngle + arc.sweep * i / n;
        pts.emplace_back(arc.center.x + arc.radius * std::cos(a),
                         arc.center.y + arc.radius * std::sin(a));
    }
    return pts;
}

void addArcExtents(const AcGePoint3d& center, double radius, double startAngle, double sweep,
                   AcDbExtents& ext)
{
    auto at = [&](double a) {
        return AcGePoint3d(center.x + radius * std::cos(a), center.y + radius * std::sin(a),
                           center.z);
    };
    // The box of an arc is set by its two endpoints plus each axis crossing it passes through.
    ext.addPoint(at(startAngle));
    ext.addPoint(at(startAngle + sweep));
    // lo and hi order the range so a clockwise (negative) sweep works too. For start 0.1 and sweep
    // -0.5, the loop starts at q=0 and adds only the +X extreme.
    double lo = std::min(startAngle, startAngle + sweep);
    double hi = std::max(startAngle, startAngle + sweep);
    // Every multiple of a quarter turn inside the sweep is an extreme.
    for (double q = std::ceil(lo / (M_PI / 2.0)) * (M_PI / 2.0); q <= hi + 1e-12; q += M_PI / 2.0)
        ext.addPoint(at(q));
}

// Transforms the unit direction of the angle, so the angle follows rotation and mirroring by the
// matrix.
double mappedAngle(const AcGeMatrix3d& m, double angle)
{
    AcGeVector3d v(std::cos(angle), std::sin(angle), 0.0);
    v.transformBy(m);
    return std::atan2(v.y, v.x);
}

AcGeMatrix3d rotationZ(double angle)
{
    return AcGeMatrix3d::rotation(angle, AcGeVector3d::kZAxis);
}

} // namespace zhost

bool ZDb::similarity(const AcGeMatrix3d& m)
{
    // A uniformly scaled orthogonal matrix keeps circles circular, so callers use it to choose
    // exact arc handling over sampling.
    return m.isUniScaledOrtho();
}

// Builds the transformed point chain of the polyline. The first vertex goes in once, then for each
// segment its interior arc samples and its end vertex. A closed square of four straight vertices
// gives five points, the last equal to the first.
std::vector<AcGePoint3d> ZDb::polylinePath(const AcDbPolyline* pl, const AcGeMatrix3d& m)
{
    std::vector<AcGePoint3d> path;
    const auto& v = pl->m_vertices;
    size_t n = v.size();
    if (n == 0)
        return path;
    auto put = [&](const AcGePoint2d& p) {
        path.push_back(m * AcGePoint3d(p.x, p.y, pl->m_elevation));
    };
    put(v[0].point);
    size_t segments = pl->m_closed ? n : n - 1;
    // A single vertex would otherwise make one closed segment back to itself, so the path is just
    // that point.
    if (n == 1)
        segments = 0;
    for (size_t i = 0; i < segments; ++i) {
        const AcGePoint2d& a = v[i].point;
        const AcGePoint2d& b = v[(i + 1) % n].point;
        // A zero bulge or coincident endpoints mean a straight segment, and this also keeps
        // bulgeArc away from a zero-length chord.
        if (v[i].bulge != 0.0 && !a.isEqualTo(b)) {
            std::vector<AcGePoint2d> pts = zhost::arcPoints(zhost::bulgeArc(a, b, v[i].bulge));
            // The first and last arc samples are skipped because they are the segment's own
            // vertices, which are already in the path or added just after.
            for (size_t k = 1; k + 1 < pts.size(); ++k)
                put(pts[k]);
        }
        put(b);
    }
    return path;
}

// ---- entity ------------------------------------------------------------------------------------

AcDbEntity::AcDbEntity()
{
    // A new entity takes the working database's current layer when that layer resolves, and
    // otherwise the name "0".
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    m_layer = L"0";
    if (db)
        if (auto* layer = AcDbLayerTableRecord::cast(ZDb::lookup(db->clayer())))
            m_layer = ZDb::name(layer);
}

AcDbEntity::AcDbEntity(const AcDbEntity& other) = default;

AcDbEntity::~AcDbEntity() = default;

AcDbObjectId AcDbEntity::layerId() const
{
    AcDbDatabase* db = ZDb::effectiveDatabase(this);
    // The layer is looked up by the stored name at call time, and the result is the null id when
    // the entity has no effective database.
    return db ? ZDb::findRecord(ZDb::impl(db).layerTable, m_layer) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* layerName, Adesk::Boolean,
                                       bool allowHiddenLayer)
{
    if (!layerName)
        return Acad::eInvalidInput;
    AcDbDatabase* db = ZDb::effectiveDatabase(this);
    if (!db)
        return Acad::eNoDatabase;
    // Only the name is resolved here. The id overload does all the checks, and the Boolean
    // argument is ignored in both overloads.
    AcDbObjectId id = ZDb::findRecord(ZDb::impl(db).layerTable, layerName);
    return setLayer(id, true, allowHiddenLayer);
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId layerId, Adesk::Boolean, bool allowHiddenLayer)
{
    AcDbDatabase* db = ZDb::effectiveDatabase(this);
    if (!db)
        return Acad::eNoDatabase;
    auto* layer = AcDbLayerTableRecord::cast(ZDb::lookup(layerId));
    // The layer must exist, must not be erased and must belong to the entity's own effective
    // database. A hidden layer is also accepted only when allowHiddenLayer is set. These checks
    // run before the write check, so a bad layer gives eKeyNotFound even on an entity that is not
    // open for write.
    if (!layer || layer->isErased() || layer->database() != db)
        return Acad::eKeyNotFound;
    if (layer->isHidden() && !allowHiddenLayer)
        return Acad::eKeyNotFound;
    if (!zWritable("setLayer"))
        return Acad::eNotOpenForWrite;
    // The entity keeps the layer's name, not its id, and layerId looks the name up again.
    m_layer = ZDb::name(layer);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColor(const AcCmColor& color, Adesk::Boolean)
{
    if (!zWritable("setColor"))
        return Acad::eNotOpenForWrite;
    m_color = color;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(Adesk::UInt16 index, Adesk::Boolean)
{
    AcCmColor c;
    // A temporary colour checks the index, so an index above 256 is rejected before any write
    // check. 0 and 256 become by-block and by-layer.
    if (c.setColorIndex(index) != Acad::eOk)
        return Acad::eInvalidInput;
    return setColor(c);
}

Acad::ErrorStatus AcDbEntity::setLinetype(const ACHAR* name, Adesk::Boolean)
{
    if (!name || !*name)
        return Acad::eInvalidInput;
    if (!zWritable("setLinetype"))
        return Acad::eNotOpenForWrite;
    // An exact, case-sensitive match of "ByLayer" is stored as the empty string, which stands for
    // by-layer here. Any other spelling is stored as given.
    m_linetype = std::wcscmp(name, L"ByLayer") == 0 ? L"" : name;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility visibility, Adesk::Boolean)
{
    if (!zWritable("setVisibility"))
        return Acad::eNotOpenForWrite;
    m_visibility = visibility;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLineWeight(AcDb::LineWeight weight, Adesk::Boolean)
{
    if (!zWritable("setLineWeight"))
        return Acad::eNotOpenForWrite;
    m_lineWeight = weight;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setPropertiesFrom(const AcDbEntity* other, Adesk::Boolean)
{
    if (!other)
        return Acad::eNullEntityPointer;
    if (!zWritable("setPropertiesFrom"))
        return Acad::eNotOpenForWrite;
    // Copies only layer, colour, linetype, lineweight and visibility. The layer name is copied
    // without checking it against this entity's database.
    m_layer = other->m_layer;
    m_color = other->m_color;
    m_linetype = other->m_linetype;
    m_lineWeight = other->m_lineWeight;
    m_visibility = other->m_visibility;
    return Acad::eOk;
}

// The current layer is applied only if it resolves, and text and mtext also take the database's
// text style. No write check is made here; setDatabaseDefaults does that.
void ZDb::applyDatabaseDefaults(AcDbEntity* ent, AcDbDatabase* db)
{
    DbImpl& d = impl(db);
    if (auto* layer = AcDbLayerTableRecord::cast(lookup(d.clayer)))
        ent->m_layer = layer->m_name;
    if (auto* text = AcDbText::cast(ent))
        text->m_style = d.textstyle;
    if (auto* mtext = AcDbMText::cast(ent))
        mtext->m_style = d.textstyle;
}

Acad::ErrorStatus AcDbEntity::setDatabaseDefaults(AcDbDatabase* db)
{
    // A null argument falls back to the database the entity belongs to.
    if (!db)
        db = ZDb::effectiveDatabase(this);
    if (!db)
        return Acad::eNoDatabase;
    if (!zWritable("setDatabaseDefaults"))
        return Acad::eNotOpenForWrite;
    ZDb::applyDatabaseDefaults(this, db);
    return Acad::eOk;
}

void AcDbEntity::zOnAddedToDatabase()
{
    // An entity made while another drawing was current may name a layer this one lacks.
    if (ZDb::findRecord(ZDb::impl(database()).layerTable, m_layer).isNull())
        if (auto* layer = AcDbLayerTableRecord::cast(ZDb::lookup(database()->clayer())))
            m_layer = ZDb::name(layer);
}

std::wstring AcDbEntity::zDescribe() const
{
    // For layer "0" this gives: on "0".
    return L"on \"" + m_layer + L"\"";
}

Acad::ErrorStatus AcDbEntity::explode(AcDbVoidPtrArray&) const
{
    return Acad::eNotApplicable;
}

Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents& extents) const
{
    // The extents are cleared first because zExtentsUnder only adds points to what it is given.
    extents = AcDbExtents();
    return zExtentsUnder(AcGeMatrix3d::kIdentity, extents);
}

Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d&)
{
    return Acad::eNotApplicable;
}

Acad::ErrorStatus AcDbEntity::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const
{
    // The copy is made by clone and then transformed. If the transform fails, the copy is deleted
    // and set to null, so the caller owns a copy only when eOk comes back.
    copy = AcDbEntity::cast(clone());
    if (!copy)
        return Acad::eNotApplicable;
    Acad::ErrorStatus es = copy->transformBy(xform);
    if (es != Acad::eOk) {
        delete copy;
        copy = nullptr;
    }
    return es;
}

Acad::ErrorStatus AcDbEntity::zExtentsUnder(const AcGeMatrix3d&, AcDbExtents&) const
{
    // The base has no geometry. Derived entities override this, and getGeomExtents reports this
    // error for any that do not.
    return Acad::eInvalidExtents;
}

// The base adds no outline segments.
void AcDbEntity::zOutline(const AcGeMatrix3d&, zhost::Segments&) const
{
}

namespace {

// Clips segment a-b to the closed box; returns false when it misses. Liang-Barsky.
bool clip(const AcGePoint3d& a, const AcGePoint3d& b, double x0, double y0, double x1, double y1,
          double& t0, double& t1)
{
    // Only x and y are clipped, and z is ignored. The four rows are the left, right, bottom and
    // top edges. A leg parallel to an edge (p=0) is rejected when it lies outside that edge,
    // entering edges (p<0) raise t0, and leaving edges lower t1. For a=(-1,0.5), b=(2,0.5) and the
    // unit box, the result is t0=1/3 and t1=2/3.
    double dx = b.x - a.x, dy = b.y - a.y;
    double p[4] = {-dx, dx, -dy, dy};
    double q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
    t0 = 0.0;
    t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

Acad::ErrorStatus AcDbEntity::boundingBoxIntersectWith(const AcDbEntity* other, AcDb::Intersect,
                                                       AcGePoint3dArray& points, Adesk::GsMarker,
                                                       Adesk::GsMarker) const
{
    // The intersect type and both markers are ignored. Only lines, lightweight polylines and
    // circles can be turned into paths, and any other entity gives eNotApplicable.
    if (!other)
        return Acad::eNullEntityPointer;
    std::vector<AcGePoint3d> path;
    if (auto* line = AcDbLine::cast(other)) {
        path = {line->startPoint(), line->endPoint()};
    } else if (auto* pl = AcDbPolyline::cast(other)) {
        path = ZDb::polylinePath(pl, AcGeMatrix3d::kIdentity);
    } else if (auto* circle = AcDbCircle::cast(other)) {
        // The circle is sampled as 33 points in a plane parallel to XY at the centre's z, and its
        // normal is not used.
        zhost::ArcInfo arc{{circle->center().x, circle->center().y}, circle->radius(), 0.0, kTwoPi};
        for (const AcGePoint2d& p : zhost::arcPoints(arc))
            path.emplace_back(p.x, p.y, circle->center().z);
    } else {
        return Acad::eNotApplicable;
    }
    AcDbExtents box;
    // If this entity has no extents, the result is eOk with nothing added.
    if (getGeomExtents(box) != Acad::eOk)
        return Acad::eOk;
    double x0 = box.minPoint().x, y0 = box.minPoint().y, x1 = box.maxPoint().x,
           y1 = box.maxPoint().y;
    // The tolerance scales with the size of the box coordinates and is never below 1e-9.
    double eps = 1e-9 * std::max({1.0, std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)});
    // Only clipped ends that lie on the box edge count as crossings. An end that stays strictly
    // inside the box is a path vertex, not a crossing.
    auto onBoundary = [&](const AcGePoint3d& p) {
        return std::fabs(p.x - x0) <= eps || std::fabs(p.x - x1) <= eps
               || std::fabs(p.y - y0) <= eps || std::fabs(p.y - y1) <= eps;
    };
    // Points are deduplicated in XY against everything already in the array, including entries the
    // caller passed in, so a vertex shared by consecutive legs appears once.
    auto add = [&](const AcGePoint3d& p) {
        for (const AcGePoint3d& q : points)
            if (std::fabs(q.x - p.x) <= eps && std::fabs(q.y - p.y) <= eps)
                return;
        points.append(p);
    };
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const AcGePoint3d& a = path[i];
        const AcGePoint3d& b = path[i + 1];
        double t0, t1;
        if (!clip(a, b, x0, y0, x1, y1, t0, t1))
            continue;
        AcGePoint3d p0 = a + (b - a) * t0;
        AcGePoint3d p1 = a + (b - a) * t1;
        if (onBoundary(p0))
            add(p0);
        // A leg that only touches the box at one point has t1 equal to t0, and this skips adding
        // that point twice.
        if (t1 > t0 && onBoundary(p1))
            add(p1);
    }
    return Acad::eOk;
}

// ---- line --------------------------------------------------------------------------------------

AcDbLine::AcDbLine() = default;
AcDbLine::AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : m_start(start), m_end(end)
{
}
AcDbLine::~AcDbLine() = default;
AcRxObject* AcDbLine::clone() const
{
    return new AcDbLine(*this);
}

Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& p)
{
    if (!zWritable("setStartPoint"))
        return Acad::eNotOpenForWrite;
    m_start = p;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& p)
{
    if (!zWritable("setEndPoint"))
        return Acad::eNotOpenForWrite;
    m_end = p;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGeomExtents(AcDbExtents& extents) const
{
    return AcDbEntity::getGeomExtents(extents);
}

Acad::ErrorStatus AcDbLine::transformBy(const AcGeMatrix3d& xform)
{
    if (!zWritable("transformBy"))
        return Acad::eNotOpenForWrite;
    // Any matrix is accepted, because a transformed segment is still a segment.
    m_start.transformBy(xform);
    m_end.transformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const
{
    // The two transformed endpoints are enough to bound a straight segment under any matrix.
    extents.addPoint(m * m_start);
    extents.addPoint(m * m_end);
    return Acad::eOk;
}

void AcDbLine::zOutline(const AcGeMatrix3d& m, zhost::Segments& segments) const
{
    segments.emplace_back(m * m_start, m * m_end);
}

// ---- polyline ----------------------------------------------------------------------------------

AcDbPolyline::AcDbPolyline() = default;
AcDbPolyline::AcDbPolyline(unsigned int numVerts)
{
    // Only capacity is reserved, and the polyline starts with no vertices.
    m_vertices.reserve(numVerts);
}
AcDbPolyline::~AcDbPolyline() = default;
AcRxObject* AcDbPolyline::clone() const
{
    return new AcDbPolyline(*this);
}

void AcDbPolyline::setClosed(Adesk::Boolean closed)
{
    // setClosed and setElevation do nothing when the write check fails and give no status.
    if (zWritable("setClosed"))
        m_closed = closed;
}

void AcDbPolyline::setElevation(double elevation)
{
    if (zWritable("setElevation"))
        m_elevation = elevation;
}

Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge,
                                            double startWidth, double endWidth)
{
    // An index equal to the vertex count appends. Negative widths are quietly clamped to zero
    // here, while setWidthsAt rejects them.
    if (index > m_vertices.size())
        return Acad::eInvalidIndex;
    if (!zWritable("addVertexAt"))
        return Acad::eNotOpenForWrite;
    m_vertices.insert(m_vertices.begin() + index,
                      Vertex{pt, bulge, std::max(0.0, startWidth), std::max(0.0, endWidth)});
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index)
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    if (!zWritable("removeVertexAt"))
        return Acad::eNotOpenForWrite;
    m_vertices.erase(m_vertices.begin() + index);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint2d& pt) const
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    pt = m_vertices[index].point;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint3d& pt) const
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    // The 3D form uses the polyline's elevation as z.
    pt.set(m_vertices[index].point.x, m_vertices[index].point.y, m_elevation);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int index, const AcGePoint2d& pt)
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    if (!zWritable("setPointAt"))
        return Acad::eNotOpenForWrite;
    m_vertices[index].point = pt;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    bulge = m_vertices[index].bulge;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int index, double bulge)
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    if (!zWritable("setBulgeAt"))
        return Acad::eNotOpenForWrite;
    m_vertices[index].bulge = bulge;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int index, double& startWidth,
                                            double& endWidth) const
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    startWidth = m_vertices[index].startWidth;
    endWidth = m_vertices[index].endWidth;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int index, double startWidth, double endWidth)
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    if (startWidth < 0 || endWidth < 0)
        return Acad::eInvalidInput;
    if (!zWritable("setWidthsAt"))
        return Acad::eNotOpenForWrite;
    m_vertices[index].startWidth = startWidth;
    m_vertices[index].endWidth = endWidth;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getStartParam(double& param) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    param = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getEndParam(double& param) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    // Segment i runs from vertex i to vertex i+1. An open polyline with n vertices ends at
    // parameter n-1, and a closed one ends at n, where the last segment returns to vertex 0. Four
    // closed vertices give end parameter 4.
    param = static_cast<double>(m_closed ? m_vertices.size() : m_vertices.size() - 1);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getStartPoint(AcGePoint3d& pt) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    return getPointAt(0u, pt);
}

Acad::ErrorStatus AcDbPolyline::getEndPoint(AcGePoint3d& pt) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    // A closed polyline ends back at its first vertex.
    return getPointAt(m_closed ? 0u : numVerts() - 1, pt);
}

Acad::ErrorStatus AcDbPolyline::getPointAtParam(double param, AcGePoint3d& pt) const
{
    double end;
    if (getEndParam(end) != Acad::eOk)
        return Acad::eInvalidInput;
    const double eps = 1e-10;
    // Values just outside the range are accepted within the tolerance and then clamped into it.
    if (param < -eps || param > end + eps)
        return Acad::eInvalidInput;
    param = std::min(std::max(param, 0.0), end);
    size_t n = m_vertices.size();
    // For parameter 1.5, j=1 and frac=0.5, which is the middle of segment 1. For 2.99999999999,
    // the eps floors up to j=3 and frac is slightly negative, so vertex 3 is returned. The end
    // parameter of a closed polyline, n, maps to vertex n % n = 0.
    auto j = static_cast<size_t>(std::floor(param + eps));
    double frac = param - static_cast<double>(j);
    if (frac < eps || j >= (m_closed ? n : n - 1)) {
        const AcGePoint2d& p = m_vertices[j % n].point;
        pt.set(p.x, p.y, m_elevation);
        return Acad::eOk;
    }
    const Vertex& a = m_vertices[j];
    const AcGePoint2d& b = m_vertices[(j + 1) % n].point;
    AcGePoint2d p;
    if (a.bulge != 0.0 && !a.point.isEqualTo(b)) {
        zhost::ArcInfo arc = zhost::bulgeArc(a.point, b, a.bulge);
        // On an arc, the parameter moves in proportion to the swept angle.
        double ang = arc.startAngle + arc.sweep * frac;
        p.set(arc.center.x + arc.radius * std::cos(ang), arc.center.y + arc.radius * std::sin(ang));
    } else {
        p.set(a.point.x + (b.x - a.point.x) * frac, a.point.y + (b.y - a.point.y) * frac);
    }
    pt.set(p.x, p.y, m_elevation);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::explode(AcDbVoidPtrArray& entitySet) const
{
    size_t n = m_vertices.size();
    // With fewer than two vertices there are no segments, so the call succeeds and adds nothing.
    // Any bulged segment makes the whole call fail before any line is created. Widths are dropped.
    size_t segments = n < 2 ? 0 : (m_closed ? n : n - 1);
    for (size_t i = 0; i < segments; ++i)
        if (m_vertices[i].bulge != 0.0)
            return Acad::eNotApplicable;
    for (size_t i = 0; i < segments; ++i) {
        const AcGePoint2d& a = m_vertices[i].point;
        const AcGePoint2d& b = m_vertices[(i + 1) % n].point;
        auto* line =
            new AcDbLine(AcGePoint3d(a.x, a.y, m_elevation), AcGePoint3d(b.x, b.y, m_elevation));
        line->setPropertiesFrom(this);
        entitySet.append(line);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getGeomExtents(AcDbExtents& extents) const
{
    return AcDbEntity::getGeomExtents(extents);
}

Acad::ErrorStatus AcDbPolyline::transformBy(const AcGeMatrix3d& xform)
{
    // Arcs and widths can only follow a similarity transform.
    if (!ZDb::similarity(xform))
        return Acad::eCannotScaleNonUniformly;
    // The polyline stays in a plane parallel to XY.
    if (std::fabs(xform.entry[2][0]) > 1e-12 || std::fabs(xform.entry[2][1]) > 1e-12)
        return Acad::eNotApplicable;
    if (!zWritable("transformBy"))
        return Acad::eNotOpenForWrite;
    double s = xform.scale();
    // The product is negative when the in-plane orientation flips, so bulges are negated to keep
    // each arc on the same side. A mirror x→-x gives det -1 and entry[2][2] = 1, so the bulges
    // flip. A mirror z→-z gives a positive product, so they do not.
    bool mirrored = xform.det() * xform.entry[2][2] < 0.0;
    for (Vertex& v : m_vertices) {
        AcGePoint3d p = xform * AcGePoint3d(v.point.x, v.point.y, m_elevation);
        v.point.set(p.x, p.y);
        if (mirrored)
            v.bulge = -v.bulge;
        v.startWidth *= s;
        v.endWidth *= s;
    }
    // This gives the new elevation for every vertex, since the check above keeps z independent of
    // x and y.
    m_elevation = (xform * AcGePoint3d(0, 0, m_elevation)).z;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const
{
    size_t n = m_vertices.size();
    if (n == 0)
        return Acad::eInvalidExtents;
    // Under a similarity transform each arc stays circular and its axis extremes are exact.
    // Otherwise the transformed chord sample points are added.
    bool exact = ZDb::similarity(m);
    double s = m.scale();
    // A mirroring matrix reverses the sweep direction, while mappedAngle maps the start angle.
    double flip = m.det() < 0.0 ? -1.0 : 1.0;
    // Every vertex is added first, so straight segments need no further work in the loop.
    for (size_t i = 0; i < n; ++i)
        extents.addPoint(m
                         * AcGePoint3d(m_vertices[i].point.x, m_vertices[i].point.y, m_elevation));
    size_t segments = n < 2 ? 0 : (m_closed ? n : n - 1);
    for (size_t i = 0; i < segments; ++i) {
        const Vertex& a = m_vertices[i];
        const AcGePoint2d& b = m_vertices[(i + 1) % n].point;
        if (a.bulge == 0.0 || a.point.isEqualTo(b))
            continue;
        zhost::ArcInfo arc = zhost::bulgeArc(a.point, b, a.bulge);
        if (exact) {
            AcGePoint3d c = m * AcGePoint3d(arc.center.x, arc.center.y, m_elevation);
            zhost::addArcExtents(c, arc.radius * s, zhost::mappedAngle(m, arc.startAngle),
                                 arc.sweep * flip, extents);
        } else {
            for (const AcGePoint2d& p : zhost::arcPoints(arc))
                extents.addPoint(m * AcGePoint3d(p.x, p.y, m_elevation));
        }
    }
    return Acad::eOk;
}

void AcDbPolyline::zOutline(const AcGeMatrix3d& m, zhost::Segments& segments) const
{
    // Each consecutive pair in the transformed path becomes one outline segment.
    std::vector<AcGePoint3d> path = ZDb::polylinePath(this, m);
    for (size_t i = 0; i + 1 < path.size(); ++i)
        segments.emplace_back(path[i], path[i + 1]);
}

// ---- circle ------------------------------------------------------------------------------------

AcDbCircle::AcDbCircle() = default;

AcDbCircle::AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius)
    : m_center(center)
    , m_normal(normal.normal())
    , m_radius(radius > 0 ? radius : 1.0)
{
}

AcDbCircle::~AcDbCircle() = default;
AcRxObject* AcDbCircle::clone() const
{
    return new AcDbCircle(*this);
}

Acad::ErrorStatus AcDbCircle::setCenter(const AcGePoint3d& center)
{
    if (!zWritable("setCenter"))
        return Acad::eNotOpenForWrite;
    m_center = center;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::setRadius(double radius)
{
    // Written as !(radius > 0) so NaN is rejected too.
    if (!(radius > 0))
        return Acad::eInvalidInput;
    if (!zWritable("setRadius"))
        return Acad::eNotOpenForWrite;
    m_radius = radius;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::setNormal(const AcGeVector3d& normal)
{
    if (normal.isZeroLength())
        return Acad::eInvalidInput;
    if (!zWritable("setNormal"))
        return Acad::eNotOpenForWrite;
    m_normal = normal.normal();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getGeomExtents(AcDbExtents& extents) const
{
    return AcDbEntity::getGeomExtents(extents);
}

Acad::ErrorStatus AcDbCircle::transformBy(const AcGeMatrix3d& xform)
{
    if (!ZDb::similarity(xform))
        return Acad::eCannotScaleNonUniformly;
    if (!zWritable("transformBy"))
        return Acad::eNotOpenForWrite;
    m_center.transformBy(xform);
    // The radius scales by the matrix's uniform scale, and the transformed normal is normalised
    // again.
    m_radius *= xform.scale();
    m_normal.transformBy(xform);
    m_normal.normalize();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const
{
    // Under a similarity transform, the box is the transformed centre ±r in x and y, and both
    // corners share the centre's z. The normal is not used.
    if (ZDb::similarity(m)) {
        AcGePoint3d c = m * m_center;
        double r = m_radius * m.scale();
        extents.addPoint(c - AcGeVector3d(r, r, 0));
        extents.addPoint(c + AcGeVector3d(r, r, 0));
        return Acad::eOk;
    }
    // Otherwise the 33 sample points of a circle parallel to XY at the centre's z are transformed
    // and bounded.
    zhost::ArcInfo arc{{m_center.x, m_center.y}, m_radius, 0.0, kTwoPi};
    for (const AcGePoint2d& p : zhost::arcPoints(arc))
        extents.addPoint(m * AcGePoint3d(p.x, p.y, m_center.z));
    return Acad::eOk;
}

void AcDbCircle::zOutline(const AcGeMatrix3d& m, zhost::Segments& segments) const
{
    // The outline always uses 64 chords, separate from the 1/32-turn rule. Its 65th point equals
    // the first and closes the loop.
    const int n = 64;
    AcGePoint3d prev;
    for (int i = 0; i <= n; ++i) {
        double a = kTwoPi * i / n;
        AcGePoint3d p = m
                        * AcGePoint3d(m_center.x + m_radius * std::cos(a),
                                      m_center.y + m_radius * std::sin(a), m_center.z);
        if (i > 0)
            segments.emplace_back(prev, p);
        prev = p;
    }
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased)
{
    // Forwards to acdbOpenObject with the entity pointer type.
    return acdbOpenObject(ent, id, mode, openErased);
}

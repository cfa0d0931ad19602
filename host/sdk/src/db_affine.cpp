// Entities carried through a transform that is not a similarity: the copies a non-uniformly
// scaled block reference explodes into. What stays the same kind of entity under the transform
// follows it; what would become another kind (a circle an ellipse, an arc an elliptical arc, a
// reference a sheared one) is refused.
#include <cmath>

#include "db_internal.h"

namespace {

// The unit direction of an angle in the XY plane.
AcGeVector3d direction(double angle)
{
    return AcGeVector3d(std::cos(angle), std::sin(angle), 0.0);
}

// Determinant of the XY part of m: how areas in the plane scale (negative when mirrored).
double planeDeterminant(const AcGeMatrix3d& m)
{
    return m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
}

// True when m keeps the XY plane parallel to itself, so planar entities stay planar.
bool keepsPlanes(const AcGeMatrix3d& m)
{
    return std::fabs(m(2, 0)) <= 1e-12 && std::fabs(m(2, 1)) <= 1e-12;
}

// How a length across a stretch running along direction (a width, a text height) scales: the
// band along it keeps its area, so the factor is the plane's area scale over the stretch's.
double acrossScale(const AcGeMatrix3d& m, const AcGeVector3d& direction)
{
    const double area = std::fabs(planeDeterminant(m));
    const double length = direction.length();
    // A stretch of no length has no direction: the mean scale of the plane.
    if (length <= 1e-12)
        return std::sqrt(area);
    return area / ((m * direction).length() / length);
}

bool nearlyZero(double value, double scale)
{
    return std::fabs(value) <= 1e-9 * (1.0 + scale);
}

} // namespace

Acad::ErrorStatus ZDb::transformAffine(AcDbEntity* ent, const AcGeMatrix3d& m)
{
    if (similarity(m))
        return ent->transformBy(m);
    if (!keepsPlanes(m) || std::fabs(planeDeterminant(m)) <= 1e-12)
        return Acad::eCannotScaleNonUniformly;

    if (auto* line = AcDbLine::cast(ent)) {
        line->setStartPoint(m * line->startPoint());
        line->setEndPoint(m * line->endPoint());
        return Acad::eOk;
    }

    if (auto* pl = AcDbPolyline::cast(ent)) {
        auto& v = pl->m_vertices;
        const size_t n = v.size();
        const size_t segments = n < 2 ? 0 : (pl->m_closed ? n : n - 1);
        for (size_t i = 0; i < segments; ++i)
            if (v[i].bulge != 0.0)
                return Acad::eCannotScaleNonUniformly; // the arc would be elliptical
        for (size_t i = 0; i < n; ++i) {
            // The widths of a segment are measured across it; an unused last vertex keeps
            // the scale of the segment before it.
            const size_t from = i < segments ? i : (i > 0 ? i - 1 : 0);
            const AcGePoint2d& a = v[from].point;
            const AcGePoint2d& b = v[(from + 1) % n].point;
            const double across = acrossScale(m, AcGeVector3d(b.x - a.x, b.y - a.y, 0.0));
            v[i].startWidth *= across;
            v[i].endWidth *= across;
        }
        for (auto& vertex : v) {
            const AcGePoint3d p = m * AcGePoint3d(vertex.point.x, vertex.point.y, pl->m_elevation);
            vertex.point.set(p.x, p.y);
        }
        pl->m_elevation = (m * AcGePoint3d(0, 0, pl->m_elevation)).z;
        return Acad::eOk;
    }

    if (auto* circle = AcDbCircle::cast(ent)) {
        // Still a circle only where the plane's part of m is a similarity.
        const AcGeVector3d x = m * AcGeVector3d(1, 0, 0);
        const AcGeVector3d y = m * AcGeVector3d(0, 1, 0);
        const double size = x.length() + y.length();
        const AcGeVector3d normal = circle->normal();
        if (!nearlyZero(normal.x, 1.0) || !nearlyZero(normal.y, 1.0)
            || !nearlyZero(x.length() - y.length(), size) || !nearlyZero(x.dotProduct(y), size))
            return Acad::eCannotScaleNonUniformly;
        circle->setCenter(m * circle->center());
        circle->setRadius(circle->radius() * x.length());
        return Acad::eOk;
    }

    if (auto* text = AcDbText::cast(ent))
        return transformTextAffine(text, m);

    if (auto* mtext = AcDbMText::cast(ent)) {
        const AcGeVector3d along = m * direction(mtext->m_rotation);
        const double across = acrossScale(m, direction(mtext->m_rotation));
        mtext->m_location.transformBy(m);
        mtext->m_height *= across;
        mtext->m_width *= along.length();
        mtext->m_rotation = std::atan2(along.y, along.x);
        return Acad::eOk;
    }

    if (auto* ref = AcDbBlockReference::cast(ent)) {
        // The composed placement must again be a rotation and three scales; a turned
        // reference under unequal scales would be sheared.
        const AcGeMatrix3d linear =
            m * zhost::rotationZ(ref->m_rotation) * AcGeMatrix3d::scaling(ref->m_scale);
        const AcGeVector3d x = linear * AcGeVector3d(1, 0, 0);
        const AcGeVector3d y = linear * AcGeVector3d(0, 1, 0);
        const AcGeVector3d z = linear * AcGeVector3d(0, 0, 1);
        const double size = x.length() + y.length() + std::fabs(z.z);
        if (!nearlyZero(x.dotProduct(y), size * size) || !nearlyZero(x.z, size)
            || !nearlyZero(y.z, size) || !nearlyZero(z.x, size) || !nearlyZero(z.y, size))
            return Acad::eCannotScaleNonUniformly;
        for (AcDbAttribute* att : ref->m_attributes) {
            const Acad::ErrorStatus es = transformTextAffine(att, m);
            if (es != Acad::eOk)
                return es;
        }
        const double mirrored = x.x * y.y - x.y * y.x < 0.0 ? -1.0 : 1.0;
        ref->m_position.transformBy(m);
        ref->m_rotation = std::atan2(x.y, x.x);
        ref->m_scale.set(x.length(), mirrored * y.length(), z.z);
        return Acad::eOk;
    }

    return Acad::eCannotScaleNonUniformly;
}

Acad::ErrorStatus ZDb::transformTextAffine(AcDbText* text, const AcGeMatrix3d& m)
{
    if (similarity(m))
        return transformText(text, m);
    // The insertion and alignment points follow m; the text keeps its letters' shape along
    // the new base line: its height is what m makes of it across the line, its width factor
    // stretches the letters to the new length of the line.
    const AcGeVector3d along = m * direction(text->m_rotation);
    const double length = along.length();
    const double across = acrossScale(m, direction(text->m_rotation));
    if (length <= 1e-12 || across <= 1e-12)
        return Acad::eCannotScaleNonUniformly;
    text->m_position.transformBy(m);
    text->m_alignment.transformBy(m);
    text->m_height *= across;
    text->m_widthFactor *= length / across;
    text->m_rotation = std::atan2(along.y, along.x);
    return Acad::eOk;
}

// Geometry of the stand-in.
#include <algorithm>
#include <cmath>
#include <limits>

#include "gegeom.h"

// This is the shared default tolerance that the AcGeTol parameters fall back on.
AcGeTol AcGeContext::gTol;

// The vector kIdentity is the zero vector, the identity for addition.
const AcGeVector2d AcGeVector2d::kIdentity(0.0, 0.0);
const AcGeVector2d AcGeVector2d::kXAxis(1.0, 0.0);
const AcGeVector2d AcGeVector2d::kYAxis(0.0, 1.0);
const AcGePoint2d AcGePoint2d::kOrigin(0.0, 0.0);
const AcGeVector3d AcGeVector3d::kIdentity(0.0, 0.0, 0.0);
const AcGeVector3d AcGeVector3d::kXAxis(1.0, 0.0, 0.0);
const AcGeVector3d AcGeVector3d::kYAxis(0.0, 1.0, 0.0);
const AcGeVector3d AcGeVector3d::kZAxis(0.0, 0.0, 1.0);
const AcGePoint3d AcGePoint3d::kOrigin(0.0, 0.0, 0.0);
const AcGeScale3d AcGeScale3d::kIdentity(1.0, 1.0, 1.0);
// The default constructor sets the identity, so no entries need to be given.
const AcGeMatrix3d AcGeMatrix3d::kIdentity;

double AcGeVector2d::angle() const
{
    // atan2 returns values in (−π, π]; negative results are shifted into [0, 2π), so (0, −1) gives
    // 3π/2.
    double a = std::atan2(y, x);
    return a < 0 ? a + 2.0 * M_PI : a;
}

AcGeVector2d AcGeVector2d::normal() const
{
    // Only an exactly zero vector is returned unchanged; unlike the 3D normal, no tolerance
    // applies.
    double l = length();
    return l > 0 ? AcGeVector2d(x / l, y / l) : *this;
}

bool AcGeVector2d::isZeroLength(const AcGeTol& tol) const
{
    return length() <= tol.equalVector();
}

bool AcGeVector2d::isEqualTo(const AcGeVector2d& v, const AcGeTol& tol) const
{
    return (*this - v).length() <= tol.equalVector();
}

bool AcGePoint2d::isEqualTo(const AcGePoint2d& p, const AcGeTol& tol) const
{
    return distanceTo(p) <= tol.equalPoint();
}

AcGeVector3d AcGeVector3d::normal(const AcGeTol& tol) const
{
    double l = length();
    // A vector no longer than the equalVector tolerance is returned as it is, not normalized.
    return l > tol.equalVector() ? AcGeVector3d(x / l, y / l, z / l) : *this;
}

AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol)
{
    *this = normal(tol);
    return *this;
}

AcGeVector3d AcGeVector3d::crossProduct(const AcGeVector3d& v) const
{
    // Follows the right-hand rule: X × Y gives Z.
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}

bool AcGeVector3d::isZeroLength(const AcGeTol& tol) const
{
    return length() <= tol.equalVector();
}

bool AcGeVector3d::isEqualTo(const AcGeVector3d& v, const AcGeTol& tol) const
{
    return (*this - v).length() <= tol.equalVector();
}

// Only the 3×3 part applies, because a direction is not moved by translation.
AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m)
{
    double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z;
    double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z;
    double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z;
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

double AcGePoint3d::distanceTo(const AcGePoint3d& p) const
{
    double dx = p.x - x, dy = p.y - y, dz = p.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool AcGePoint3d::isEqualTo(const AcGePoint3d& p, const AcGeTol& tol) const
{
    return distanceTo(p) <= tol.equalPoint();
}

AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m)
{
    // Column 3 adds the translation. The last row is taken as 0 0 0 1, so no perspective divide is
    // done.
    double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z + m.entry[0][3];
    double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z + m.entry[1][3];
    double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z + m.entry[2][3];
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

bool AcGeScale3d::isEqualTo(const AcGeScale3d& s, const AcGeTol& tol) const
{
    double e = tol.equalVector();
    // The components are compared one by one, each against the vector tolerance.
    return std::fabs(sx - s.sx) <= e && std::fabs(sy - s.sy) <= e && std::fabs(sz - s.sz) <= e;
}

AcGeMatrix3d::AcGeMatrix3d()
{
    setToIdentity();
}

AcGeMatrix3d& AcGeMatrix3d::setToIdentity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            entry[r][c] = r == c ? 1.0 : 0.0;
    return *this;
}

AcGeMatrix3d AcGeMatrix3d::translation(const AcGeVector3d& v)
{
    AcGeMatrix3d m;
    return m.setToTranslation(v);
}

AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v)
{
    setToIdentity();
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

AcGeMatrix3d AcGeMatrix3d::scaling(double s, const AcGePoint3d& center)
{
    return scaling(AcGeScale3d(s), center);
}

AcGeMatrix3d AcGeMatrix3d::scaling(const AcGeScale3d& s, const AcGePoint3d& center)
{
    AcGeMatrix3d m;
    m.entry[0][0] = s.sx;
    m.entry[1][1] = s.sy;
    m.entry[2][2] = s.sz;
    // Choosing a translation of c − s·c keeps the centre fixed: with s = 2 and centre x = 1, x
    // maps to 2x − 1, so 1 stays at 1.
    m.entry[0][3] = center.x - s.sx * center.x;
    m.entry[1][3] = center.y - s.sy * center.y;
    m.entry[2][3] = center.z - s.sz * center.z;
    return m;
}

AcGeMatrix3d& AcGeMatrix3d::setToScaling(double s, const AcGePoint3d& center)
{
    *this = scaling(s, center);
    return *this;
}

AcGeMatrix3d AcGeMatrix3d::rotation(double angle, const AcGeVector3d& axis,
                                    const AcGePoint3d& center)
{
    // The axis is normalized first because the formula below assumes a unit axis.
    AcGeVector3d u = axis.normal();
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    AcGeMatrix3d r;
    r.entry[0][0] = t * u.x * u.x + c;
    r.entry[0][1] = t * u.x * u.y - s * u.z;
    r.entry[0][2] = t * u.x * u.z + s * u.y;
    r.entry[1][0] = t * u.x * u.y + s * u.z;
    r.entry[1][1] = t * u.y * u.y + c;
    r.entry[1][2] = t * u.y * u.z - s * u.x;
    r.entry[2][0] = t * u.x * u.z - s * u.y;
    r.entry[2][1] = t * u.y * u.z + s * u.x;
    r.entry[2][2] = t * u.z * u.z + c;
    // Keep the centre fixed: T(c) R T(-c).
    AcGePoint3d moved = r * center;
    r.entry[0][3] = center.x - moved.x;
    r.entry[1][3] = center.y - moved.y;
    r.entry[2][3] = center.z - moved.z;
    return r;
}

AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axis,
                                          const AcGePoint3d& center)
{
    *this = rotation(angle, axis, center);
    return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b)
{
    // The product goes into a temporary so that a or b may be *this itself, as preMultBy and
    // postMultBy pass it.
    AcGeMatrix3d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double v = 0.0;
            for (int k = 0; k < 4; ++k)
                v += a.entry[i][k] * b.entry[k][j];
            r.entry[i][j] = v;
        }
    *this = r;
    return *this;
}

AcGeMatrix3d& AcGeMatrix3d::preMultBy(const AcGeMatrix3d& left)
{
    // The result is left × this, so when points are transformed, left applies after the existing
    // transform.
    return setToProduct(left, *this);
}

AcGeMatrix3d& AcGeMatrix3d::postMultBy(const AcGeMatrix3d& right)
{
    return setToProduct(*this, right);
}

AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const
{
    AcGeMatrix3d r;
    r.setToProduct(*this, m);
    return r;
}

double AcGeMatrix3d::det() const
{
    // Only the linear part enters the determinant, so translation never makes a matrix singular.
    const auto& e = entry;
    // Affine matrices: the determinant of the linear part (the last row is 0 0 0 1).
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1])
           - e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0])
           + e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

bool AcGeMatrix3d::isSingular(const AcGeTol& tol) const
{
    return std::fabs(det()) <= tol.equalVector();
}

AcGeMatrix3d AcGeMatrix3d::inverse() const
{
    double d = det();
    AcGeMatrix3d r;
    // A determinant this close to zero returns the identity instead of dividing by it.
    if (std::fabs(d) < 1e-300)
        return r;
    const auto& e = entry;
    // The 3×3 inverse is computed as the adjugate divided by the determinant.
    r.entry[0][0] = (e[1][1] * e[2][2] - e[1][2] * e[2][1]) / d;
    r.entry[0][1] = (e[0][2] * e[2][1] - e[0][1] * e[2][2]) / d;
    r.entry[0][2] = (e[0][1] * e[1][2] - e[0][2] * e[1][1]) / d;
    r.entry[1][0] = (e[1][2] * e[2][0] - e[1][0] * e[2][2]) / d;
    r.entry[1][1] = (e[0][0] * e[2][2] - e[0][2] * e[2][0]) / d;
    r.entry[1][2] = (e[0][2] * e[1][0] - e[0][0] * e[1][2]) / d;
    r.entry[2][0] = (e[1][0] * e[2][1] - e[1][1] * e[2][0]) / d;
    r.entry[2][1] = (e[0][1] * e[2][0] - e[0][0] * e[2][1]) / d;
    r.entry[2][2] = (e[0][0] * e[1][1] - e[0][1] * e[1][0]) / d;
    // The inverse translation is −R⁻¹t: a pure translation by (5, 0, 0) inverts to (−5, 0, 0).
    for (int i = 0; i < 3; ++i)
        r.entry[i][3] =
            -(r.entry[i][0] * e[0][3] + r.entry[i][1] * e[1][3] + r.entry[i][2] * e[2][3]);
    return r;
}

AcGeVector3d AcGeMatrix3d::translation() const
{
    return {entry[0][3], entry[1][3], entry[2][3]};
}

double AcGeMatrix3d::scale() const
{
    // This is the length of the image of the X axis; it gives the scale only when all axes scale
    // alike.
    return AcGeVector3d(entry[0][0], entry[1][0], entry[2][0]).length();
}

bool AcGeMatrix3d::isUniScaledOrtho(const AcGeTol& tol) const
{
    AcGeVector3d cx(entry[0][0], entry[1][0], entry[2][0]);
    AcGeVector3d cy(entry[0][1], entry[1][1], entry[2][1]);
    AcGeVector3d cz(entry[0][2], entry[1][2], entry[2][2]);
    double s = cx.length();
    // A collapsed X column can never be uniformly scaled, so false is returned at once.
    if (s <= tol.equalVector())
        return false;
    // Dot products of columns of length s grow like s², so the perpendicularity tolerance scales
    // with s², while length differences are scaled with s.
    double e = 1e-9 * std::max(1.0, s * s);
    return std::fabs(cy.length() - s) <= 1e-9 * std::max(1.0, s)
           && std::fabs(cz.length() - s) <= 1e-9 * std::max(1.0, s)
           && std::fabs(cx.dotProduct(cy)) <= e && std::fabs(cx.dotProduct(cz)) <= e
           && std::fabs(cy.dotProduct(cz)) <= e;
}

bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const
{
    // All 16 entries are compared, including the translation and the last row.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(entry[r][c] - m.entry[r][c]) > tol.equalVector())
                return false;
    return true;
}

namespace {
// An empty box starts inverted, min at +max and max at −max, so the first added point becomes both
// corners.
constexpr double kBig = std::numeric_limits<double>::max();
}

AcDbExtents::AcDbExtents() : m_min(kBig, kBig, kBig), m_max(-kBig, -kBig, -kBig)
{
}

AcDbExtents::AcDbExtents(const AcGePoint3d& minPt, const AcGePoint3d& maxPt) : AcDbExtents()
{
    set(minPt, maxPt);
}

void AcDbExtents::set(const AcGePoint3d& minPt, const AcGePoint3d& maxPt)
{
    // The components are ordered here, so the two corners may be given in either order.
    m_min.set(std::min(minPt.x, maxPt.x), std::min(minPt.y, maxPt.y), std::min(minPt.z, maxPt.z));
    m_max.set(std::max(minPt.x, maxPt.x), std::max(minPt.y, maxPt.y), std::max(minPt.z, maxPt.z));
}

void AcDbExtents::addPoint(const AcGePoint3d& pt)
{
    m_min.set(std::min(m_min.x, pt.x), std::min(m_min.y, pt.y), std::min(m_min.z, pt.z));
    m_max.set(std::max(m_max.x, pt.x), std::max(m_max.y, pt.y), std::max(m_max.z, pt.z));
}

void AcDbExtents::addExt(const AcDbExtents& ext)
{
    // Adding an empty box would bring in its inverted corners, which is why it is skipped.
    if (ext.isEmpty())
        return;
    addPoint(ext.m_min);
    addPoint(ext.m_max);
}

void AcDbExtents::expandBy(const AcGeVector3d& v)
{
    if (isEmpty())
        return;
    // The box grows only toward v on each axis: [0, 1] with x = 2 becomes [0, 3], and with x = −1
    // becomes [−1, 1].
    addPoint(m_min + v);
    addPoint(m_max + v);
}

void AcDbExtents::transformBy(const AcGeMatrix3d& m)
{
    if (isEmpty())
        return;
    // The corners are copied before the reset, because the reset would otherwise erase them.
    AcGePoint3d a = m_min, b = m_max;
    *this = AcDbExtents();
    // The bits of i choose min or max on each axis, covering all eight corners. A transformed box
    // reaches its extremes at corners, so their box is exact.
    for (int i = 0; i < 8; ++i)
        addPoint(m * AcGePoint3d(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z));
}

bool AcDbExtents::isEmpty() const
{
    // Emptiness is tested on x alone, which holds as long as min and max are only ever set
    // together.
    return m_min.x > m_max.x;
}

AcDbExtents2d::AcDbExtents2d() : m_min(kBig, kBig), m_max(-kBig, -kBig)
{
}

// Kept as given, as the host does.
AcDbExtents2d::AcDbExtents2d(const AcGePoint2d& minPt, const AcGePoint2d& maxPt)
    : m_min(minPt)
    , m_max(maxPt)
{
}

// Unlike the 3D set, the corners are not ordered, so a min x greater than max x reads as empty.
void AcDbExtents2d::set(const AcGePoint2d& minPt, const AcGePoint2d& maxPt)
{
    m_min = minPt;
    m_max = maxPt;
}

void AcDbExtents2d::addPoint(const AcGePoint2d& pt)
{
    m_min.set(std::min(m_min.x, pt.x), std::min(m_min.y, pt.y));
    m_max.set(std::max(m_max.x, pt.x), std::max(m_max.y, pt.y));
}

void AcDbExtents2d::addExt(const AcDbExtents2d& ext)
{
    if (ext.isEmpty())
        return;
    addPoint(ext.m_min);
    addPoint(ext.m_max);
}

bool AcDbExtents2d::isEmpty() const
{
    return m_min.x > m_max.x;
}

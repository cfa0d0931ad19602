// Outlines of the entities kept as read: enough geometry to show them and to measure them.
#include "dxf_foreign.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "db_internal.h"

namespace {

using zhost::ForeignGroup;
using zhost::Segments;
using zhost::detail::OutlineRoom;

// Room is charged per point at the size of one segment, because each point kept becomes about one
// segment of the outline.
constexpr size_t kPointRoom = sizeof(Segments::value_type);

// The points of a curve between its ends and middle take room; without room it keeps those.
void fitRoom(std::vector<AcGePoint3d>& pts, OutlineRoom& room)
{
    // With three or fewer points nothing is trimmed. Otherwise room is asked for every point
    // beyond the three kept, so 10 points take room for 7.
    if (pts.size() <= 3 || room.take(pts.size() - 3, kPointRoom))
        return;
    // Without room the curve keeps its first, middle and last point: 10 points keep indices 0, 5
    // and 9.
    pts = {pts.front(), pts[pts.size() / 2], pts.back()};
}

constexpr double kDegToRad = M_PI / 180.0;
// Chords per full turn of an ellipse or a spline span; points of one spline at most.
constexpr int kTurnSteps = 64;
// Caps the samples of one spline; kTurnSteps is also what ellipse() divides a full turn into.
constexpr size_t kMaxSplinePoints = 4096;
// Splines of higher degree (CAD programs stop at 11) show their control polygon: the work per
// point grows with the square of the degree.
constexpr int kMaxSplineDegree = 11;

std::optional<double> number(const zhost::ForeignGroupView& g)
{
    // A value of only spaces or tabs, or an empty one, reads as no number.
    size_t b = g.value.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return std::nullopt;
    double v = 0;
    const char* end = g.value.data() + g.value.size();
    auto res = std::from_chars(g.value.data() + b, end, v);
    // from_chars stops at the first character that is not part of a number, so trailing text is
    // ignored: "12abc" reads 12. Values that are not finite or whose magnitude exceeds 1e15 read
    // as no number.
    if (res.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > 1e15)
        return std::nullopt;
    return v;
}

// A count, kind or degree read as a real: clamped before it becomes an int.
int whole(double v)
{
    // The clamp keeps the cast within int's range; the fraction is then dropped, so 3.7 becomes 3
    // and 2e9 becomes 1000000.
    return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

// Reads groups in file order.
template <class Group>
class ReaderOf
{
public:
    // Holds a reference to the groups, so the vector must outlive the reader. m_at is the cursor
    // used only by next(), seek() and skipIf().
    explicit ReaderOf(const std::vector<Group>& groups) : m_g(groups) {}

    // Only the first group of the code counts. A group that is present but unreadable also gives
    // the fallback.
    double first(int code, double fallback) const
    {
        for (const Group& g : m_g)
            if (g.code == code)
                return number(g).value_or(fallback);
        return fallback;
    }
    AcGePoint3d point(int code) const
    {
        // The Y and Z of a point are read from the groups 10 and 20 codes above its X, each taken
        // from its own first occurrence.
        return AcGePoint3d(first(code, 0.0), first(code + 10, 0.0), first(code + 20, 0.0));
    }
    // Every point of a code, its Y and Z taken from the groups that follow it.
    std::vector<AcGePoint3d> points(int code) const
    {
        std::vector<AcGePoint3d> out;
        for (size_t i = 0; i < m_g.size(); ++i) {
            if (m_g[i].code != code)
                continue;
            // Y and Z are taken only from groups directly after the X; a missing one stays 0, and
            // the cursor skips past the ones it reads.
            AcGePoint3d p(number(m_g[i]).value_or(0.0), 0, 0);
            if (i + 1 < m_g.size() && m_g[i + 1].code == code + 10)
                p.y = number(m_g[++i]).value_or(0.0);
            if (i + 1 < m_g.size() && m_g[i + 1].code == code + 20)
                p.z = number(m_g[++i]).value_or(0.0);
            out.push_back(p);
        }
        return out;
    }
    std::vector<double> all(int code) const
    {
        std::vector<double> out;
        for (const Group& g : m_g)
            if (g.code == code)
                out.push_back(number(g).value_or(0.0));
        return out;
    }
    std::string text(int code) const
    {
        for (const Group& g : m_g)
            if (g.code == code)
                return std::string(g.value);
        return std::string();
    }
    AcGeVector3d normal() const
    {
        // The extrusion normal defaults to +Z. A zero-length normal also falls back to +Z, because
        // it cannot be normalized.
        AcGeVector3d n(first(210, 0.0), first(220, 0.0), first(230, 1.0));
        return n.isZeroLength() ? AcGeVector3d::kZAxis : n.normal();
    }

    // Sequential reading (hatch boundaries): the next group, when it has that code.
    bool next(int code, double& value)
    {
        // Consumes the group at the cursor only when its code matches, so an optional group can be
        // tried and the cursor stays put when it is absent. An unreadable value reads 0.
        if (m_at >= m_g.size() || m_g[m_at].code != code)
            return false;
        value = number(m_g[m_at++]).value_or(0.0);
        return true;
    }
    // Moves the cursor to the next group of that code without consuming it, so next() can then
    // read it.
    bool seek(int code)
    {
        while (m_at < m_g.size() && m_g[m_at].code != code)
            ++m_at;
        return m_at < m_g.size();
    }
    bool skipIf(int code)
    {
        if (m_at < m_g.size() && m_g[m_at].code == code) {
            ++m_at;
            return true;
        }
        return false;
    }

private:
    const std::vector<Group>& m_g;
    size_t m_at = 0;
};

using Reader = ReaderOf<ForeignGroup>;

// From an object coordinate system (the arbitrary axis algorithm) to the world.
struct Ocs
{
    explicit Ocs(const AcGeVector3d& normal) : n(normal)
    {
        // A normal of exactly +Z makes world() return the point as is, with no arithmetic.
        plain = n.x == 0.0 && n.y == 0.0 && n.z > 0.0;
        const double limit = 1.0 / 64.0;
        // This follows the arbitrary axis algorithm: when the normal's x and y are both under
        // 1/64, the OCS X axis is world Y crossed with the normal; otherwise it is world Z crossed
        // with the normal. Y then completes a right-handed frame.
        ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
                 ? AcGeVector3d::kYAxis.crossProduct(n)
                 : AcGeVector3d::kZAxis.crossProduct(n);
        ax.normalize();
        ay = n.crossProduct(ax).normal();
    }
    AcGePoint3d world(const AcGePoint3d& p) const
    {
        return plain ? p : AcGePoint3d::kOrigin + ax * p.x + ay * p.y + n * p.z;
    }
    AcGeVector3d n, ax, ay;
    bool plain = true;
};

void chain(const std::vector<AcGePoint3d>& pts, bool closed, Segments& out)
{
    // Most outlines are one chain: it takes no more than it holds.
    if (out.empty() && pts.size() > 1)
        out.reserve(pts.size() - 1 + (closed && pts.size() > 2 ? 1 : 0));
    for (size_t i = 1; i < pts.size(); ++i)
        out.emplace_back(pts[i - 1], pts[i]);
    // The closing segment needs more than two points; with one point or none, no segment is added
    // at all.
    if (closed && pts.size() > 2)
        out.emplace_back(pts.back(), pts.front());
}

// Points of an arc in the XY plane at height z (radians, counter-clockwise sweep).
std::vector<AcGePoint3d> arc(const AcGePoint3d& c, double r, double start, double sweep,
                             OutlineRoom& room)
{
    std::vector<AcGePoint3d> out;
    // A radius that is zero, negative or NaN, or a sweep that is not finite, gives no points.
    if (!(r > 0) || !std::isfinite(sweep))
        return out;
    // The sweep is limited to one full turn in either direction.
    sweep = std::clamp(sweep, -2 * M_PI, 2 * M_PI);
    for (const AcGePoint2d& p :
         zhost::arcPoints(zhost::ArcInfo{AcGePoint2d(c.x, c.y), r, start, sweep}))
        out.emplace_back(p.x, p.y, c.z);
    fitRoom(out, room);
    return out;
}

// Counter-clockwise sweep from a to b, in (0, 2 pi].
double sweepBetween(double a, double b)
{
    // fmod keeps the sign of b - a, and a result at or below 1e-12 gets a full turn added. So 350
    // to 10 degrees gives a 20-degree sweep, and equal angles give a full circle.
    double s = std::fmod(b - a, 2 * M_PI);
    if (s <= 1e-12)
        s += 2 * M_PI;
    return s;
}

std::vector<AcGePoint3d> ellipse(const AcGePoint3d& c, const AcGeVector3d& major,
                                 const AcGeVector3d& minor, double t0, double t1, OutlineRoom& room)
{
    std::vector<AcGePoint3d> out;
    const double sweep = sweepBetween(t0, t1);
    // Steps are proportional to the sweep: a full turn takes 64 steps (65 points), a quarter turn
    // 16, and never fewer than 4.
    int steps = std::max(4, static_cast<int>(std::ceil(sweep / (2 * M_PI) * kTurnSteps)));
    // Room is charged only for steps beyond four; without it, the ellipse is drawn with four
    // steps.
    if (!room.take(static_cast<size_t>(steps - 4), kPointRoom))
        steps = 4;
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + sweep * i / steps;
        out.push_back(c + major * std::cos(t) + minor * std::sin(t));
    }
    return out;
}

// A B-spline of `degree` (weights when rational) by de Boor's algorithm; the control polygon
// when the knots do not fit.
std::vector<AcGePoint3d> spline(int degree, const std::vector<double>& knots,
                                const std::vector<AcGePoint3d>& ctrl, std::vector<double> weights,
                                OutlineRoom& room)
{
    // A degree outside 1..11, too few control points, a knot count other than n + degree + 1, or
    // unsorted knots each fall back to the control polygon.
    const size_t n = ctrl.size();
    if (degree < 1 || degree > kMaxSplineDegree || n < static_cast<size_t>(degree) + 1
        || knots.size() != n + degree + 1 || !std::is_sorted(knots.begin(), knots.end()))
        return ctrl;
    // Weights that do not match the control points one to one are dropped, and the curve is
    // evaluated as non-rational.
    if (weights.size() != n)
        weights.assign(n, 1.0);
    const size_t p = static_cast<size_t>(degree);
    // The valid parameter range runs from knot p to knot n. An empty or reversed range falls back
    // to the control polygon.
    const double lo = knots[p], hi = knots[n];
    if (!(hi > lo))
        return ctrl;
    // Samples are four per control point, at least 16 and at most 4096. For example, 5 control
    // points give 20 samples (21 points), and room is asked for the 16 beyond the 5 the polygon
    // would hold.
    const size_t samples = std::min(kMaxSplinePoints, std::max<size_t>(16, n * 4));
    if (samples + 1 > n && !room.take(samples + 1 - n, kPointRoom))
        return ctrl;
    std::vector<AcGePoint3d> out;
    std::vector<double> x(p + 1), y(p + 1), z(p + 1), w(p + 1);
    for (size_t s = 0; s <= samples; ++s) {
        const double t = lo + (hi - lo) * static_cast<double>(s) / static_cast<double>(samples);
        // The knot span is found by a linear scan from p, leaving k as the last span whose start
        // is at or below t and before n.
        size_t k = p;
        while (k + 1 < n && knots[k + 1] <= t)
            ++k;
        // The degree + 1 control points of span k are loaded in homogeneous form, scaled by their
        // weights, so the same blending handles rational curves.
        for (size_t j = 0; j <= p; ++j) {
            const size_t i = j + k - p;
            w[j] = weights[i];
            x[j] = ctrl[i].x * w[j];
            y[j] = ctrl[i].y * w[j];
            z[j] = ctrl[i].z * w[j];
        }
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                const double denominator = knots[j + 1 + k - r] - knots[j + k - p];
                // Repeated knots make the denominator zero; a then counts as 0 and the lower point
                // is kept.
                const double a = denominator != 0.0 ? (t - knots[j + k - p]) / denominator : 0.0;
                x[j] = (1 - a) * x[j - 1] + a * x[j];
                y[j] = (1 - a) * y[j - 1] + a * y[j];
                z[j] = (1 - a) * z[j - 1] + a * z[j];
                w[j] = (1 - a) * w[j - 1] + a * w[j];
            }
        // A sample whose blended weight is zero or not finite is dropped rather than divided by.
        if (w[p] != 0.0 && std::isfinite(w[p]))
            out.emplace_back(x[p] / w[p], y[p] / w[p], z[p] / w[p]);
    }
    return out;
}

// Points along a polyline path with bulges (in the XY plane at height z).
std::vector<AcGePoint3d> bulgePath(const std::vector<AcGePoint3d>& pts,
                                   const std::vector<double>& bulges, bool closed,
                                   OutlineRoom& room)
{
    std::vector<AcGePoint3d> out;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        out.push_back(pts[i]);
        // An open path stops after its last point; a closed one also runs the segment from the
        // last point back to the first.
        if (i + 1 == n && !closed)
            break;
        const AcGePoint3d& a = pts[i];
        const AcGePoint3d& b = pts[(i + 1) % n];
        const double bulge = i < bulges.size() ? bulges[i] : 0.0;
        // A zero bulge, or one whose magnitude exceeds 1e6, keeps the segment straight.
        if (bulge == 0.0 || std::fabs(bulge) > 1e6)
            continue;
        const auto info = zhost::bulgeArc(AcGePoint2d(a.x, a.y), AcGePoint2d(b.x, b.y), bulge);
        std::vector<AcGePoint2d> inner = zhost::arcPoints(info);
        // The arc's end points are already the path's vertices, so only its inner points need
        // room; without room the segment stays a chord.
        if (inner.size() > 2 && !room.take(inner.size() - 2, kPointRoom))
            continue; // its chord
        for (size_t k = 1; k + 1 < inner.size(); ++k)
            out.emplace_back(inner[k].x, inner[k].y, a.z);
    }
    // Repeating the first point lets the caller chain the path open and still get the closing
    // segment.
    if (closed && n > 1)
        out.push_back(pts.front());
    return out;
}

void box(const std::vector<AcGePoint3d>& pts, Segments& out)
{
    // An empty point list adds nothing.
    if (pts.empty())
        return;
    AcDbExtents ext;
    for (const AcGePoint3d& p : pts)
        ext.addPoint(p);
    const AcGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
    // Points that share one x and y give a single segment, zero-length when the z values match
    // too. Otherwise the box is outlined as a closed rectangle at the lowest z.
    if (lo.x == hi.x && lo.y == hi.y) {
        out.emplace_back(lo, hi);
        return;
    }
    chain({lo, AcGePoint3d(hi.x, lo.y, lo.z), AcGePoint3d(hi.x, hi.y, lo.z),
           AcGePoint3d(lo.x, hi.y, lo.z)},
          true, out);
}

// Every point group of a record (codes 10 to 18).
std::vector<AcGePoint3d> allPoints(const Reader& r)
{
    // The points are grouped by code in code order, not in file order.
    std::vector<AcGePoint3d> out;
    for (int code = 10; code <= 18; ++code)
        for (const AcGePoint3d& p : r.points(code))
            out.push_back(p);
    return out;
}

void hatch(const std::vector<ForeignGroup>& groups, Segments& out, OutlineRoom& room)
{
    const Reader info(groups);
    const Ocs ocs(info.normal());
    // Elevation (group 30) and the normal are read with a separate reader from the start of the
    // groups. The sequential reader r then walks the boundary data from the count of paths.
    const double elevation = info.first(30, 0.0);
    Reader r(groups);
    double count = 0;
    // Without a path count, the hatch adds nothing.
    if (!r.seek(91) || !r.next(91, count))
        return;
    // Every boundary point is lifted to the elevation and taken through the OCS to the world.
    auto world = [&](double x, double y) { return ocs.world(AcGePoint3d(x, y, elevation)); };
    auto add = [&](std::vector<AcGePoint3d> pts, bool closed) {
        for (AcGePoint3d& p : pts)
            p = world(p.x, p.y);
        chain(pts, closed, out);
    };
    // Any group missing where the layout needs it ends the whole hatch, keeping the segments
    // already added.
    for (int path = 0; path < whole(count); ++path) {
        double flags = 0;
        if (!r.next(92, flags))
            return;
        // With flag bit 2 set, the path is read as a vertex list with optional bulges and is
        // always drawn closed, whatever its group 73 says.
        if ((static_cast<long>(flags) & 2) != 0) {
            double hasBulge = 0, closed = 0, n = 0;
            r.next(72, hasBulge);
            r.next(73, closed);
            if (!r.next(93, n))
                return;
            std::vector<AcGePoint3d> pts;
            std::vector<double> bulges;
            for (int i = 0; i < whole(n); ++i) {
                double x = 0, y = 0, b = 0;
                if (!r.next(10, x) || !r.next(20, y))
                    return;
                r.next(42, b);
                pts.emplace_back(x, y, 0);
                bulges.push_back(b);
            }
            add(bulgePath(pts, bulges, true, room), false);
        } else {
            double edges = 0;
            if (!r.next(93, edges))
                return;
            // The edge's sense (73): a clockwise one keeps its angles mirrored.
            auto readSense = [&r](double& a0, double& a1) {
                double ccw = 1;
                r.next(73, ccw);
                // Only an explicit 0 counts as clockwise: an edge with angles 30 and 90 is then
                // drawn counter-clockwise from -90 to -30 degrees.
                if (ccw == 0.0) {
                    std::swap(a0, a1);
                    a0 = -a0;
                    a1 = -a1;
                }
            };
            for (int e = 0; e < whole(edges); ++e) {
                double type = 0;
                if (!r.next(72, type))
                    return;
                double x = 0, y = 0, x1 = 0, y1 = 0, radius = 0, a0 = 0, a1 = 0;
                switch (whole(type)) {
                case 1:
                    // Edge type 1 is a straight segment from the first point to the second.
                    if (!r.next(10, x) || !r.next(20, y) || !r.next(11, x1) || !r.next(21, y1))
                        return;
                    add({AcGePoint3d(x, y, 0), AcGePoint3d(x1, y1, 0)}, false);
                    break;
                case 2: {
                    if (!r.next(10, x) || !r.next(20, y) || !r.next(40, radius) || !r.next(50, a0)
                        || !r.next(51, a1))
                        return;
                    readSense(a0, a1);
                    // Degrees are converted to radians, and sweepBetween turns the end angle into
                    // a counter-clockwise sweep of at most a full turn.
                    add(arc(AcGePoint3d(x, y, 0), radius, a0 * kDegToRad,
                            sweepBetween(a0 * kDegToRad, a1 * kDegToRad), room),
                        false);
                    break;
                }
                case 3: {
                    double ratio = 1;
                    if (!r.next(10, x) || !r.next(20, y) || !r.next(11, x1) || !r.next(21, y1)
                        || !r.next(40, ratio) || !r.next(50, a0) || !r.next(51, a1))
                        return;
                    readSense(a0, a1);
                    const AcGeVector3d major(x1, y1, 0);
                    // The minor axis is the major axis turned a quarter turn counter-clockwise in
                    // the plane, scaled by the axis ratio.
                    const AcGeVector3d minor = AcGeVector3d::kZAxis.crossProduct(major) * ratio;
                    add(ellipse(AcGePoint3d(x, y, 0), major, minor, a0 * kDegToRad, a1 * kDegToRad,
                                room),
                        false);
                    break;
                }
                case 4: {
                    double degree = 0, rational = 0, periodic = 0, nKnots = 0, nCtrl = 0;
                    if (!r.next(94, degree))
                        return;
                    r.next(73, rational);
                    r.next(74, periodic);
                    if (!r.next(95, nKnots) || !r.next(96, nCtrl))
                        return;
                    std::vector<double> knots, weights;
                    std::vector<AcGePoint3d> ctrl;
                    // Knots and control points must be present in full; a short list ends the
                    // hatch.
                    for (int i = 0; i < whole(nKnots); ++i) {
                        double k = 0;
                        if (!r.next(40, k))
                            return;
                        knots.push_back(k);
                    }
                    for (int i = 0; i < whole(nCtrl); ++i) {
                        double w = 1;
                        if (!r.next(10, x) || !r.next(20, y))
                            return;
                        // A weight is kept only where one follows the point, so a partial set
                        // makes spline() ignore all weights.
                        if (r.next(42, w))
                            weights.push_back(w);
                        ctrl.emplace_back(x, y, 0);
                    }
                    double nFit = 0;
                    // Fit points are read only to move past them. At most one each of codes 12,
                    // 22, 13 and 23 is then skipped.
                    if (r.next(97, nFit)) {
                        for (int i = 0; i < whole(nFit); ++i)
                            if (!r.next(11, x) || !r.next(21, y))
                                return;
                        for (int code : {12, 22, 13, 23})
                            r.skipIf(code);
                    }
                    add(spline(whole(degree), knots, ctrl, weights, room), false);
                    break;
                }
                default:
                    return;
                }
            }
        }
        // The source-object list after each path is skipped: every consecutive 330 group, whatever
        // count 97 gave.
        double sources = 0;
        if (r.next(97, sources))
            while (r.skipIf(330)) {
            }
    }
}

} // namespace

zhost::Segments
zhost::detail::foreignOutline(const std::string& type, const std::vector<ForeignGroup>& groups,
                              const std::vector<ForeignRecord>& parts,
                              const std::function<bool(const std::string& block)>& showsBlock,
                              OutlineRoom& room)
{
    Segments out;
    const Reader r(groups);
    if (type == "ARC" || type == "CIRCLE") {
        const Ocs ocs(r.normal());
        // A circle is a full turn from angle 0. An arc's end angle defaults to 360 degrees, so an
        // arc missing group 51 runs from its start through to 360 degrees.
        const double start = type == "ARC" ? r.first(50, 0.0) * kDegToRad : 0.0;
        const double sweep =
            type == "ARC" ? sweepBetween(start, r.first(51, 360.0) * kDegToRad) : 2 * M_PI;
        std::vector<AcGePoint3d> pts = arc(r.point(10), r.first(40, 0.0), start, sweep, room);
        for (AcGePoint3d& p : pts)
            p = ocs.world(p);
        chain(pts, false, out);
    } else if (type == "ELLIPSE") {
        // The major axis (group 11) is relative to the centre, and the minor axis is the normal
        // crossed with it, scaled by the ratio in group 40 (default 1). No OCS is applied, since
        // these points are already in world coordinates.
        const AcGeVector3d major = r.point(11).asVector();
        const AcGeVector3d minor = r.normal().crossProduct(major) * r.first(40, 1.0);
        chain(ellipse(r.point(10), major, minor, r.first(41, 0.0), r.first(42, 2 * M_PI), room),
              false, out);
    } else if (type == "SPLINE") {
        std::vector<AcGePoint3d> ctrl = r.points(10);
        // A spline with no control points is drawn through its fit points (group 11). Otherwise
        // the degree defaults to 3, with knots from group 40 and weights from group 41.
        std::vector<AcGePoint3d> pts =
            ctrl.empty() ? r.points(11)
                         : spline(whole(r.first(71, 3.0)), r.all(40), ctrl, r.all(41), room);
        chain(pts, false, out);
    } else if (type == "HATCH") {
        hatch(groups, out, room);
    } else if (type == "POLYLINE") {
        const long flags = static_cast<long>(r.first(70, 0.0));
        std::vector<AcGePoint3d> pts;
        std::vector<double> bulges;
        for (const zhost::ForeignRecord& part : parts) {
            const std::vector<zhost::ForeignGroupView> vertex(part.groups.begin(),
                                                              part.groups.end());
            const ReaderOf<zhost::ForeignGroupView> v(vertex);
            const long vflags = static_cast<long>(v.first(70, 0.0));
            // Vertex records carry their own flags. Those skipped here never reach the point list,
            // so bulges stay paired with the vertices that are drawn.
            if ((vflags & 16) != 0 || ((vflags & 128) != 0 && (vflags & 64) == 0))
                continue; // frame control points and face records draw nothing themselves
            pts.push_back(v.point(10));
            bulges.push_back(v.first(42, 0.0));
        }
        // Mesh flags win over the 3D flag; the points then give only their extents box.
        if ((flags & (16 | 64)) != 0) {
            box(pts, out); // meshes show as their extents
        } else if ((flags & 8) != 0) {
            chain(pts, (flags & 1) != 0, out);
        } else {
            // A 2D polyline's vertices share the entity's elevation in place of their own z, are
            // bent by their bulges in the OCS, and are then mapped to the world. Closure is
            // already in the path, so the chain is left open.
            const Ocs ocs(r.normal());
            const double elevation = r.first(30, 0.0);
            for (AcGePoint3d& p : pts)
                p.z = elevation;
            std::vector<AcGePoint3d> path = bulgePath(pts, bulges, (flags & 1) != 0, room);
            for (AcGePoint3d& p : path)
                p = ocs.world(p);
            chain(path, false, out);
        }
    } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
        // Corners missing from the record read as the origin.
        AcGePoint3d c[4] = {r.point(10), r.point(11), r.point(12), r.point(13)};
        if (type == "3DFACE") {
            chain({c[0], c[1], c[2], c[3]}, true, out);
        } else {
            const Ocs ocs(r.normal());
            // Solid and trace corners are taken as 1, 2, 4, 3, so the closed outline goes around
            // the shape rather than across it.
            chain({ocs.world(c[0]), ocs.world(c[1]), ocs.world(c[3]), ocs.world(c[2])}, true, out);
        }
    } else if (type == "POINT") {
        const AcGePoint3d p = r.point(10);
        // A point is one zero-length segment, so it still has a position to show and measure.
        out.emplace_back(p, p);
    } else if (type == "LEADER") {
        chain(r.points(10), false, out);
    } else if (type == "DIMENSION") {
        // Its block shows through the entity, shared with every other that shows it.
        const std::string block = r.text(2);
        // When the dimension names no block, or no showsBlock callback is given, or the callback
        // says the block is not shown, the box of its points stands in for it.
        if (block.empty() || !showsBlock || !showsBlock(block))
            box(allPoints(r), out);
    } else {
        // Any other type is outlined by the box of all its point groups.
        box(allPoints(r), out);
    }
    // Extreme values (knots a hair apart, huge coordinates) can overflow: such lines show nothing.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const std::pair<AcGePoint3d, AcGePoint3d>& s) {
                                 return !std::isfinite(s.first.x) || !std::isfinite(s.first.y)
                                        || !std::isfinite(s.first.z) || !std::isfinite(s.second.x)
                                        || !std::isfinite(s.second.y) || !std::isfinite(s.second.z);
                             }),
              out.end());
    // Spare capacity from the reservations and the removals above is released.
    out.shrink_to_fit();
    return out;
}

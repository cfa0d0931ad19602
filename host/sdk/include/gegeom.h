// Geometry of the host stand-in: points, vectors, matrices, tolerance, arrays and extents.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "adesk.h"

// Forward declaration: AcGeVector3d::transformBy and AcGePoint3d::transformBy take an AcGeMatrix3d
// before its class is defined further down.
class AcGeMatrix3d;

// Tolerance of point and vector equality.
class AcGeTol
{
public:
    AcGeTol() = default;
    double equalPoint() const { return m_point; }
    double equalVector() const { return m_vector; }
    void setEqualPoint(double v) { m_point = v; }
    void setEqualVector(double v) { m_vector = v; }

private:
    // A default-constructed AcGeTol compares points within 1e-10 and vectors within 1e-12. The
    // setters replace these values without checking their sign or range.
    double m_point = 1.0e-10;
    double m_vector = 1.0e-12;
};

// gTol is the default tolerance argument of every isEqualTo and isZeroLength here. Every == and !=
// on vectors, points, scales and matrices passes through to it. A default argument is evaluated at
// each call, so changing AcGeContext::gTol affects every later comparison.
struct AcGeContext
{
    // The global tolerance used by == of points and vectors.
    static AcGeTol gTol;
};

class AcGeVector2d
{
public:
    AcGeVector2d() = default;
    AcGeVector2d(double xx, double yy) : x(xx), y(yy) {}
    // std::hypot avoids overflow in the intermediate squares. For example, (3e200, 4e200) has
    // length 5e200 rather than infinity.
    double length() const { return std::hypot(x, y); }
    double angle() const; // 0..2pi from the X axis
    AcGeVector2d normal() const;
    double dotProduct(const AcGeVector2d& v) const { return x * v.x + y * v.y; }
    bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
    bool isEqualTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    AcGeVector2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
    AcGeVector2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
    AcGeVector2d operator-() const { return {-x, -y}; }
    AcGeVector2d operator*(double s) const { return {x * s, y * s}; }
    AcGeVector2d operator/(double s) const { return {x / s, y / s}; }
    // == and != always use AcGeContext::gTol. To compare with another tolerance, call isEqualTo
    // with that tolerance.
    bool operator==(const AcGeVector2d& v) const { return isEqualTo(v); }
    bool operator!=(const AcGeVector2d& v) const { return !isEqualTo(v); }

    static const AcGeVector2d kIdentity;
    static const AcGeVector2d kXAxis;
    static const AcGeVector2d kYAxis;

    double x = 0.0;
    double y = 0.0;
};

class AcGePoint2d
{
public:
    AcGePoint2d() = default;
    AcGePoint2d(double xx, double yy) : x(xx), y(yy) {}
    // The result is symmetric: a.distanceTo(b) equals b.distanceTo(a), because hypot ignores the
    // sign of its arguments.
    double distanceTo(const AcGePoint2d& p) const { return std::hypot(p.x - x, p.y - y); }
    bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const;
    // Returns *this so calls can chain. For example, p.set(1, 2) += v leaves p at (1 + v.x, 2 +
    // v.y).
    AcGePoint2d& set(double xx, double yy)
    {
        x = xx;
        y = yy;
        return *this;
    }
    AcGePoint2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
    AcGePoint2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
    // Point minus point gives the vector from p to this point. For example, (3, 4) - (1, 1) is the
    // vector (2, 3).
    AcGeVector2d operator-(const AcGePoint2d& p) const { return {x - p.x, y - p.y}; }
    AcGePoint2d& operator+=(const AcGeVector2d& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    AcGePoint2d& operator-=(const AcGeVector2d& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    // Reads the point as the vector from the origin. The result is a new value, so changing it
    // leaves the point unchanged.
    AcGeVector2d asVector() const { return {x, y}; }
    bool operator==(const AcGePoint2d& p) const { return isEqualTo(p); }
    bool operator!=(const AcGePoint2d& p) const { return !isEqualTo(p); }

    static const AcGePoint2d kOrigin;

    double x = 0.0;
    double y = 0.0;
};

class AcGeVector3d
{
public:
    AcGeVector3d() = default;
    AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    AcGeVector3d normal(const AcGeTol& tol = AcGeContext::gTol) const;
    AcGeVector3d& normalize(const AcGeTol& tol = AcGeContext::gTol);
    double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    AcGeVector3d crossProduct(const AcGeVector3d& v) const;
    bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
    bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    // Applies the linear part of m (no translation).
    AcGeVector3d& transformBy(const AcGeMatrix3d& m);
    AcGeVector3d& set(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    AcGeVector3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    AcGeVector3d operator-() const { return {-x, -y, -z}; }
    AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    // Division is not guarded. A scale of 0 yields infinities or NaN under IEEE arithmetic, and no
    // error is reported.
    AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    AcGeVector3d& operator+=(const AcGeVector3d& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    AcGeVector3d& operator-=(const AcGeVector3d& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    AcGeVector3d& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }
    bool operator!=(const AcGeVector3d& v) const { return !isEqualTo(v); }

    static const AcGeVector3d kIdentity; // the zero vector
    static const AcGeVector3d kXAxis;
    static const AcGeVector3d kYAxis;
    static const AcGeVector3d kZAxis;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Lets the scalar stand on the left. 2.0 * v forwards to v * 2.0 and gives the same components.
inline AcGeVector3d operator*(double s, const AcGeVector3d& v)
{
    return v * s;
}

class AcGePoint3d
{
public:
    AcGePoint3d() = default; // the origin
    AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    double distanceTo(const AcGePoint3d& p) const;
    // Equal when the distance is at most the tolerance's equalPoint().
    bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;
    AcGePoint3d& transformBy(const AcGeMatrix3d& m);
    AcGePoint3d& set(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    // Drops z. The point (1, 2, 7) becomes the 2D point (1, 2).
    AcGePoint2d convert2d() const { return {x, y}; }
    AcGeVector3d asVector() const { return {x, y, z}; }
    AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    AcGePoint3d& operator+=(const AcGeVector3d& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    AcGePoint3d& operator-=(const AcGeVector3d& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    // Equality with the global tolerance.
    bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }
    bool operator!=(const AcGePoint3d& p) const { return !isEqualTo(p); }

    static const AcGePoint3d kOrigin;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Scale factors of a block reference.
class AcGeScale3d
{
public:
    AcGeScale3d() = default;
    // explicit keeps a bare double from converting silently into a scale. AcGeScale3d(2.0) gives
    // the uniform scale (2, 2, 2).
    explicit AcGeScale3d(double factor) : sx(factor), sy(factor), sz(factor) {}
    AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
    bool isEqualTo(const AcGeScale3d& s, const AcGeTol& tol = AcGeContext::gTol) const;
    bool operator==(const AcGeScale3d& s) const { return isEqualTo(s); }
    bool operator!=(const AcGeScale3d& s) const { return !isEqualTo(s); }
    // Any index other than 0 or 1 returns sz, including negative ones. So s[2], s[5] and s[-1] all
    // read sz.
    double operator[](int i) const { return i == 0 ? sx : (i == 1 ? sy : sz); }
    AcGeScale3d& set(double x, double y, double z)
    {
        sx = x;
        sy = y;
        sz = z;
        return *this;
    }

    static const AcGeScale3d kIdentity;

    // All three factors default to 1, so a default-constructed scale changes nothing.
    double sx = 1.0;
    double sy = 1.0;
    double sz = 1.0;
};

// An affine transform of 3D space, stored as a 4x4 matrix acting on column vectors:
// p' = M * p. Identity by default. a * b applies b first, then a.
class AcGeMatrix3d
{
public:
    AcGeMatrix3d();
    static const AcGeMatrix3d kIdentity;

    static AcGeMatrix3d translation(const AcGeVector3d& v);
    // The scale is taken about center, so center itself stays fixed. With the default center, the
    // origin is the fixed point.
    static AcGeMatrix3d scaling(double s, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    static AcGeMatrix3d scaling(const AcGeScale3d& s,
                                const AcGePoint3d& center = AcGePoint3d::kOrigin);
    // Rotation by angle (radians, counter-clockwise) about the axis through center.
    static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                                 const AcGePoint3d& center = AcGePoint3d::kOrigin);

    AcGeMatrix3d& setToIdentity();
    AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
    AcGeMatrix3d& setToScaling(double s, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis,
                                const AcGePoint3d& center = AcGePoint3d::kOrigin);
    // Stores a * b. Following the class's convention, the result transforms a point by b first and
    // then by a.
    AcGeMatrix3d& setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b);
    AcGeMatrix3d& preMultBy(const AcGeMatrix3d& left);   // this = left * this
    AcGeMatrix3d& postMultBy(const AcGeMatrix3d& right); // this = this * right

    AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
    // Post-multiplies: after m *= t, transforming a point with m applies t before the old m.
    AcGeMatrix3d& operator*=(const AcGeMatrix3d& m) { return postMultBy(m); }

    AcGeMatrix3d inverse() const; // identity when singular
    bool isSingular(const AcGeTol& tol = AcGeContext::gTol) const;
    double det() const;
    // Overloads the static translation(v). Called with no argument on a matrix, it reads that
    // matrix's translation part instead of building a new matrix.
    AcGeVector3d translation() const;
    // Scale of the X axis (the length of the image of a unit X vector).
    double scale() const;
    // True when the linear part is a rotation times one scale factor.
    bool isUniScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
    bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;
    bool operator==(const AcGeMatrix3d& m) const { return isEqualTo(m); }
    bool operator!=(const AcGeMatrix3d& m) const { return !isEqualTo(m); }

    // The indices are not checked. row and column must each be 0..3.
    double operator()(unsigned int row, unsigned int column) const { return entry[row][column]; }
    double& operator()(unsigned int row, unsigned int column) { return entry[row][column]; }

    // entry is public, so code can change it directly. It is indexed as entry[row][column], the
    // same order as operator().
    double entry[4][4];
};

inline AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p)
{
    // Transforms a copy of p, so p itself is left unchanged.
    return AcGePoint3d(p).transformBy(m);
}
inline AcGeVector3d operator*(const AcGeMatrix3d& m, const AcGeVector3d& v)
{
    // Works on a copy, and transformBy for a vector applies only the linear part. The translation
    // of m therefore never moves a vector.
    return AcGeVector3d(v).transformBy(m);
}

// The host's growable array. Indices are int; operator[] is unchecked (at() too).
template <class T>
class AcArray
{
public:
    // growLength is accepted but ignored, so growth follows std::vector. A physicalLength of zero
    // or below reserves nothing.
    explicit AcArray(int physicalLength = 0, int growLength = 8)
    {
        if (physicalLength > 0)
            m_items.reserve(static_cast<size_t>(physicalLength));
        (void)growLength;
    }

    // The size is narrowed to int, because every index of this class is an int.
    int length() const { return static_cast<int>(m_items.size()); }
    int logicalLength() const { return length(); }
    int physicalLength() const { return static_cast<int>(m_items.capacity()); }
    bool isEmpty() const { return m_items.empty(); }
    // Returns the index of the new element.
    int append(const T& value)
    {
        m_items.push_back(value);
        // After push_back the new element is the last one, so its index is length() - 1. Appending
        // to an empty array returns 0.
        return length() - 1;
    }
    // Appends copies of other's elements, in order, after this array's own elements.
    AcArray& append(const AcArray& other)
    {
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return *this;
    }
    // index must be 0..length(). Inserting at length() adds at the end, and later elements shift
    // up by one.
    AcArray& insertAt(int index, const T& value)
    {
        m_items.insert(m_items.begin() + index, value);
        return *this;
    }
    // index must be 0..length()-1. Later elements shift down, so indices held past index go stale.
    // removeFirst and removeLast need a non-empty array.
    AcArray& removeAt(int index)
    {
        m_items.erase(m_items.begin() + index);
        return *this;
    }
    AcArray& removeFirst() { return removeAt(0); }
    AcArray& removeLast()
    {
        m_items.pop_back();
        return *this;
    }
    // Removes only the first match found at or after start. When there is none, it returns false
    // and leaves the array as it was.
    bool remove(const T& value, int start = 0)
    {
        int i = findFrom(value, start);
        if (i < 0)
            return false;
        removeAt(i);
        return true;
    }
    AcArray& removeAll()
    {
        m_items.clear();
        return *this;
    }
    // Growing appends value-initialised elements: 0.0 for double, and the origin or zero vector
    // for the geometry types. Shrinking drops elements from the end. n must not be negative.
    AcArray& setLogicalLength(int n)
    {
        m_items.resize(static_cast<size_t>(n));
        return *this;
    }
    // Only reserves, so it never shrinks storage. An n below the current capacity has no effect,
    // and length() is unchanged either way.
    AcArray& setPhysicalLength(int n)
    {
        m_items.reserve(static_cast<size_t>(n));
        return *this;
    }
    // Index of the first equal element, -1 when none.
    int find(const T& value) const { return findFrom(value, 0); }
    // foundAt is set to -1 when there is no match, so it is always overwritten.
    bool find(const T& value, int& foundAt, int start = 0) const
    {
        foundAt = findFrom(value, start);
        return foundAt >= 0;
    }
    bool contains(const T& value, int start = 0) const { return findFrom(value, start) >= 0; }

    // Neither operator[] nor at() checks the index. An index outside 0..length()-1 is undefined
    // behaviour.
    T& operator[](int i) { return m_items[static_cast<size_t>(i)]; }
    const T& operator[](int i) const { return m_items[static_cast<size_t>(i)]; }
    T& at(int i) { return m_items[static_cast<size_t>(i)]; }
    const T& at(int i) const { return m_items[static_cast<size_t>(i)]; }
    // first() and last() need a non-empty array.
    T& first() { return m_items.front(); }
    const T& first() const { return m_items.front(); }
    T& last() { return m_items.back(); }
    const T& last() const { return m_items.back(); }
    // The pointer is valid only until the array next grows, inserts or removes, because these
    // operations can move the storage.
    T* asArrayPtr() { return m_items.data(); }
    const T* asArrayPtr() const { return m_items.data(); }

    // These iterators let range-for loops and standard algorithms run over the array directly.
    typename std::vector<T>::iterator begin() { return m_items.begin(); }
    typename std::vector<T>::iterator end() { return m_items.end(); }
    typename std::vector<T>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_items.end(); }

    // Equal only when the lengths match and each pair of elements is equal under T's ==. For
    // geometry types, that == is the tolerance comparison with gTol.
    bool operator==(const AcArray& other) const { return m_items == other.m_items; }

private:
    // A negative start is clamped to 0. A start at or past length() finds nothing. For example,
    // start -3 scans from index 0.
    int findFrom(const T& value, int start) const
    {
        for (int i = std::max(start, 0); i < length(); ++i)
            if (m_items[static_cast<size_t>(i)] == value)
                return i;
        return -1;
    }
    std::vector<T> m_items;
};

typedef AcArray<AcGePoint2d> AcGePoint2dArray;
typedef AcArray<AcGePoint3d> AcGePoint3dArray;
typedef AcArray<AcGeVector3d> AcGeVector3dArray;
typedef AcArray<double> AcGeDoubleArray;
// find and remove on this array compare pointer values, not the objects the pointers point to.
typedef AcArray<void*> AcDbVoidPtrArray;

// An axis-aligned box. A default-constructed one is empty (min above max) until a point is
// added.
class AcDbExtents
{
public:
    AcDbExtents();
    AcDbExtents(const AcGePoint3d& minPt, const AcGePoint3d& maxPt);
    const AcGePoint3d& minPoint() const { return m_min; }
    const AcGePoint3d& maxPoint() const { return m_max; }
    // min and max are sorted per coordinate.
    void set(const AcGePoint3d& minPt, const AcGePoint3d& maxPt);
    void addPoint(const AcGePoint3d& pt);
    void addExt(const AcDbExtents& ext);
    void expandBy(const AcGeVector3d& v);
    // Transforms the eight corners and takes their box.
    void transformBy(const AcGeMatrix3d& m);
    // Stand-in helper: true until a point has been added.
    bool isEmpty() const;

private:
    AcGePoint3d m_min;
    AcGePoint3d m_max;
};

// The 2D counterpart of AcDbExtents. It has the same min and max bookkeeping, but offers no
// expandBy or transformBy.
class AcDbExtents2d
{
public:
    AcDbExtents2d();
    // Kept as given.
    AcDbExtents2d(const AcGePoint2d& minPt, const AcGePoint2d& maxPt);
    const AcGePoint2d& minPoint() const { return m_min; }
    const AcGePoint2d& maxPoint() const { return m_max; }
    void set(const AcGePoint2d& minPt, const AcGePoint2d& maxPt);
    void addPoint(const AcGePoint2d& pt);
    void addExt(const AcDbExtents2d& ext);
    bool isEmpty() const;

private:
    AcGePoint2d m_min;
    AcGePoint2d m_max;
};

// Small conversions the view's drawing code shares (renderer, drawn extents, text layout).
#pragma once

#include <QString>
#include <QTransform>
#include <string>

#include "gegeom.h"

namespace viewgeometry {

// Block definitions nested deeper than this are not drawn (a definition that reaches itself).
constexpr int kMaxBlockDepth = 32;

inline QString qstr(const std::wstring& text)
{
    return QString::fromWCharArray(text.data(), static_cast<int>(text.size()));
}

// A block transform's XY part (references turn about Z only).
inline QTransform toQTransform(const AcGeMatrix3d& m)
{
    return QTransform(m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3));
}

} // namespace viewgeometry

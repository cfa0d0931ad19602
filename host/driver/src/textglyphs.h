// The font the host's view draws texts in, and where a line of text lies: each line is drawn
// in one font at a fixed size, stretched to the text metric's width and scaled to the text's
// height, so any height and zoom give the same shapes. Both the renderer (to draw) and the
// drawn extents (to bound what is drawn) lay a line out here, so the two cannot disagree.
// Measures are kept per string for the process's life (a bounded cache); GUI thread only.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <cstddef>
#include <unordered_map>

#include "gegeom.h"

class TextGlyphs
{
public:
    // The one set of glyphs of this process (made on first use; needs a GUI application).
    static TextGlyphs& instance();

    const QFont& font() const { return m_font; }

    // How a line of text (of that many characters by the metric) shown at origin (the left end
    // of its base line), turned by rotation, height high and widthFactor as wide as the metric
    // says, is drawn: local maps the font's
    // coordinates (y down, the base line at 0) to the text's space, ink is the box that holds
    // the glyphs in the font's coordinates. False when nothing is drawn (a blank line, no
    // height, no advance).
    bool layout(const QString& line, std::size_t characters, const AcGePoint3d& origin,
                double rotation, double height, double widthFactor, QTransform& local, QRectF& ink);

private:
    TextGlyphs();

    struct Measure
    {
        double advance = 0.0;
        QRectF ink;
    };
    const Measure& measure(const QString& line);

    QFont m_font;
    double m_capHeight = 1.0;
    std::unordered_map<QString, Measure> m_measures;
};

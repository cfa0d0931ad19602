#include "textglyphs.h"

#include <QFontMetricsF>
#include <cmath>

#include "zhost_db.h"

namespace {

// Strings measured before the cache starts again (a drawing's distinct texts, many times over).
constexpr std::size_t kMostMeasures = std::size_t(1) << 18;
// Font units (of 100 a pixel size) added around the glyphs' box: the font engine rounds glyph
// boxes to whole units, and the rounding must not cut ink off at any zoom.
constexpr double kInkPad = 1.0;

} // namespace

TextGlyphs& TextGlyphs::instance()
{
    static TextGlyphs glyphs;
    return glyphs;
}

TextGlyphs::TextGlyphs() : m_font(QStringLiteral("DejaVu Sans"))
{
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPixelSize(100);
    m_font.setKerning(false);
    m_font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(m_font);
    m_capHeight = metrics.capHeight();
    if (m_capHeight <= 0.0)
        m_capHeight = metrics.ascent() * 0.7;
}

const TextGlyphs::Measure& TextGlyphs::measure(const QString& line)
{
    const auto known = m_measures.find(line);
    if (known != m_measures.end())
        return known->second;
    if (m_measures.size() >= kMostMeasures)
        m_measures.clear();
    const QFontMetricsF metrics(m_font);
    Measure measure;
    measure.advance = metrics.horizontalAdvance(line);
    measure.ink = metrics.tightBoundingRect(line).adjusted(-kInkPad, -kInkPad, kInkPad, kInkPad);
    return m_measures.emplace(line, measure).first->second;
}

bool TextGlyphs::layout(const QString& line, std::size_t characters, const AcGePoint3d& origin,
                        double rotation, double height, double widthFactor, QTransform& local,
                        QRectF& ink)
{
    if (height <= 0.0 || line.trimmed().isEmpty())
        return false;
    const Measure& m = measure(line);
    if (m.advance <= 0.0)
        return false;
    const double width =
        static_cast<double>(characters) * zhost::kCharWidthFactor * height * widthFactor;
    local = QTransform();
    local.translate(origin.x, origin.y);
    local.rotateRadians(rotation);
    // Glyphs grow towards negative y; the drawing's y goes up.
    local.scale(width / m.advance, -height / m_capHeight);
    ink = m.ink;
    return true;
}

/*
 * Builds a dark and a light colour scheme as QPalettes and installs one of them for the whole
 * application under the Fusion style. Each scheme is a static table of group, role and colour
 * rows, which withColours applies in order, so a later row overrides an earlier one for the same
 * role and group. ApplyTheme sets the style and then the palette, while ApplyPalette swaps only
 * the palette. Any theme value other than Light selects the dark scheme.
 */
#include "GUI/ZentaThemes.h"

#include <QApplication>
#include <QColor>

#include "GUI/AppSettings.h"

#include <vector>

namespace {

// One colour of a scheme; QPalette::All sets it in every colour group.
struct RoleColour
{
    // With QPalette::All, one row covers the Active, Inactive and Disabled groups, so a later
    // Disabled row changes only the disabled look.
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    QColor colour;
};

// The application's palette with the scheme's colours set in order: a later row wins.
QPalette withColours(const std::vector<RoleColour>& colours)
{
    QPalette palette;
    // In the dark table, Disabled Text (120,120,120) follows All Text (230,230,230), so active and
    // inactive text stay at 230 while disabled text turns grey.
    for (const RoleColour& row : colours)
        palette.setColor(row.group, row.role, row.colour);
    return palette;
}

} // namespace

QPalette ZentaThemes::createDarkPalette()
{
    // The table is built on the first call and shared by every later call, but each call still
    // returns a new palette that the caller owns.
    static const std::vector<RoleColour> colours = {
        {QPalette::All, QPalette::Window, QColor(70, 70, 70)},
        {QPalette::All, QPalette::WindowText, QColor(230, 230, 230)},
        {QPalette::All, QPalette::Base, QColor(37, 37, 37)},
        {QPalette::All, QPalette::AlternateBase, QColor(36, 36, 36)},
        {QPalette::All, QPalette::Text, QColor(230, 230, 230)},
        {QPalette::All, QPalette::PlaceholderText, QColor(140, 140, 140)},
        {QPalette::All, QPalette::Button, QColor(43, 43, 43)},
        {QPalette::All, QPalette::ButtonText, QColor(230, 230, 230)},
        {QPalette::All, QPalette::BrightText, Qt::red},
        {QPalette::All, QPalette::Highlight, QColor(74, 144, 226)},
        {QPalette::All, QPalette::HighlightedText, Qt::black},
        {QPalette::All, QPalette::Link, QColor(100, 180, 255)},
        {QPalette::All, QPalette::ToolTipBase, QColor(42, 42, 42)},
        {QPalette::All, QPalette::ToolTipText, Qt::white},
        {QPalette::All, QPalette::Shadow, QColor(0, 0, 0, 120)},

        {QPalette::Disabled, QPalette::Text, QColor(120, 120, 120)},
        {QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120)},
        {QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120)},
        {QPalette::Disabled, QPalette::Highlight, QColor(60, 60, 60)},
        {QPalette::Disabled, QPalette::HighlightedText, QColor(140, 140, 140)},

        {QPalette::All, QPalette::Light, QColor(70, 70, 70)},
        {QPalette::All, QPalette::Midlight, QColor(60, 60, 60)},
        {QPalette::All, QPalette::Dark, QColor(20, 20, 20)},
        {QPalette::All, QPalette::Mid, QColor(50, 50, 50)},
        // Set again for every group: disabled window text stays bright on the dark scheme.
        {QPalette::All, QPalette::WindowText, QColor(230, 230, 230)},
        {QPalette::All, QPalette::BrightText, Qt::red},
    };
    return withColours(colours);
}

QPalette ZentaThemes::createLightPalette()
{
    // This table ends with no All rows for WindowText, so its Disabled WindowText (160,160,160)
    // survives, while the dark scheme's closing All row overrides its disabled grey.
    static const std::vector<RoleColour> colours = {
        {QPalette::All, QPalette::Window, QColor(200, 200, 200)},
        {QPalette::All, QPalette::WindowText, QColor(30, 30, 30)},
        {QPalette::All, QPalette::Base, QColor(230, 230, 230)},
        {QPalette::All, QPalette::AlternateBase, QColor(242, 242, 242)},
        {QPalette::All, QPalette::Text, QColor(30, 30, 30)},
        {QPalette::All, QPalette::PlaceholderText, QColor(150, 150, 150)},
        {QPalette::All, QPalette::Button, QColor(200, 200, 200)},
        {QPalette::All, QPalette::ButtonText, QColor(30, 30, 30)},
        {QPalette::All, QPalette::BrightText, Qt::red},
        {QPalette::All, QPalette::Highlight, QColor(74, 144, 226)},
        {QPalette::All, QPalette::HighlightedText, Qt::white},
        {QPalette::All, QPalette::Link, QColor(0, 102, 204)},
        {QPalette::All, QPalette::ToolTipBase, QColor(255, 255, 220)},
        {QPalette::All, QPalette::ToolTipText, Qt::black},
        {QPalette::All, QPalette::Shadow, QColor(0, 0, 0, 60)},

        {QPalette::Disabled, QPalette::Text, QColor(160, 160, 160)},
        {QPalette::Disabled, QPalette::WindowText, QColor(160, 160, 160)},
        {QPalette::Disabled, QPalette::ButtonText, QColor(160, 160, 160)},
        {QPalette::Disabled, QPalette::Highlight, QColor(200, 200, 200)},
        {QPalette::Disabled, QPalette::HighlightedText, QColor(130, 130, 130)},

        {QPalette::All, QPalette::Light, QColor(255, 255, 255)},
        {QPalette::All, QPalette::Midlight, QColor(245, 245, 245)},
        {QPalette::All, QPalette::Mid, QColor(210, 210, 210)},
        {QPalette::All, QPalette::Dark, QColor(190, 190, 190)},
    };
    return withColours(colours);
}

void ZentaThemes::ApplyTheme(int theme)
{
    // The style is set first and the palette second, so the scheme's colours are the last thing
    // installed.
    QApplication::setStyle(QStringLiteral("Fusion"));
    // To switch schemes without changing the style, call ApplyPalette directly.
    ApplyPalette(theme);
}

void ZentaThemes::ApplyPalette(int theme)
{
    // Only AppTheme::Light selects the light scheme. Every other value, including one outside the
    // enum, falls back to dark.
    if (theme != static_cast<int>(AppTheme::Light))
        QApplication::setPalette(createDarkPalette());
    else
        QApplication::setPalette(createLightPalette());
}

// The two palettes, colour by colour, in every colour group.
#include "GUI/ZentaThemes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>

#include <optional>
#include <vector>

namespace {

// The finished colour of a role: the same in the active and inactive groups, and in the
// disabled group unless that group has its own colour.
struct RoleColour
{
    QPalette::ColorRole role;
    const char* name;
    QColor all;
    // This is empty when the disabled group uses the same colour as the others, and expectPalette
    // then falls back to all.
    std::optional<QColor> disabled;
};

// Each listed role is checked in all three colour groups. Roles not in the table are not checked
// here; the unnamed-roles test covers two of them.
void expectPalette(const QPalette& p, const std::vector<RoleColour>& table)
{
    for (const RoleColour& r : table) {
        EXPECT_EQ(p.color(QPalette::Active, r.role), r.all) << r.name << " active";
        EXPECT_EQ(p.color(QPalette::Inactive, r.role), r.all) << r.name << " inactive";
        EXPECT_EQ(p.color(QPalette::Disabled, r.role), r.disabled.value_or(r.all))
            << r.name << " disabled";
    }
}

TEST(ZentaThemes, DarkPaletteHasEveryColourOfTheScheme)
{
    // Shadow carries alpha 120 here and 60 in the light scheme. QColor equality compares alpha
    // too, so an opaque shadow would fail the row.
    const std::vector<RoleColour> table{
        {QPalette::Window, "Window", QColor(70, 70, 70), {}},
        // Set once more after the disabled colours, so disabled window text stays bright.
        {QPalette::WindowText, "WindowText", QColor(230, 230, 230), {}},
        {QPalette::Base, "Base", QColor(37, 37, 37), {}},
        {QPalette::AlternateBase, "AlternateBase", QColor(36, 36, 36), {}},
        {QPalette::Text, "Text", QColor(230, 230, 230), QColor(120, 120, 120)},
        {QPalette::PlaceholderText, "PlaceholderText", QColor(140, 140, 140), {}},
        {QPalette::Button, "Button", QColor(43, 43, 43), {}},
        {QPalette::ButtonText, "ButtonText", QColor(230, 230, 230), QColor(120, 120, 120)},
        {QPalette::BrightText, "BrightText", QColor(255, 0, 0), {}},
        {QPalette::Highlight, "Highlight", QColor(74, 144, 226), QColor(60, 60, 60)},
        {QPalette::HighlightedText, "HighlightedText", QColor(0, 0, 0), QColor(140, 140, 140)},
        {QPalette::Link, "Link", QColor(100, 180, 255), {}},
        {QPalette::ToolTipBase, "ToolTipBase", QColor(42, 42, 42), {}},
        {QPalette::ToolTipText, "ToolTipText", QColor(255, 255, 255), {}},
        {QPalette::Shadow, "Shadow", QColor(0, 0, 0, 120), {}},
        {QPalette::Light, "Light", QColor(70, 70, 70), {}},
        {QPalette::Midlight, "Midlight", QColor(60, 60, 60), {}},
        {QPalette::Dark, "Dark", QColor(20, 20, 20), {}},
        {QPalette::Mid, "Mid", QColor(50, 50, 50), {}},
    };
    // The palette is checked as createDarkPalette returns it, before anything applies it to the
    // application.
    expectPalette(ZentaThemes::createDarkPalette(), table);
}

TEST(ZentaThemes, LightPaletteHasEveryColourOfTheScheme)
{
    const std::vector<RoleColour> table{
        {QPalette::Window, "Window", QColor(200, 200, 200), {}},
        {QPalette::WindowText, "WindowText", QColor(30, 30, 30), QColor(160, 160, 160)},
        {QPalette::Base, "Base", QColor(230, 230, 230), {}},
        {QPalette::AlternateBase, "AlternateBase", QColor(242, 242, 242), {}},
        {QPalette::Text, "Text", QColor(30, 30, 30), QColor(160, 160, 160)},
        {QPalette::PlaceholderText, "PlaceholderText", QColor(150, 150, 150), {}},
        {QPalette::Button, "Button", QColor(200, 200, 200), {}},
        {QPalette::ButtonText, "ButtonText", QColor(30, 30, 30), QColor(160, 160, 160)},
        {QPalette::BrightText, "BrightText", QColor(255, 0, 0), {}},
        {QPalette::Highlight, "Highlight", QColor(74, 144, 226), QColor(200, 200, 200)},
        {QPalette::HighlightedText, "HighlightedText", QColor(255, 255, 255),
         QColor(130, 130, 130)},
        {QPalette::Link, "Link", QColor(0, 102, 204), {}},
        {QPalette::ToolTipBase, "ToolTipBase", QColor(255, 255, 220), {}},
        {QPalette::ToolTipText, "ToolTipText", QColor(0, 0, 0), {}},
        {QPalette::Shadow, "Shadow", QColor(0, 0, 0, 60), {}},
        {QPalette::Light, "Light", QColor(255, 255, 255), {}},
        {QPalette::Midlight, "Midlight", QColor(245, 245, 245), {}},
        {QPalette::Mid, "Mid", QColor(210, 210, 210), {}},
        {QPalette::Dark, "Dark", QColor(190, 190, 190), {}},
    };
    expectPalette(ZentaThemes::createLightPalette(), table);
}

TEST(ZentaThemes, UnnamedRolesKeepTheApplicationsColours)
{
    // A default-constructed QPalette is taken as the application's colours. LinkVisited and
    // NoRole, which neither scheme sets, must come through from it unchanged in every group.
    const QPalette app;
    for (const QPalette& p :
         {ZentaThemes::createDarkPalette(), ZentaThemes::createLightPalette()}) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(p.color(group, QPalette::LinkVisited),
                      app.color(group, QPalette::LinkVisited));
            EXPECT_EQ(p.color(group, QPalette::NoRole), app.color(group, QPalette::NoRole));
        }
    }
}

TEST(ZentaThemes, ApplyThemeSetsFusionAndTheStoredThemesPalette)
{
    struct Case
    {
        int theme;
        bool dark;
    };
    // 7 shows that any nonzero theme is dark. The closing 0 after two dark cases shows the light
    // palette comes back rather than dark lingering.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{7, true}, Case{0, false}}) {
        ZentaThemes::ApplyTheme(c.theme);
        ASSERT_NE(QApplication::style(), nullptr);
        // The style name is lowered before comparing, so the case the style reports does not
        // matter here.
        EXPECT_EQ(QApplication::style()->name().toLower(), "fusion") << c.theme;
        const QPalette expected =
            c.dark ? ZentaThemes::createDarkPalette() : ZentaThemes::createLightPalette();
        // Window and Base alone tell the schemes apart: window 70 against 200, base 37 against
        // 230.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), expected.color(QPalette::Window))
            << c.theme;
        EXPECT_EQ(QApplication::palette().color(QPalette::Base), expected.color(QPalette::Base))
            << c.theme;
    }
    // ApplyPalette takes the same theme numbers. Only the resulting palette is checked after it,
    // not the style.
    ZentaThemes::ApplyPalette(1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ZentaThemes::createDarkPalette().color(QPalette::Window));
    ZentaThemes::ApplyPalette(0);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ZentaThemes::createLightPalette().color(QPalette::Window));
}

} // namespace

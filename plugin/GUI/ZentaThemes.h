#pragma once

#include <QPalette>

// The two colour schemes of the system's windows. Each starts from the application's
// current palette and sets its colours on top.
class ZentaThemes
{
public:
    ZentaThemes() = default;

    static QPalette createDarkPalette();
    static QPalette createLightPalette();

    // The look every window sets when it opens: the Fusion style and the palette of the
    // stored theme (light for AppTheme::Light, dark for any other value).
    static void ApplyTheme(int theme);
    // The palette alone, for a theme switched while windows are open.
    static void ApplyPalette(int theme);
};

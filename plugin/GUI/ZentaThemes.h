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
};

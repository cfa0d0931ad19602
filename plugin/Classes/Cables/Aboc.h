#pragma once

// Cables along a sample route: one new polyline per picked connector pair, following the
// path of a picked sample polyline.
class Aboc
{
public:
    Aboc() = delete;

    static void DrawAbocPolylines();
};

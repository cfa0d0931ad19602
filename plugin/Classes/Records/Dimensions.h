#pragma once

// Catalogue dimensions of a device, in millimetres.
struct Dimensions
{
    double width = 0.0;
    double height = 0.0;
    double depth = 0.0;
};

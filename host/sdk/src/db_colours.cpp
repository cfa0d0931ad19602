// The index colours: the red, green and blue of each index, and the index nearest a true colour.
#include <algorithm>
#include <array>

#include "db_internal.h"

namespace {

std::array<Adesk::UInt8, 3> rgb(int r, int g, int b)
{
    return {static_cast<Adesk::UInt8>(r), static_cast<Adesk::UInt8>(g),
            static_cast<Adesk::UInt8>(b)};
}

// Index 10..249: hue (index - 10) / 10 in steps of 15 degrees, value 255, 165, 127, 76 or 38 by
// the last digit halved, an odd index pale (each channel half way to the value).
std::array<Adesk::UInt8, 3> hueColour(int index)
{
    static const int values[5] = {255, 165, 127, 76, 38};
    const int hue = (index - 10) / 10 * 15;
    const int v = values[(index % 10) / 2];
    // Red, green and blue as a hue of full saturation gives them (in sixtieths of the value).
    int c[3];
    for (int k = 0; k < 3; ++k) {
        const int at = ((5 - 2 * k) * 60 + hue) % 360;
        const int off = std::clamp(std::min(at, 240 - at), 0, 60);
        c[k] = v * (60 - off) / 60;
    }
    if (index % 2 != 0)
        for (int& channel : c)
            channel += (v - channel) / 2;
    return rgb(c[0], c[1], c[2]);
}

} // namespace

std::array<Adesk::UInt8, 3> zhost::colourIndexRgb(int index)
{
    static const int named[10][3] = {
        {0, 0, 0},   {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
        {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
    static const int greys[6] = {51, 91, 132, 173, 214, 255};
    if (index >= 1 && index <= 9)
        return rgb(named[index][0], named[index][1], named[index][2]);
    if (index >= 10 && index <= 249)
        return hueColour(index);
    if (index >= 250 && index <= 255)
        return rgb(greys[index - 250], greys[index - 250], greys[index - 250]);
    return rgb(0, 0, 0);
}

Adesk::UInt16 zhost::nearestColourIndex(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue)
{
    static const std::array<std::array<Adesk::UInt8, 3>, 256> palette = [] {
        std::array<std::array<Adesk::UInt8, 3>, 256> out{};
        for (int i = 1; i <= 255; ++i)
            out[static_cast<size_t>(i)] = colourIndexRgb(i);
        return out;
    }();
    Adesk::UInt16 best = 7;
    long bestDistance = -1;
    for (Adesk::UInt16 i = 1; i <= 255; ++i) {
        const long dr = palette[i][0] - red, dg = palette[i][1] - green, db = palette[i][2] - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

#pragma once

#include <QList>

class CustomLayer;

// Reads the user's layer list file ("Layers.txt" in ~/Library/Application Support/ZENTA).
class LayersManager
{
public:
    LayersManager() = delete;

    // One unselected object per non-empty trimmed line, in file order; the caller owns them.
    // Creates the folder and an empty file when they are missing.
    static QList<CustomLayer*> loadLayers();
};

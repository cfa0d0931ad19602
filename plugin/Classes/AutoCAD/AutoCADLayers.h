#pragma once

#include <string>
#include <vector>

#include "acstring.h"

// UTF-8 layer name to the host's wide string, through the plug-in's one UTF-8 decoder, so a
// layer is created under exactly the name the block builder later assigns.
AcString toAcString(const std::string& text);

// Ensures layers in the working database; existing layers are never changed. Callers hold
// the document lock.
class AutoCADLayers
{
public:
    AutoCADLayers() = delete;

    // The 58 default layers, in their fixed order.
    static void AddDefaultLayers();
    // For each family N: N, N_Note and N_Conn.
    static void AddCustomLayers(const std::vector<std::string>& names);
    // Adds each missing name with the host's defaults; refused names are skipped.
    static void AddLayersInternal(const std::vector<std::string>& names);

    // The default layer names in creation order.
    static const std::vector<std::string>& DefaultLayerNames();
};

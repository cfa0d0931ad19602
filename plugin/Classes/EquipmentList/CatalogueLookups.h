#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Classes/Records/DeviceCache.h"
#include "Classes/Records/Dimensions.h"
#include "Classes/Records/OptionCache.h"

// What the equipment list asks of the catalogues, kept from one list build to the next while the
// catalogue files stay as they were: the device and option caches with hash indexes over them
// (the first entry of a key answers, as a search from the start does), and each catalogue's
// dimensions by model. A catalogue file that changes, appears or goes is read again.
class CatalogueLookups
{
public:
    // Starts a list build. devices and options end up as SqliteMethods::GetDatabaseCache fills
    // them: refilled when any catalogue file differs from the last refill, else left as they
    // are. Both must stay untouched by others until the next call.
    // True when they were left as they are (what was looked up before still holds).
    bool startBuild(std::vector<DeviceCache>& devices, std::vector<OptionCache>& options);
    // Forgets everything read: the next build reads every catalogue again.
    void forget();

    // The first device entry with this manufacturer and model (exact); null when none.
    const DeviceCache* findDevice(const std::string& manufacturer, const std::string& model) const;
    // The first option entry with this manufacturer and option name (exact); null when none.
    const OptionCache* findOption(const std::string& manufacturer, const std::string& name) const;

    // What SqliteMethods::GetDeviceDimensions(_, "Full_Table", catalogue, model) gives. Every
    // file it can read is a catalogue file of the folder, so the check at the start of the build
    // covers it.
    Dimensions dimensions(const std::string& catalogue, const std::string& model);

private:
    struct PairHash
    {
        size_t operator()(const std::pair<std::string, std::string>& key) const;
    };
    using Index = std::unordered_map<std::pair<std::string, std::string>, size_t, PairHash>;

    std::string m_folderSignature;
    bool m_filled = false;
    const std::vector<DeviceCache>* m_devices = nullptr;
    const std::vector<OptionCache>* m_options = nullptr;
    Index m_deviceIndex;
    Index m_optionIndex;
    // Per catalogue name, its models' dimensions, read on its first look-up.
    std::unordered_map<std::string, std::unordered_map<std::string, Dimensions>> m_dimensions;
};

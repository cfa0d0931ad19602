#pragma once

#include <QList>
#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Classes/Platform/BumpArena.h"
#include "Classes/Records/Dimensions.h"
#include "Classes/Records/EquipmentItem.h"

// What a list build keeps per device model, per set of option texts and per block of the walk.
namespace zenta::equipmentlist {

// The texts of one option row.
struct OptionRowTexts
{
    QString model;
    QString description;
    // Not empty: the option name whose catalogue comment gives the description (resolve()).
    std::string pending;
};

// What one set of OPTION i / HARD OPTION i texts gives a device: its option lists and the texts
// of its option rows, in the same order.
struct OptionSet
{
    QList<HardOption> hard;
    QList<SoftOption> soft;
    std::vector<OptionRowTexts> hardRows;
    std::vector<OptionRowTexts> softRows;
};

// An option set by the key of its option texts. The key's characters, like the entries, lie in
// the arena of the models they belong to.
using OptionEntry = std::pair<const std::wstring_view, OptionSet>;
using OptionSets =
    std::unordered_map<std::wstring_view, OptionSet, std::hash<std::wstring_view>,
                       std::equal_to<std::wstring_view>, zenta::ArenaAllocator<OptionEntry>>;

// The OPTION i and HARD OPTION i texts of a device for i = 1, 2, ... up to the first i with
// neither (a missing one is null).
using OptionTexts = std::vector<std::pair<const std::wstring*, const std::wstring*>>;

// What a device row takes from its MODEL text and the catalogues.
struct DeviceModel
{
    // Its option sets are kept in `arena` (from the heap without one).
    explicit DeviceModel(zenta::BumpArena* arena = nullptr)
        : optionSets(0, std::hash<std::wstring_view>(), std::equal_to<std::wstring_view>(),
                     zenta::ArenaAllocator<OptionEntry>(arena))
    {
    }
    DeviceModel(const DeviceModel&) = delete;
    DeviceModel& operator=(const DeviceModel&) = delete;

    const std::wstring_view* text = nullptr; // its MODEL text; null for no MODEL attribute
    QString manufacturer;
    QString model;
    std::string manufacturerUtf8;
    std::string modelUtf8;
    // The Manufacturer of its option rows: the device's, unless UTF-8 does not read it back.
    QString optionManufacturer;
    // Whether a catalogue entry gave the description (else it is "Description").
    bool described = false;
    // Its sizes come from a catalogue read through its own path (resolve()).
    bool unlistedSizes = false;
    Dimensions size;
    QString description;
    QString width;
    QString height;
    QString depth;
    // By the device's option texts (BuildLookups::optionSet).
    OptionSets optionSets;
    const OptionEntry* lastOptions = nullptr;
    // Whether resolve() made it; until then, the option sets noted for it.
    bool made = false;
    std::vector<OptionEntry*> newSets;
};

// A device block as the last build read it: its own texts and its model and option entries.
struct DeviceRecord
{
    const DeviceModel* model = nullptr; // null: no device was read there
    const OptionEntry* options = nullptr;
    QString sysname;
    QString location;
    QString ip;
    QString power;
};

} // namespace zenta::equipmentlist

#include "Classes/EquipmentList/CatalogueLookups.h"

#include <functional>

#include <QDir>

#include "GUI/SqliteMethods.h"

namespace {

// The catalogue files GetDatabaseCache reads, in the order it reads them, each with its
// signature.
std::string folderSignature()
{
    std::string signature =
        QDir(SqliteMethods::GetDatabasesFolder()).absolutePath().toStdString() + "\n";
    bool complete = false;
    for (const std::string& file : SqliteMethods::CatalogueFiles(&complete))
        signature += file + "|" + SqliteMethods::FileSignature(file) + "\n";
    if (!complete)
        signature += "unreadable\n";
    return signature;
}

} // namespace

size_t CatalogueLookups::PairHash::operator()(const std::pair<std::string, std::string>& key) const
{
    const size_t first = std::hash<std::string>()(key.first);
    return first
           ^ (std::hash<std::string>()(key.second) + 0x9e3779b97f4a7c15ULL + (first << 6)
              + (first >> 2));
}

bool CatalogueLookups::startBuild(std::vector<DeviceCache>& devices,
                                  std::vector<OptionCache>& options)
{
    // Taken before reading, so a file written meanwhile is read again next time.
    std::string signature = folderSignature();
    if (m_filled && signature == m_folderSignature && m_devices == &devices
        && m_options == &options)
        return true;

    m_filled = false;
    m_dimensions.clear();
    SqliteMethods::GetDatabaseCache(devices, options);
    m_deviceIndex.clear();
    m_deviceIndex.reserve(devices.size());
    for (size_t i = 0; i < devices.size(); ++i)
        m_deviceIndex.try_emplace({devices[i].Manufacturer, devices[i].Model}, i);
    m_optionIndex.clear();
    m_optionIndex.reserve(options.size());
    for (size_t i = 0; i < options.size(); ++i)
        m_optionIndex.try_emplace({options[i].Manufacturer, options[i].OptName}, i);
    m_devices = &devices;
    m_options = &options;
    m_folderSignature = std::move(signature);
    m_filled = true;
    return false;
}

void CatalogueLookups::forget()
{
    *this = CatalogueLookups();
}

const DeviceCache* CatalogueLookups::findDevice(const std::string& manufacturer,
                                                const std::string& model) const
{
    if (!m_devices)
        return nullptr;
    const auto found = m_deviceIndex.find({manufacturer, model});
    return found == m_deviceIndex.end() ? nullptr : &(*m_devices)[found->second];
}

const OptionCache* CatalogueLookups::findOption(const std::string& manufacturer,
                                                const std::string& name) const
{
    if (!m_options)
        return nullptr;
    const auto found = m_optionIndex.find({manufacturer, name});
    return found == m_optionIndex.end() ? nullptr : &(*m_options)[found->second];
}

Dimensions CatalogueLookups::dimensions(const std::string& catalogue, const std::string& model)
{
    auto entry = m_dimensions.find(catalogue);
    if (entry == m_dimensions.end()) {
        entry = m_dimensions.try_emplace(catalogue).first;
        SqliteMethods::GetAllDeviceDimensions("Full_Table", catalogue, entry->second);
    }
    const auto found = entry->second.find(SqliteMethods::UpperAscii(model));
    return found == entry->second.end() ? Dimensions() : found->second;
}

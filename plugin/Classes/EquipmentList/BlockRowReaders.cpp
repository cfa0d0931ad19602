/*
 * Turns the attribute texts of one block reference into its row of the equipment list, with a
 * reader each for devices, patch panels, termination panels and racks; a missing attribute shows
 * as "not_found" through attributeText. Termination panels also add their TYPE to a list shared by
 * the whole file, which ClearPanelConnectors empties and CountPanelConnectors tallies, so a build
 * clears it before reading panels and counts after. A rack's width is measured from the lines its
 * block explodes into.
 */
#include "Classes/EquipmentList/BlockRowReaders.h"

#include <cmath>
#include <type_traits>

#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Platform/WideText.h"

namespace zenta::equipmentlist {

namespace {

// TYPE texts of the termination panels read since the last list build started.
std::vector<std::wstring> connectors;

// What patch and termination panels have alike: one unit of `type` at its LOCATION, sized by
// the attributes <prefix>HEIGHT, <prefix>WIDTH and <prefix>DEPTH.
void readPanel(const BlockAttributes& read, const QString& type, const std::wstring& prefix,
               EquipmentItem& row)
{
    row.Type = type;
    row.Quantity = QStringLiteral("1");
    row.Location = attributeText(read, L"LOCATION");
    row.Height = attributeText(read, (prefix + L"HEIGHT").c_str());
    row.Width = attributeText(read, (prefix + L"WIDTH").c_str());
    row.Depth = attributeText(read, (prefix + L"DEPTH").c_str());
}

// Width of a rack view: the distance between its two vertical frame lines, in millimetres.
double GetXDistanceBetweenLines(AcDbBlockReference* reference)
{
    if (!reference)
        return 0.0;
    ExplodedEntities pieces;
    if (reference->explode(pieces.items()) != Acad::eOk)
        return 0.0;
    std::vector<double> xs;
    for (int i = 0; i < pieces.items().length(); ++i) {
        auto* entity = static_cast<AcDbEntity*>(pieces.items()[i]);
        AcDbLine* line = entity ? AcDbLine::cast(entity) : nullptr;
        if (!line)
            continue;
        const AcGePoint3d start = line->startPoint();
        const AcGePoint3d end = line->endPoint();
        // A line counts as vertical when its end x differs from its start x by less than 1e-6;
        // slanted and horizontal lines are skipped.
        if (std::fabs(start.x - end.x) < 1e-6)
            xs.push_back(start.x);
    }
    // Exactly two vertical lines are needed: one, three or more give width 0.
    if (xs.size() != 2)
        return 0.0;
    // Example: vertical lines at x 12.5 and 72.5 give 60 × 10 = 600.
    return std::fabs(xs[1] - xs[0]) * 10.0;
}

} // namespace

// Printf's %g: six significant digits, no trailing zeros.
QString generalNumber(double value)
{
    // Example: 600.0 gives "600", 184.8 gives "184.8", 1234567 gives "1.23457e+06".
    return QString::asprintf("%g", value);
}

// The tags "OPTION i" and "HARD OPTION i" of the option loop, made once.
const std::vector<std::pair<std::wstring, std::wstring>>& optionTags()
{
    static const std::vector<std::pair<std::wstring, std::wstring>> tags = [] {
        // Index 0 stays an empty pair so that tags[i] names option i directly; tags exist for 1 to
        // 499.
        std::vector<std::pair<std::wstring, std::wstring>> made(500);
        for (int i = 1; i < 500; ++i)
            made[static_cast<size_t>(i)] = {L"OPTION " + std::to_wstring(i),
                                            L"HARD OPTION " + std::to_wstring(i)};
        return made;
    }();
    return tags;
}

// MODEL split at blanks, empty parts dropped: the first word and the others joined by one blank.
DeviceName splitModel(const std::wstring_view* text)
{
    DeviceName name;
    if (!text) {
        name.manufacturer = QString::fromLatin1(kNotFound);
        return name;
    }
    const std::wstring_view model = *text;
    size_t position = 0;
    bool first = true;
    std::wstring rest;
    // Example: "  Cisco  Catalyst 9300 " gives manufacturer "Cisco" and model "Catalyst 9300"; an
    // empty or all-blank text leaves both empty, while a null text gives "not_found" and an empty
    // model.
    while (position < model.size()) {
        const size_t start = model.find_first_not_of(L' ', position);
        if (start == std::wstring::npos)
            break;
        size_t end = model.find(L' ', start);
        if (end == std::wstring::npos)
            end = model.size();
        if (first) {
            name.manufacturer = WideText(model.substr(start, end - start));
            first = false;
        } else {
            if (!rest.empty())
                rest += L' ';
            rest.append(model, start, end - start);
        }
        position = end;
    }
    name.model = WideText(rest);
    return name;
}

// What WideText(text).toStdString() gives, without the detour for ASCII text.
std::string utf8Of(const std::wstring& text)
{
    std::string ascii(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // The unsigned cast keeps a signed wchar_t from letting negative units pass as ASCII; any
        // unit at 0x80 or above converts the whole text through WideText.
        if (static_cast<std::make_unsigned_t<wchar_t>>(text[i]) >= 0x80)
            return WideText(text).toStdString();
        ascii[i] = static_cast<char>(text[i]);
    }
    return ascii;
}

// HandleDevice without the catalogue description.
void readDevice(const BlockAttributes& read, EquipmentItem& row)
{
    row.Location = attributeText(read, L"LOCATION");
    row.IP = attributeText(read, L"IP");
    row.Power = attributeText(read, L"POWER");
    row.Type = QStringLiteral("Device");
    row.Quantity = QStringLiteral("1");

    const DeviceName name = splitModel(read(L"MODEL", true));
    row.Manufacturer = name.manufacturer;
    row.Model = name.model;

    const std::string manufacturer = row.Manufacturer.toStdString();
    const std::string model = row.Model.toStdString();
    const auto& tags = optionTags();
    // Stops at the first number with neither tag, so with OPTION 1, 2 and 4 present, OPTION 4 is
    // never read; at most 499 numbers are tried.
    for (int i = 1; i < 500; ++i) {
        const std::wstring* soft = read(tags[static_cast<size_t>(i)].first.c_str(), false);
        const std::wstring* hard = read(tags[static_cast<size_t>(i)].second.c_str(), false);
        if (soft)
            row.softOptions.append(deviceOption<SoftOption>(manufacturer, model, *soft));
        if (hard)
            row.hardOptions.append(deviceOption<HardOption>(manufacturer, model, *hard));
        if (!soft && !hard)
            break;
    }

    // Any RACK attribute puts the row in a rack, whatever its text.
    row.inRack = read(L"RACK", true) != nullptr;
}

void readPatchPanel(const BlockAttributes& read, EquipmentItem& row)
{
    readPanel(read, QStringLiteral("Patch Panel"), L"PATCH", row);
    const QString quantity = attributeText(read, L"QUANTITY");
    const QString type = attributeText(read, L"TYPE");
    // Example: QUANTITY "24", PATCHDEPTH "30", TYPE "RJ45" give "Patch Panel, Size is 24, Depth is
    // 30, Connectors: RJ45"; QUANTITY shows only here, while row.Quantity stays "1".
    row.Model = QString::asprintf("Patch Panel, Size is %s, Depth is %s, Connectors: %s",
                                  quantity.toUtf8().constData(), row.Depth.toUtf8().constData(),
                                  type.toUtf8().constData());
    row.inRack = read(L"RACK", true) != nullptr;
}

void readTerminationPanel(const BlockAttributes& read, EquipmentItem& row)
{
    readPanel(read, QStringLiteral("Termination Panel"), L"TERM", row);
    const QString description = attributeText(read, L"FULL DESCRIPTION");
    const std::wstring* type = read(L"TYPE", true);
    row.Model = QString::asprintf("Term Panel with connectors:%s, depth is %s",
                                  description.toUtf8().constData(), row.Depth.toUtf8().constData());
    // Rack copies carry no TYPE; counting them would list a "not_found" connector.
    if (type)
        connectors.push_back(*type);
    row.inRack = read(L"RACK", true) != nullptr;
}

void readRack(const BlockAttributes& read, AcDbBlockReference* block, EquipmentItem& row)
{
    const QString view = attributeText(read, L"RACKVIEW");
    row.Type = rackType(view);
    row.Quantity = QStringLiteral("1");
    const QString size = attributeText(read, L"SIZE");
    row.Depth = attributeText(read, L"DEPTH");
    // 0 when the block does not explode or has other than two vertical lines.
    const double width = GetXDistanceBetweenLines(block);

    bool ok = false;
    double units = size.toDouble(&ok);
    // A SIZE that is not a number, or not finite, gives height 0.
    if (!ok || !std::isfinite(units))
        units = 0.0;
    // The width is rounded up for the Width column (600.2 gives "601"), while Model below shows it
    // unrounded.
    row.Width = generalNumber(std::ceil(width));
    // 4.4 per unit: SIZE "42" gives 184.8, shown as "184.8".
    row.Height = generalNumber(units * 4.4);
    row.Model = QString::asprintf("Rack, width %s, %s units, depth %s",
                                  generalNumber(width).toUtf8().constData(),
                                  size.toUtf8().constData(), row.Depth.toUtf8().constData());
}

void ClearPanelConnectors()
{
    connectors.clear();
}

std::map<std::wstring, int> CountPanelConnectors()
{
    std::map<std::wstring, int> counts;
    // Equal texts are counted together and the map orders them by text: LC, SC, LC gives LC 2, SC
    // 1.
    for (const std::wstring& type : connectors)
        ++counts[type];
    return counts;
}

} // namespace zenta::equipmentlist

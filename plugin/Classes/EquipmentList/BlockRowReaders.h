#pragma once

#include <QString>
#include <QStringView>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Attributes/BlockAttributes.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/Platform/WideText.h"
#include "Classes/Records/EquipmentItem.h"

// What the attributes of one block reference give its row of the equipment list; shared by the
// list build and the one-block readers (EquipmentListMethods::HandleItem and the like).
namespace zenta::equipmentlist {

constexpr const char* kNotFound = "not_found";

// Printf's %g: six significant digits, no trailing zeros.
QString generalNumber(double value);

// A looked-up text as the row shows it; a missing attribute shows "not_found".
inline QString textOf(const std::wstring* value)
{
    return value ? WideText(*value) : QStringLiteral("not_found");
}

inline QString attributeText(const BlockAttributes& read, const wchar_t* tag)
{
    return textOf(read(tag, true));
}

// The tags "OPTION i" and "HARD OPTION i" of the option loop, made once.
const std::vector<std::pair<std::wstring, std::wstring>>& optionTags();

// MODEL split at blanks, empty parts dropped: the first word and the others joined by one blank.
DeviceName splitModel(const std::wstring_view* text);
inline DeviceName splitModel(const std::wstring* text)
{
    const std::wstring_view view = text ? std::wstring_view(*text) : std::wstring_view();
    return splitModel(text ? &view : nullptr);
}

// What WideText(text).toStdString() gives, without the detour for ASCII text.
std::string utf8Of(const std::wstring& text);

// An option of a device as its OPTION i or HARD OPTION i attribute names it.
template <class Option>
Option deviceOption(const std::string& manufacturer, const std::string& model,
                    const std::wstring& name)
{
    Option option;
    option.Manufacturer = manufacturer;
    option.Model = model;
    option.OptName = utf8Of(name);
    return option;
}

// The row type of a rack view by its RACKVIEW as the row shows it.
inline QString rackType(const QString& view)
{
    return view == QLatin1String("SIDE") ? QStringLiteral("Rack Side") : QStringLiteral("Rack");
}

// HandleDevice without the catalogue description.
void readDevice(const BlockAttributes& read, EquipmentItem& row);
void readPatchPanel(const BlockAttributes& read, EquipmentItem& row);
// Also notes the panel's TYPE for CountPanelConnectors.
void readTerminationPanel(const BlockAttributes& read, EquipmentItem& row);
void readRack(const BlockAttributes& read, AcDbBlockReference* block, EquipmentItem& row);

// The TYPE texts of the termination panels read since the last ClearPanelConnectors, counted.
void ClearPanelConnectors();
std::map<std::wstring, int> CountPanelConnectors();

// text is what WideText makes of `wide`. Texts it reads one to one (no code point above
// U+FFFF, no surrogate, no leading byte order mark, which it drops) are compared unit for unit.
inline bool sameText(QStringView text, const wchar_t* wide, size_t size)
{
    if (size > 0 && wide[0] == 0xFEFF)
        return text == WideText(std::wstring_view(wide, size));
    if (static_cast<size_t>(text.size()) != size)
        return false;
    for (size_t i = 0; i < size; ++i) {
        const wchar_t c = wide[i];
        if (c > 0xFFFF || (c >= 0xD800 && c < 0xE000)
            || text[static_cast<qsizetype>(i)] != QChar(static_cast<char16_t>(c)))
            return false;
    }
    return true;
}

// text is what textOf makes of value.
inline bool sameText(QStringView text, const std::wstring* value)
{
    return value ? sameText(text, value->data(), value->size()) : text == QLatin1String(kNotFound);
}

} // namespace zenta::equipmentlist

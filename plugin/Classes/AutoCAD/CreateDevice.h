#pragma once

#include <QList>
#include <QString>

#include <string>
#include <vector>

#include "acdb.h"
#include "dbents.h"
#include "gegeom.h"

#include "Classes/Records/Device.h"
#include "Classes/Records/HardOption.h"
#include "Classes/Records/SoftOption.h"

// Device block builder: one catalogue device becomes a new block definition in db (border,
// connector texts and stubs, the constant MANUFACTURER and MODEL, the property attribute
// definitions). Interactive builds let the user choose the options; otherwise the given ones
// are used. The caller holds the document lock. Returns the null id (after printing why)
// when no block definition could be made. `nextNumber`: the counter of a series of units of
// one device (CommonMethods::CreateUniqueBlock).
AcDbObjectId createBlockDef(AcDbDatabase* db, Device device, QList<QString> filters,
                            std::vector<HardOption> hardOptions,
                            std::vector<SoftOption> softOptions, bool interactive,
                            unsigned long long* nextNumber = nullptr);

// The constant MANUFACTURER and MODEL definitions of a device block, owned by the caller.
std::vector<AcDbEntity*> mod_manuf_attribute(AcDbDatabase* db, const Device& device);

// A constant connector text: side "IN" or "OUT", kind "Type" (label) or "Description" (note).
AcDbAttributeDefinition* AddAttributeDefinition(const std::string& layer, double height,
                                                const AcGePoint3d& point, const std::string& side,
                                                const std::string& tag, const std::string& text,
                                                const std::string& kind);

// The stub line of one connector slot; empty for a side other than "IN" and "OUT".
std::vector<AcDbEntity*> ConnectorLines(const QString& type, const QString& side, int slot,
                                        int spacing, double halfWidth);

// Decimal text of value, left-padded with "0" to width characters (never cut).
std::string formatNumber(int value, int width);

// UTF-8 to wide text with the plug-in's one decoder (constant manufacturer and model texts).
std::wstring utf8_to_wstr(const std::string& text);
// As utf8_to_wstr, but text that is not valid UTF-8 becomes "[INVALID UTF-8]" (connector texts).
std::wstring utf8_to_wstring(const std::string& text);

// The sum of the chosen hard options' Power texts: each read as its leading decimal number
// in the C locale, whatever the user's locale; a text without one adds 0.
double HardOptionsPower(const std::vector<HardOption>& options);

// Puts catalogue devices into the drawing as block references dragged with the jig.
class CreateDevice
{
public:
    CreateDevice() = delete;

    // What became of one unit.
    enum class UnitResult { Placed, NotPlaced, Failed };

    // Locks the current document and ensures the layers the device needs. Multiple mode: asks
    // for the system name, number, quantity and location, tests the names against the drawing
    // when checkSysname is set and places a series of units with the option choosers; returns
    // the number of units whose reference was placed. Otherwise places one unit with the
    // device's own name and the given options, without any dialog, and returns 0.
    static int DrawDevice(Device device, const QList<QString>& filters, bool checkSysname,
                          std::vector<HardOption> hardOptions, std::vector<SoftOption> softOptions,
                          bool multiple, QString quantity);

    // One unit: a new block definition, one dragged reference with its attributes.
    // Failed means no block definition could be made, so a series must stop. The units of one
    // series share `nextNumber`, the counter of their block names.
    static UnitResult CreateBlock(Device device, QList<QString> filters,
                                  std::vector<HardOption> hardOptions,
                                  std::vector<SoftOption> softOptions, bool interactive,
                                  unsigned long long* nextNumber = nullptr);
};

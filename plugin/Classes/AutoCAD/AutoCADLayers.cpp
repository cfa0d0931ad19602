/*
 * Makes sure the plug-in's layers exist in the working database: either the fixed default set or
 * three layers for each custom family. Both paths end in AddLayersInternal, which creates only the
 * names the layer table lacks and leaves existing layers untouched. Names are held as UTF-8 and
 * turned into host strings by toAcString, which uses the same decoder as the block builder, so the
 * created layer and the layer later assigned to entities carry the same name.
 */
#include "Classes/AutoCAD/AutoCADLayers.h"

#include "acdb.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/HostObjects/HostGuards.h"

AcString toAcString(const std::string& text)
{
    // Bad UTF-8 does not throw: each bad sequence becomes U+FFFD, so two names that differ only in
    // bad bytes can map to the same layer.
    return AcString(CommonMethods::Utf8ToWstring(text).c_str());
}

const std::vector<std::string>& AutoCADLayers::DefaultLayerNames()
{
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid afterwards; the 58 names are created in this order.
    static const std::vector<std::string> names = {"Device_Sysname",
                                                   "Device_Manuf",
                                                   "Device_Model",
                                                   "Device_Comment",
                                                   "Device_Border",
                                                   "VideoA",
                                                   "VideoD",
                                                   "AudioA",
                                                   "AudioD",
                                                   "LAN",
                                                   "CTRL",
                                                   "PWR",
                                                   "Sync",
                                                   "VideoA_Note",
                                                   "VideoD_Note",
                                                   "AudioA_Note",
                                                   "AudioD_Note",
                                                   "LAN_Note",
                                                   "CTRL_Note",
                                                   "PWR_Note",
                                                   "Sync_Note",
                                                   "VideoA_Conn",
                                                   "VideoD_Conn",
                                                   "AudioA_Conn",
                                                   "AudioD_Conn",
                                                   "LAN_Conn",
                                                   "CTRL_Conn",
                                                   "PWR_Conn",
                                                   "Sync_Conn",
                                                   "Comment",
                                                   "Fibre",
                                                   "Fibre_Note",
                                                   "Fibre_Conn",
                                                   "Data",
                                                   "Data_Note",
                                                   "Data_Conn",
                                                   "PoE",
                                                   "PoE_Note",
                                                   "PoE_Conn",
                                                   "RF",
                                                   "RF_Note",
                                                   "RF_Conn",
                                                   "Hybrid",
                                                   "Hybrid_Note",
                                                   "Hybrid_Conn",
                                                   "Intercom",
                                                   "Intercom_Note",
                                                   "Intercom_Conn",
                                                   "RackBorder",
                                                   "RackUnits",
                                                   "RackName",
                                                   "RackLines",
                                                   "RackProperties",
                                                   "RackDeviceBorder",
                                                   "RackDeviceSysname",
                                                   "RackDeviceProperties",
                                                   "FrameDeviceSysname",
                                                   "FrameDeviceProperties"};
    return names;
}

void AutoCADLayers::AddDefaultLayers()
{
    AddLayersInternal(DefaultLayerNames());
}

void AutoCADLayers::AddCustomLayers(const std::vector<std::string>& names)
{
    // An empty list returns before the database or layer table is touched.
    if (names.empty())
        return;
    std::vector<std::string> all;
    // Each family gives exactly three names.
    all.reserve(names.size() * 3);
    for (const std::string& name : names) {
        all.push_back(name);
        // Family "Video" gives Video, Video_Note and Video_Conn. A family named like a default,
        // such as "LAN", makes only names that already exist or are created later by the default
        // set, and those are skipped.
        all.push_back(name + "_Note");
        all.push_back(name + "_Conn");
    }
    AddLayersInternal(all);
}

void AutoCADLayers::AddLayersInternal(const std::vector<std::string>& names)
{
    // Without a working database the call does nothing, and it reports nothing either.
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db)
        return;
    // The guard keeps the table open for write across all the names and closes it when the
    // function returns.
    zenta::OpenedObject<AcDbLayerTable> table;
    if (db->getLayerTable(table.slot(), AcDb::kForWrite) != Acad::eOk || !table)
        return;

    for (const std::string& name : names) {
        const AcString wide = toAcString(name);
        // This check also catches a name repeated in the list, because the first copy is already
        // in the table when the second one comes.
        if (table->has(wide.kwszPtr()))
            continue; // an existing layer keeps every property
        // A new record keeps the host's default properties; only its name is set.
        auto* record = new AcDbLayerTableRecord();
        // The add is tried only after the name is accepted. When the add succeeds, the table owns
        // the record; the guard's scope is just this statement, so the record is closed at once.
        // If either step is refused, the record never entered the table and is deleted here.
        if (record->setName(wide.kwszPtr()) == Acad::eOk && table->add(record) == Acad::eOk)
            zenta::OpenedObject<AcDbLayerTableRecord> added(record);
        else
            delete record;
    }
}

/*
 * Turns a catalogue device into a new block definition and places one or more dragged references
 * of it, each with its attributes. DrawDevice refuses devices with too many connectors, takes the
 * document lock and ensures the layers, then calls CreateBlock once or once per unit of a series.
 * CreateBlock calls createBlockDef, then the jig, then copies the variable attribute definitions
 * onto the placed reference. createBlockDef merges the chosen hard options into the connector
 * texts and the power, sizes the block from the settings, and appends border, connector texts,
 * stubs and property definitions in a fixed order. A shared counter keeps the block names of a
 * series distinct.
 */
#include "Classes/AutoCAD/CreateDevice.h"

#include "Classes/Attributes/TextNumbers.h"
#include "GUI/AppSettings.h"
#include "GUI/CheckUniqueNameMultiple.h"
#include "GUI/Options.h"
#include "GUI/SqliteMethods.h"
#include "GUI/autocad_get.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/AutoCAD/BlockCalculations.h"
#include "Classes/AutoCAD/CustomLayer.h"
#include "Classes/AutoCAD/LayersManager.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/HostObjects/NewEntities.h"
#include "Classes/Jigs/Jigs.h"

#include "arxhost.h"

#include <QDialog>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <set>

namespace {

// Host setters take wide pointers; a std::wstring keeps the buffer alive for the call.
std::wstring wide(const std::string& utf8)
{
    return CommonMethods::Utf8ToWstring(utf8);
}

std::wstring wide(const QString& text)
{
    return CommonMethods::QStringToWstring(text);
}

// The chosen options of one kind: every catalogue row once per selected name equal to its
// OptName, in catalogue order (a name chosen twice gives two copies).
template <typename Option>
std::vector<Option> chooseOptions(const std::vector<Option>& rows, const QList<QString>& names)
{
    std::vector<Option> chosen;
    for (const Option& row : rows) {
        const QString optName = QString::fromStdString(row.OptName);
        for (const QString& name : names) {
            if (name == optName)
                chosen.push_back(row);
        }
    }
    return chosen;
}

// Runs the option chooser for one kind; a cancelled dialog chooses nothing.
template <typename Option>
std::vector<Option> askOptions(const std::vector<Option>& rows, const std::string& manufacturer,
                               bool hard)
{
    // An empty catalogue opens no dialog, so that kind simply gets no options.
    if (rows.empty())
        return {};
    QList<QString> names;
    for (const Option& row : rows)
        names.append(QString::fromStdString(row.OptName));

    // The dialog lists every option name; only the names it returns are matched back to catalogue
    // rows.
    Options dialog(names, QString::fromStdString(manufacturer), hard, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return chooseOptions(rows, dialog.getSelectedOptions());
}

// "No" or an empty text means no connectors on that side.
void appendConnectorText(std::string& side, const std::string& added)
{
    // Example: side "A" plus "B" becomes "A\B"; side "No" plus "B" becomes "B"; adding "No" leaves
    // the side unchanged.
    if (added == "No")
        return;
    if (side == "No" || side.empty())
        side = added;
    else
        side += "\\" + added;
}

double leadingNumberInCLocale(const std::string& text)
{
    // Built once per process so strtod_l always reads a dot as the decimal separator. Example:
    // "12.5 W" gives 12.5, and "W" gives 0.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = strtod_l(text.c_str(), nullptr, cLocale);
    // "inf" and "nan" are no power a device can add.
    return std::isfinite(value) ? value : 0.0;
}

// Distinct connector types in byte order.
std::vector<std::string> connectorTypes(const QList<Connector>& inputs,
                                        const QList<Connector>& outputs)
{
    // The set drops duplicates and sorts, so the same types in any order give the same list.
    std::set<std::string> types;
    for (const Connector& c : inputs)
        types.insert(c.type.toStdString());
    for (const Connector& c : outputs)
        types.insert(c.type.toStdString());
    return std::vector<std::string>(types.begin(), types.end());
}

// The device's connectors under the filters; false, with the message, when the block cannot
// take that many.
bool connectorsFit(const Device& device, const QList<QString>& filters, QList<Connector>& inputs,
                   QList<Connector>& outputs)
{
    // Both sides pass through the same filters before the count is checked. The refusal goes to
    // the command line, not to a box.
    inputs = BlockCalculations::GetConnectors(QString::fromStdString(device.inputs), filters);
    outputs = BlockCalculations::GetConnectors(QString::fromStdString(device.outputs), filters);
    const QString refusal = BlockCalculations::TooManyConnectors(inputs, outputs);
    if (refusal.isEmpty())
        return true;
    acutPrintf(L"\n%ls Operation stopped.\n", refusal.toStdWString().c_str());
    return false;
}

bool isSpace(const Connector& connector)
{
    // Both texts must be SPACE; a connector with only one of them is drawn as an ordinary
    // connector.
    return connector.label == QLatin1String("SPACE") && connector.note == QLatin1String("SPACE");
}

bool layerExists(AcDbDatabase* db, const wchar_t* name)
{
    if (db == nullptr)
        return false;
    // The guard closes the layer table on every return.
    zenta::OpenedObject<AcDbLayerTable> layers;
    if (db->getLayerTable(layers.slot(), AcDb::kForRead) != Acad::eOk)
        return false;
    return layers->has(name);
}

// Attribute definitions of a device block that become attributes of a new reference: the
// variable property definitions only (connector texts and the MANUFACTURER and MODEL
// constants are constant, whatever their tag says).
bool givesAttribute(const AcDbAttributeDefinition* definition, const std::wstring& modelText)
{
    // Checked before the tag, so a constant MODEL or MANUFACTURER definition never becomes an
    // attribute.
    if (definition->isConstant())
        return false;
    const std::wstring tag = definition->tagConst();
    if (tag == L"SYSNAME" || tag == L"LOCATION" || tag == L"IP" || tag == L"POWER"
        || tag == L"USER")
        return true;
    // rfind at position 0 is a prefix test, so "HARD OPTION 2" and "OPTION 1" both pass.
    if (tag.rfind(L"HARD OPTION", 0) == 0 || tag.rfind(L"OPTION", 0) == 0)
        return true;
    // The MODEL property definition holds "manufacturer model"; a MODEL definition with any other
    // text is not copied.
    return tag == L"MODEL" && modelText == definition->textStringConst();
}

} // namespace

std::string formatNumber(int value, int width)
{
    // Example: value 7 with width 2 gives "07"; 123 with width 2 stays "123".
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

std::wstring utf8_to_wstr(const std::string& text)
{
    // An empty text returns at once, without calling the converter.
    if (text.empty())
        return std::wstring();
    return CommonMethods::Utf8ToWstring(text);
}

std::wstring utf8_to_wstring(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // Decodes the whole text statelessly only to learn whether it is valid. The decoded copy is
    // thrown away, and the common converter does the real conversion.
    QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded =
        check.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    Q_UNUSED(decoded);
    if (check.hasError())
        return L"[INVALID UTF-8]";
    return CommonMethods::Utf8ToWstring(text);
}

double HardOptionsPower(const std::vector<HardOption>& options)
{
    // Each option's text is read on its own. Example: "10 W" and "2.5" sum to 12.5.
    double sum = 0.0;
    for (const HardOption& option : options)
        sum += leadingNumberInCLocale(option.Power);
    return sum;
}

AcDbAttributeDefinition* AddAttributeDefinition(const std::string& layer, double height,
                                                const AcGePoint3d& point, const std::string& side,
                                                const std::string& tag, const std::string& text,
                                                const std::string& kind)
{
    auto* definition = new AcDbAttributeDefinition();
    // Kept in a local because the layer warning prints it again.
    const std::wstring wideTag = wide(tag);
    definition->setTag(wideTag.c_str());
    definition->setTextString(utf8_to_wstring(text).c_str());
    definition->setHeight(height);

    // An empty layer name leaves the definition's layer unset. A failed setLayer only prints the
    // tag, and the definition is still built.
    if (!layer.empty()) {
        if (definition->setLayer(wide(layer).c_str()) != Acad::eOk)
            acutPrintf(L"\nLayer issues '%s'", wideTag.c_str());
    }

    // Labels ("Type") sit outside the border and notes inside it. On the IN side a label is
    // right-aligned, ending at its point left of the border, and a note is left-aligned, starting
    // inside. On the OUT side both alignments are reversed.
    const bool right = (side == "IN") ? (kind == "Type") : (kind != "Type");
    if (right) {
        definition->setHorizontalMode(AcDb::kTextRight);
        // Right-aligned text is anchored by its alignment point and left-aligned text by its
        // position, so each branch sets the point that applies.
        definition->setAlignmentPoint(point);
    } else {
        definition->setHorizontalMode(AcDb::kTextLeft);
        definition->setPosition(point);
    }

    // Constant definitions give no attribute to references, so connector texts stay fixed in the
    // block.
    definition->setConstant(true);
    definition->setVerifiable(true);
    return definition;
}

std::vector<AcDbEntity*> ConnectorLines(const QString& type, const QString& side, int slot,
                                        int spacing, double halfWidth)
{
    AppSettings settings;
    // Must match createBlockDef's off and y so each stub lies level with its texts. Example:
    // spacing 10, first/last space on, slot 2: off 6, y = -6 - 20 - 6 = -32.
    const int off = settings.addFirstLastSpace() ? spacing - 4 : 0;
    const double y = -6 - slot * spacing - off;

    AcDbLine* line = nullptr;
    // The stub runs 6 units outward from the border edge at -halfWidth for inputs or +halfWidth
    // for outputs.
    if (side == QLatin1String("IN"))
        line = new AcDbLine(AcGePoint3d(-halfWidth, y, 0), AcGePoint3d(-halfWidth - 6, y, 0));
    else if (side == QLatin1String("OUT"))
        line = new AcDbLine(AcGePoint3d(halfWidth, y, 0), AcGePoint3d(halfWidth + 6, y, 0));
    else
        return {};

    // The stub goes on the connector type's "_Conn" layer, and its line weight follows that layer.
    line->setLayer(wide(type + "_Conn").c_str());
    line->setLineWeight(AcDb::kLnWtByLayer);
    return {line};
}

std::vector<AcDbEntity*> mod_manuf_attribute(AcDbDatabase* db, const Device& device)
{
    auto* manufacturer = new AcDbAttributeDefinition();
    manufacturer->setTag(L"MANUFACTURER");
    manufacturer->setLayer(L"Device_Manuf");
    manufacturer->setHorizontalMode(AcDb::kTextCenter);
    manufacturer->setAlignmentPoint(AcGePoint3d(0, -0.8, 0));
    manufacturer->setTextString(utf8_to_wstr(device.manufacturer).c_str());
    manufacturer->setConstant(true);
    manufacturer->setLockPositionInBlock(true);
    manufacturer->setHeight(2.0);
    // size() counts UTF-8 bytes, so a name with more than 15 bytes gets the smaller height.
    if (device.manufacturer.size() > 15)
        manufacturer->setHeight(1.5);

    auto* model = new AcDbAttributeDefinition();
    model->setTag(L"MODEL");
    model->setLayer(L"Device_Model");
    model->setTextString(utf8_to_wstr(device.model).c_str());
    model->setHorizontalMode(AcDb::kTextCenter);
    model->setAlignmentPoint(AcGePoint3d(0, -3.5, 0));
    // Only the model text takes the database's current text style; the manufacturer text keeps its
    // default.
    if (db != nullptr)
        model->setTextStyle(db->textstyle());
    model->setLockPositionInBlock(true);
    model->setConstant(true);
    model->setHeight(2.0);
    if (device.model.size() > 15)
        model->setHeight(1.5);

    return {manufacturer, model};
}

AcDbObjectId createBlockDef(AcDbDatabase* db, Device device, QList<QString> filters,
                            std::vector<HardOption> hardOptions,
                            std::vector<SoftOption> softOptions, bool interactive,
                            unsigned long long* nextNumber)
{
    if (db == nullptr)
        return AcDbObjectId();

    // 1. Options: the catalogue rows are read always; the user picks from them when asked.
    const std::vector<HardOption> hardRows =
        SqliteMethods::GetHardOptions(device.manufacturer, device.model);
    const std::vector<SoftOption> softRows =
        SqliteMethods::GetSoftOptions(device.manufacturer, device.model);
    // Interactive builds replace the given lists with the user's choice; a cancelled chooser
    // leaves that kind empty.
    if (interactive) {
        hardOptions = askOptions(hardRows, device.manufacturer, true);
        softOptions = askOptions(softRows, device.manufacturer, false);
    }

    // 2. The chosen hard options bring their connectors and power.
    for (const HardOption& option : hardOptions) {
        appendConnectorText(device.inputs, option.INs);
        appendConnectorText(device.outputs, option.OUTs);
    }
    // Only the options' power is summed here; the device's own power is added in step 8.
    const double optionsPower = HardOptionsPower(hardOptions);

    AppSettings settings;
    QList<Connector> inputs;
    QList<Connector> outputs;
    // Checked again because hard options can add connectors that DrawDevice's first check did not
    // see.
    if (!connectorsFit(device, filters, inputs, outputs))
        return AcDbObjectId();

    // Types a hard option brings were not known when the placement ensured the layers.
    AutoCADLayers::AddCustomLayers(connectorTypes(inputs, outputs));
    // Tested in the working database, not in db. Without this layer the border lines keep the
    // default layer.
    const bool borderLayer =
        layerExists(acdbHostApplicationServices()->workingDatabase(), L"Device_Border");

    // 3. The block definition under a free name.
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) {
        acutPrintf(L"\nCannot create the block definition. Operation stopped.\n");
        return AcDbObjectId();
    }
    // The name starts from manufacturer_model; when nextNumber is given, the search for a free
    // name goes on from the series' counter.
    AcDbBlockTableRecord* record = CommonMethods::CreateUniqueBlock(
        db, QString::fromStdString(device.manufacturer + "_" + device.model), table, nextNumber);
    if (record == nullptr) {
        // The table has been closed by CreateUniqueBlock; nothing was built yet.
        acutPrintf(L"\nCannot create the block definition. Operation stopped.\n");
        return AcDbObjectId();
    }
    // Closed on every way out, the record before the table.
    zenta::OpenedObject<AcDbBlockTable> tableGuard(table);
    zenta::OpenedObject<AcDbBlockTableRecord> recordGuard(record);
    // Taken before the guards can close the record; this id is what the function returns.
    const AcDbObjectId blockId = record->objectId();

    // 4. Sizes, in whole drawing units.
    const int w = static_cast<int>(settings.blockWidth());
    const int H = static_cast<int>(BlockCalculations::GetBlockHeight(settings, inputs, outputs));
    const int S = static_cast<int>(settings.spaceHeight());
    const int off = settings.addFirstLastSpace() ? S - 4 : 0;

    // 5. Border.
    const AcGePoint3d corners[4] = {AcGePoint3d(-w, 2 - H, 0), AcGePoint3d(w, 2 - H, 0),
                                    AcGePoint3d(w, 2, 0), AcGePoint3d(-w, 2, 0)};
    for (int i = 0; i < 4; ++i) {
        auto* line = new AcDbLine(corners[i], corners[(i + 1) % 4]);
        if (borderLayer)
            line->setLayer(L"Device_Border");
        line->setLineWeight(AcDb::kLnWtByLayer);
        // Border lines go into the block first, before any connector entity.
        zenta::AppendAndClose(record, line);
    }

    // 6. Connector texts and stubs, inputs on the left, outputs on the right.
    // Owned here until they are appended: a throw deletes what the block has not taken.
    zenta::NewEntities pending;
    std::vector<AcDbEntity*>& entities = pending.items();
    auto addSide = [&](const QList<Connector>& connectors, const std::string& side) {
        const QString qside = QString::fromStdString(side);
        int slot = 0;
        for (const Connector& connector : connectors) {
            // A spacer advances one slot whatever its count, leaving an empty row.
            if (isSpace(connector)) {
                ++slot;
                continue;
            }
            // A count that is not a number reads as 0, so that connector draws nothing and takes
            // no slot.
            const int n = connector.count.toInt();
            const std::string type = connector.type.toStdString();
            const std::string label = connector.label.toStdString();
            const std::string note = connector.note.toStdString();
            for (int j = 1; j <= n; ++j) {
                // Example: S 10, off 0, slot 3 gives y -36; the label sits at y -35.5 and the note
                // at -36.6.
                const int y = -6 - slot * S - off;
                // With two or more units each note gets a two-digit index, e.g. "Port 01", "Port
                // 02"; a single unit keeps the bare note.
                const std::string noteText = n >= 2 ? note + " " + formatNumber(j, 2) : note;
                const bool in = side == "IN";
                // The label is both tag and text and lies on the connector type's own layer; the
                // note lies on type_Note.
                entities.emplace_back(
                    AddAttributeDefinition(type, 1.6, AcGePoint3d(in ? -w - 1 : w + 1, y + 0.5, 0),
                                           side, label, label, "Type"));
                entities.emplace_back(AddAttributeDefinition(
                    type + "_Note", 1.8, AcGePoint3d(in ? 1 - w : w - 1, y - 0.6, 0), side, note,
                    noteText, "Description"));
                // The border is already in the block, so every stub follows the outline lines that
                // orient it when the block is later exploded to find stubs.
                for (AcDbEntity* stub : ConnectorLines(connector.type, qside, slot, S, w))
                    entities.emplace_back(stub);
                ++slot;
            }
        }
    };
    // Each side counts slots from 0, so row n is level on both sides.
    addSide(inputs, "IN");
    addSide(outputs, "OUT");

    // 7. MANUFACTURER and MODEL after the connectors, then everything into the block.
    for (AcDbEntity* entity : mod_manuf_attribute(db, device))
        entities.emplace_back(entity);
    // Every collected entity goes into the block at once, in collection order.
    pending.AppendAllAndClose(record);

    // 8. The property definitions that become the reference's attributes.
    const std::string powerText =
        QString::number(device.power + optionsPower, 'g', 6).toStdString() + " W";
    auto property = [&](double y, const std::string& layer, const std::string& tag,
                        const std::string& text, double height, bool invisible) {
        // Each property definition is appended and closed as soon as it is made.
        zenta::AppendAndClose(record, CommonMethods::AttributeAdd(AcGePoint3d(0, y, 0), layer, tag,
                                                                  text, height, invisible));
    };
    property(3, "Device_Sysname", "SYSNAME", device.sysname, 2.5, false);
    property(-H - 1, "Comment", "LOCATION", device.location, 2, false);
    property(-H - 4, "Comment", "IP", device.ip, 2, false);
    // MODEL, the hard options and the soft options share y -H-11 and are invisible. Options are
    // numbered from 1 in chosen order, e.g. HARD OPTION 1, OPTION 1.
    property(-H - 11, "Comment", "MODEL", device.manufacturer + " " + device.model, 2, true);
    for (size_t i = 0; i < hardOptions.size(); ++i)
        property(-H - 11, "Comment", "HARD OPTION " + std::to_string(i + 1), hardOptions[i].OptName,
                 2, true);
    for (size_t i = 0; i < softOptions.size(); ++i)
        property(-H - 11, "Comment", "OPTION " + std::to_string(i + 1), softOptions[i].OptName, 2,
                 true);
    // The bottom edge is at 2 - H, so POWER sits 0.5 above it, inside the border.
    property(-H + 2.5, "Comment", "POWER", powerText, 2, false);
    property(-H - 2, "Comment", "USER", device.user, 2, true);

    // 9. closeAll closes the record and the table.
    return blockId;
}

CreateDevice::UnitResult CreateDevice::CreateBlock(Device device, QList<QString> filters,
                                                   std::vector<HardOption> hardOptions,
                                                   std::vector<SoftOption> softOptions,
                                                   bool interactive, unsigned long long* nextNumber)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // A null id means createBlockDef has already printed why, and a series must stop.
    const AcDbObjectId blockId =
        createBlockDef(db, device, filters, hardOptions, softOptions, interactive, nextNumber);
    if (blockId.isNull())
        return UnitResult::Failed;

    // The jig returns the placed reference, or null when the user cancels; the new block
    // definition remains in the drawing either way.
    zenta::OpenedObject<AcDbBlockReference> reference(DeviceJig::InsertBlockWithJig(blockId));
    if (!reference) {
        acutPrintf(L"\nOperation has been cancelled.");
        return UnitResult::NotPlaced;
    }

    zenta::OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForWrite) != Acad::eOk)
        return UnitResult::Placed; // the reference stays, without attributes

    AcDbBlockTableRecord* rawDefinition = nullptr;
    if (acdbOpenObject(rawDefinition, blockId, AcDb::kForRead) != Acad::eOk)
        return UnitResult::Placed;
    zenta::OpenedObject<AcDbBlockTableRecord> definition(rawDefinition);

    // eWasOpenForWrite means the reference is already writable, which serves as well as an
    // upgrade.
    const Acad::ErrorStatus upgraded = reference->upgradeOpen();
    if (upgraded != Acad::eOk && upgraded != Acad::eWasOpenForWrite)
        return UnitResult::Placed;

    const std::wstring modelText =
        CommonMethods::Utf8ToWstring(device.manufacturer + " " + device.model);
    // Maps each definition's block coordinates to the reference's place, scale and rotation.
    const AcGeMatrix3d transform = reference->blockTransform();

    // Visits every entity of the definition; only variable property definitions are copied, each
    // with its current text.
    zenta::ForEachEntity(definition.get(), AcDb::kForRead, [&](AcDbEntity* entity) {
        const AcDbAttributeDefinition* attdef = AcDbAttributeDefinition::cast(entity);
        if (attdef == nullptr || !givesAttribute(attdef, modelText))
            return;

        auto* attribute = new AcDbAttribute();
        attribute->setAttributeFromBlock(attdef, transform);
        attribute->setTextString(attdef->textStringConst());
        // On success the reference takes the attribute; on failure nothing holds it, so it is
        // deleted here.
        if (reference->appendAttribute(attribute) != Acad::eOk) {
            delete attribute; // belongs to nobody
            return;
        }
        // The guard closes the appended attribute when this visit ends.
        zenta::OpenedObject<AcDbAttribute> appended(attribute);
    });
    return UnitResult::Placed;
}

int CreateDevice::DrawDevice(Device device, const QList<QString>& filters, bool checkSysname,
                             std::vector<HardOption> hardOptions,
                             std::vector<SoftOption> softOptions, bool multiple, QString quantity)
{
    AcApDocument* document = acDocManager->curDocument();
    if (document == nullptr)
        return 0;

    // Refused before any dialog: no unit of such a device can be built.
    QList<Connector> ownInputs;
    QList<Connector> ownOutputs;
    // The device's own connectors, without any hard options, are checked before the lock and any
    // dialog; createBlockDef checks again after options are chosen.
    if (!connectorsFit(device, filters, ownInputs, ownOutputs))
        return 0;

    // Held until return, around every layer change and block build below.
    zenta::DocumentWriteLock lock(document);

    // Layers: defaults, the user's list, then one set per connector type of the device.
    AutoCADLayers::AddDefaultLayers();
    {
        // Each returned layer object is deleted as soon as its name has been read.
        const QList<CustomLayer*> custom = LayersManager::loadLayers();
        std::vector<std::string> names;
        for (CustomLayer* layer : custom) {
            names.push_back(layer->layer().toStdString());
            delete layer;
        }
        AutoCADLayers::AddCustomLayers(names);
    }
    AutoCADLayers::AddCustomLayers(connectorTypes(ownInputs, ownOutputs));

    if (!multiple) {
        // Single mode uses the given options and shows no dialog; its outcome is not counted.
        CreateBlock(device, filters, hardOptions, softOptions, false);
        return 0;
    }

    CheckUniqueNameMultiple dialog(QString::fromStdString(device.sysname), false, quantity, false,
                                   nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return 0;

    const QString base = dialog.ReturnSysname();
    const QString numberText = dialog.ReturnNumber();
    // An empty number keeps every unit on the base name. Otherwise units are numbered up from it:
    // base "SW", number "5" and quantity 3 give SW5, SW6, SW7.
    const int number = numberText.isEmpty() ? 0 : TextNumbers::NumberFromText(numberText);
    const int units = TextNumbers::QuantityFromText(dialog.ReturnQuantity());
    const QString location = dialog.ReturnLocation();

    QSet<QString> taken;
    // The drawing's sysnames are read once, before any unit is placed.
    if (checkSysname) {
        for (const EquipmentItem& item : AutoCAD_Get::GetEquipmentList())
            taken.insert(item.Sysname);
    }

    int count = 0;
    // The units' block names: only this series adds any while it runs (the document is
    // locked), so each goes on from the number the one before took.
    unsigned long long nextNumber = 1;
    for (int i = 0; i < units; ++i) {
        const QString name = numberText.isEmpty()
                                 ? base
                                 : base + QString::number(static_cast<long long>(number) + i);
        // The first name already in the drawing stops the whole series after the warning; units
        // placed before it stay.
        if (checkSysname && taken.contains(name)) {
            CommonMethods::WarnDuplicate("The sysname " + name);
            break;
        }

        device.sysname = name.toStdString();
        device.location = location.toStdString();
        // Each unit opens the option choosers afresh and shares the series' name counter.
        const UnitResult result = CreateBlock(device, filters, {}, {}, true, &nextNumber);
        // A cancelled jig (NotPlaced) skips that unit and the series goes on; only Failed ends it.
        if (result == UnitResult::Placed)
            ++count;
        else if (result == UnitResult::Failed)
            break;
    }
    return count;
}

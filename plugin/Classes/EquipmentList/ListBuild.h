#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/Attributes/BlockAttributes.h"
#include "Classes/Attributes/CommonMethods.h"
#include "Classes/EquipmentList/AssignmentMerge.h"
#include "Classes/EquipmentList/BlockRowReaders.h"
#include "Classes/EquipmentList/BuildLookups.h"
#include "Classes/EquipmentList/DeviceRecords.h"
#include "Classes/EquipmentList/ListRows.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Platform/BatchHandOver.h"
#include "Classes/Platform/BumpArena.h"
#include "Classes/Platform/PageAdvice.h"
#include "Classes/Platform/WideText.h"
#include "Classes/Records/EquipmentItem.h"
#include "arxhost.h"

// Defined in the class, as the list build's other parts are: what the walk calls stays inlinable
// in the one file that runs a build (EquipmentListMethods.cpp).
namespace zenta::equipmentlist {

// The texts of the device blocks a walk finds, read into rows on a thread of their own while the
// walk goes on. Kept from build to build: their memory is faulted in once.
class DeviceNotes
{
public:
    // A text of a block, a copy in `texts`; null data: the block has none.
    struct Text
    {
        const wchar_t* data = nullptr;
        size_t size = 0;
    };
    struct Device
    {
        size_t position = 0; // in the walk
        Text sysname;
        Text location;
        Text ip;
        Text power;
        Text model;
        // Its OPTION i and HARD OPTION i texts, from options[optionsAt] on.
        size_t optionsAt = 0;
        size_t options = 0;
        bool inRack = false;
    };
    struct Batch
    {
        std::vector<Device> devices;
        std::vector<std::pair<Text, Text>> options; // soft, hard

        void clear()
        {
            devices.clear();
            options.clear();
        }
    };

    BatchHandOver<Batch> hand;
    // The noted texts, never moved while the reads take them.
    BumpArena texts;
};

// One list build: a walk of model space that keeps each listed block as a BlockRow and merges
// every entity's assignments, then the rows in the order and with the contents that the tests'
// plain reference builder gives (one HandleItem per block of GetAllBlockReferences).
class ListBuild
{
public:
    // expectedBlocks: how many blocks to make room for (those of the last build, most likely).
    ListBuild(BuildLookups& lookups, AssignmentMerge& assignments, DeviceNotes& notes,
              size_t expectedBlocks)
        : m_lookups(lookups)
        , m_assignments(assignments)
        , m_notes(notes)
    {
        m_blocks.reserve(expectedBlocks);
        m_deviceRows.reserve(expectedBlocks);
    }
    // A walk that failed midway: its device reads end before what they write goes.
    ~ListBuild() { m_notes.hand.drain(); }
    ListBuild(const ListBuild&) = delete;
    ListBuild& operator=(const ListBuild&) = delete;

    size_t blocks() const { return m_blocks.size(); }
    // Block references the walk read.
    size_t positions() const { return m_positions; }

    // Walks model space; the device blocks' rows are read on a thread of their own meanwhile.
    void walk()
    {
        m_notes.hand.drain();
        m_notes.texts.rewind();
        m_notes.hand.start([this] { readDevices(); });
        walkEntities();
        m_notes.hand.end();
        m_notes.hand.wait();
        for (size_t i = 0; i < m_deviceRows.size(); ++i)
            m_blocks[m_devicePlaces[i]] = std::move(m_deviceRows[i]);
        for (size_t position : m_noDevice)
            m_lookups.record(position).model = nullptr;
    }

    QList<EquipmentItem> finish()
    {
        const std::vector<size_t> kept = sortedDistinctRows();
        const std::map<std::wstring, int> panelConnectors = CountPanelConnectors();
        m_assignments.wait();
        // Where each kept block's rows begin and the number of its first row: a block's own row
        // is never an option row, a device's option rows follow it.
        std::vector<RowPlace> places(kept.size());
        RowPlace next;
        for (size_t k = 0; k < kept.size(); ++k) {
            ++next.main;
            next.sub = 0;
            places[k] = next;
            const size_t options = optionRows(m_blocks[kept[k]]);
            next.row += 1 + options;
            next.sub += static_cast<unsigned>(options);
        }
        // Then the panel connectors, then the assignments, each a row: their numbers in order.
        const RowPlace connectorsPlace = next;
        next.row += panelConnectors.size();
        if (!panelConnectors.empty()) {
            next.main += static_cast<unsigned>(panelConnectors.size());
            next.sub = 0;
        }
        const size_t assignmentsRow = next.row;
        std::vector<RowPlace> assignmentPlaces(m_assignments.size());
        for (size_t i = 0; i < assignmentPlaces.size(); ++i) {
            if (isOptionType(m_assignments.rowType(i))) {
                ++next.sub;
            } else {
                ++next.main;
                next.sub = 0;
            }
            assignmentPlaces[i] = next;
            ++next.row;
        }
        const size_t total = next.row;

        QList<EquipmentItem> list;
        list.reserve(static_cast<qsizetype>(total));
        const size_t bytes = total * sizeof(EquipmentItem);
        adviseHugePages(list.constData(), bytes);
        const PagesFaultedAhead faultedAhead(list.constData(), bytes);
        list.resize(static_cast<qsizetype>(total));
        EquipmentItem* rows = list.data();
        RowNumbers numbers(total);

        RowPlace connector = connectorsPlace;
        for (const auto& [type, count] : panelConnectors) {
            EquipmentItem& item = rows[connector.row];
            item.Type = QStringLiteral("Panel Connector");
            item.Model = WideText(type);
            item.Quantity = QString::number(count);
            item.Number = numbers.text(connector.row++, ++connector.main, 0);
        }

        // The blocks' and the assignments' rows written and numbered side by side: each has rows
        // of its own, and shares only texts whose counts are atomic.
        const size_t blockChunks = (kept.size() + kRowChunk - 1) / kRowChunk;
        const size_t chunks = blockChunks + (assignmentPlaces.size() + kRowChunk - 1) / kRowChunk;
        const auto fill = [&](size_t chunk) {
            if (chunk >= blockChunks) {
                const size_t from = (chunk - blockChunks) * kRowChunk;
                const size_t end = std::min(assignmentPlaces.size(), from + kRowChunk);
                for (size_t i = from; i < end; ++i) {
                    const RowPlace& place = assignmentPlaces[i];
                    EquipmentItem& item = rows[assignmentsRow + i];
                    m_assignments.takeRow(i, item);
                    item.Number = numbers.text(place.row, place.main, place.sub);
                }
                return;
            }
            const size_t end = std::min(kept.size(), (chunk + 1) * kRowChunk);
            for (size_t k = chunk * kRowChunk; k < end; ++k) {
                BlockRow& block = m_blocks[kept[k]];
                const RowPlace& place = places[k];
                if (!block.device) {
                    rows[place.row] = std::move(m_others[block.other]);
                    rows[place.row].Number = numbers.text(place.row, place.main, place.sub);
                    continue;
                }
                fillDevice(rows + place.row, block);
                const size_t options = optionRows(block);
                for (size_t i = 0; i <= options; ++i)
                    rows[place.row + i].Number = numbers.text(place.row + i, place.main,
                                                              place.sub + static_cast<unsigned>(i));
            }
        };
        if (chunks < 4) {
            for (size_t chunk = 0; chunk < chunks; ++chunk)
                fill(chunk);
        } else {
            RunOnWorkers(chunks, BackgroundThreads() + 1, fill);
        }
        return list;
    }

private:
    // A listed block: a device told by its own texts and the shared model and option entries,
    // or a block of another kind as its whole row.
    struct BlockRow
    {
        QString sysname;
        QString location;
        QString ip;
        QString power;
        const DeviceModel* device = nullptr; // null: m_others[other] is the row
        const OptionSet* options = nullptr;
        size_t other = 0;
        bool inRack = false;
    };

    void walkEntities()
    {
        AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
        if (!db)
            return;
        OpenedObject<AcDbBlockTableRecord> modelSpace;
        if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForRead) != Acad::eOk)
            return;

        const std::function<void(const ACHAR*, const ACHAR*, const ACHAR*)> merge =
            [this](const ACHAR* family, const ACHAR* description, const ACHAR* quantity) {
                m_assignments.note(family, description, quantity);
            };
        BlockAttributes attributes;
        ForEachEntity(modelSpace.get(), AcDb::kForRead, [&](AcDbEntity* entity) {
            if (entity->isKindOf(AcDbBlockReference::desc())) {
                auto* block = static_cast<AcDbBlockReference*>(entity);
                attributes.read(block);
                readBlock(block, attributes);
            }
            m_assignments.nextEntity();
            EquipmentAssignmentsMethods::VisitAssignmentTexts(entity, merge);
        });
    }

    void readBlock(AcDbBlockReference* block, const BlockAttributes& read)
    {
        const size_t position = m_positions++;
        if (const std::wstring* sysname = read(L"SYSNAME", true)) {
            noteDevice(position, sysname, read);
            return;
        }
        m_noDevice.push_back(position);

        EquipmentItem row;
        if (const std::wstring* patchName = read(L"PATCHNAME", true)) {
            row.Sysname = WideText(*patchName);
            readPatchPanel(read, row);
        } else if (const std::wstring* termName = read(L"TERMNAME", true)) {
            row.Sysname = WideText(*termName);
            readTerminationPanel(read, row);
        } else if (const std::wstring* rackName = read(L"RACKNAME", true)) {
            row.Sysname = WideText(*rackName);
            readRack(read, block, row);
        } else {
            return;
        }
        // Side views are drawn copies of a rack; panels inside a rack elevation copies of a
        // listed panel.
        if (row.Type == QLatin1String("Rack Side")
            || (row.inRack && row.Type.contains(QLatin1String("Panel"))))
            return;
        BlockRow& kept = m_blocks.emplace_back();
        kept.sysname = row.Sysname;
        kept.other = m_others.size();
        m_others.push_back(std::move(row));
    }

    // A device block's texts for the device reads, its row's place kept for what they make.
    void noteDevice(size_t position, const std::wstring* sysname, const BlockAttributes& read)
    {
        if (m_notes.hand.batch().devices.size() == kBatchDevices)
            m_notes.hand.handOver();
        DeviceNotes::Batch& batch = m_notes.hand.batch();
        DeviceNotes::Device& device = batch.devices.emplace_back();
        device.position = position;
        device.sysname = note(sysname);
        device.location = note(read(L"LOCATION", true));
        device.ip = note(read(L"IP", true));
        device.power = note(read(L"POWER", true));
        device.model = note(read(L"MODEL", true));
        device.optionsAt = batch.options.size();
        const auto& tags = optionTags();
        for (size_t i = 1; i < tags.size(); ++i) {
            const std::wstring* soft = read(tags[i].first.c_str(), false);
            const std::wstring* hard = read(tags[i].second.c_str(), false);
            if (!soft && !hard)
                break;
            batch.options.emplace_back(note(soft), note(hard));
        }
        device.options = batch.options.size() - device.optionsAt;
        device.inRack = read(L"RACK", true) != nullptr;
        m_devicePlaces.push_back(m_blocks.size());
        m_blocks.emplace_back();
    }

    DeviceNotes::Text note(const std::wstring* text)
    {
        if (!text)
            return {};
        return {copyInto(m_notes.texts, text->data(), text->size()), text->size()};
    }

    // The device reads: the walk's device blocks, batch after batch, into m_deviceRows.
    void readDevices()
    {
        while (std::unique_ptr<DeviceNotes::Batch> batch = m_notes.hand.take()) {
            for (const DeviceNotes::Device& device : batch->devices)
                readDevice(device, *batch);
            m_notes.hand.spare(std::move(batch));
        }
    }

    // A noted text in `buffer`; null when the block had none.
    static const std::wstring* textIn(const DeviceNotes::Text& text, std::wstring& buffer)
    {
        if (!text.data)
            return nullptr;
        buffer.assign(text.data, text.size);
        return &buffer;
    }

    void readDevice(const DeviceNotes::Device& device, const DeviceNotes::Batch& batch)
    {
        const size_t position = device.position;
        const std::wstring* sysname = textIn(device.sysname, m_textBuffers[0]);
        const std::wstring* location = textIn(device.location, m_textBuffers[1]);
        const std::wstring* ip = textIn(device.ip, m_textBuffers[2]);
        const std::wstring* power = textIn(device.power, m_textBuffers[3]);
        const std::wstring* modelText = textIn(device.model, m_textBuffers[4]);
        if (m_optionBuffers.size() < device.options)
            m_optionBuffers.resize(device.options);
        m_optionTexts.clear();
        for (size_t i = 0; i < device.options; ++i) {
            const auto& [soft, hard] = batch.options[device.optionsAt + i];
            m_optionTexts.emplace_back(textIn(soft, m_optionBuffers[i].first),
                                       textIn(hard, m_optionBuffers[i].second));
        }
        const std::wstring& optionKey = m_lookups.optionKey(m_optionTexts);

        BlockRow& row = m_deviceRows.emplace_back();
        row.inRack = device.inRack;
        // The block as the last build read it at this place: taken again when it is.
        DeviceRecord& record = m_lookups.record(position);
        if (record.model
            && (record.model->text ? modelText && *record.model->text == *modelText : !modelText)
            && record.options->first == optionKey && sameText(record.sysname, sysname)
            && sameText(record.location, location) && sameText(record.ip, ip)
            && sameText(record.power, power)) {
            row.sysname = record.sysname;
            row.location = record.location;
            row.ip = record.ip;
            row.power = record.power;
            row.device = record.model;
            row.options = &record.options->second;
            return;
        }
        row.sysname = WideText(*sysname);
        row.location = m_lookups.sharedText(location);
        row.ip = textOf(ip);
        row.power = m_lookups.sharedText(power);
        DeviceModel& model = m_lookups.deviceModel(modelText);
        row.device = &model;
        const auto& options = m_lookups.optionSet(model);
        row.options = &options.second;
        record = DeviceRecord{&model, &options, row.sysname, row.location, row.ip, row.power};
    }

    const QString& manufacturerOf(const BlockRow& block) const
    {
        return block.device ? block.device->manufacturer : m_others[block.other].Manufacturer;
    }
    const QString& modelOf(const BlockRow& block) const
    {
        return block.device ? block.device->model : m_others[block.other].Model;
    }

    // The blocks stably sorted by system name, each but the first with the same Manufacturer,
    // Model and system name left out (as the set of listed rows does in walk order).
    std::vector<size_t> sortedDistinctRows() const
    {
        std::vector<size_t> order(m_blocks.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            return m_blocks[a].sysname < m_blocks[b].sysname;
        });
        std::vector<size_t> kept;
        kept.reserve(order.size());
        QSet<QPair<QString, QString>> seen;
        for (size_t start = 0; start < order.size();) {
            const QString& sysname = m_blocks[order[start]].sysname;
            size_t end = start + 1;
            while (end < order.size() && m_blocks[order[end]].sysname == sysname)
                ++end;
            const size_t first = kept.size();
            seen.clear();
            for (size_t i = start; i < end; ++i) {
                const BlockRow& block = m_blocks[order[i]];
                bool repeated = false;
                if (end - start <= kShortRun) {
                    for (size_t k = first; k < kept.size() && !repeated; ++k)
                        repeated = modelOf(m_blocks[kept[k]]) == modelOf(block)
                                   && manufacturerOf(m_blocks[kept[k]]) == manufacturerOf(block);
                } else {
                    const QPair<QString, QString> key(manufacturerOf(block), modelOf(block));
                    repeated = seen.contains(key);
                    if (!repeated)
                        seen.insert(key);
                }
                if (!repeated)
                    kept.push_back(order[i]);
            }
            start = end;
        }
        return kept;
    }

    // The option rows that follow a block's own row.
    static size_t optionRows(const BlockRow& block)
    {
        return block.options ? block.options->hardRows.size() + block.options->softRows.size() : 0;
    }

    // A device's row at `rows`, its hard then soft option rows after it.
    static void fillDevice(EquipmentItem* rows, BlockRow& block)
    {
        const DeviceModel& model = *block.device;
        const OptionSet& options = *block.options;
        EquipmentItem& row = *rows++;
        row.Type = QStringLiteral("Device");
        row.Sysname = std::move(block.sysname);
        row.Manufacturer = model.manufacturer;
        row.Model = model.model;
        row.Description = model.description;
        row.Quantity = QStringLiteral("1");
        row.Power = std::move(block.power);
        row.Location = std::move(block.location);
        row.IP = std::move(block.ip);
        row.Width = model.width;
        row.Depth = model.depth;
        row.Height = model.height;
        row.inRack = block.inRack;
        row.hardOptions = options.hard;
        row.softOptions = options.soft;
        for (const OptionRowTexts& texts : options.hardRows)
            fillOption(*rows++, QStringLiteral("Hard Option"), model, texts);
        for (const OptionRowTexts& texts : options.softRows)
            fillOption(*rows++, QStringLiteral("Soft Option"), model, texts);
    }

    static void fillOption(EquipmentItem& row, const QString& type, const DeviceModel& model,
                           const OptionRowTexts& texts)
    {
        fillNamingRow(row, type, model.optionManufacturer, texts.model, texts.description,
                      QString());
    }

    // A row's place in the list and its number; for a block, its first row's.
    struct RowPlace
    {
        size_t row = 0;
        unsigned main = 0;
        unsigned sub = 0;
    };

    // Blocks whose rows one worker writes at a time.
    static constexpr size_t kRowChunk = 512;

    // Up to this many blocks of one system name are compared pairwise.
    static constexpr size_t kShortRun = 16;

    // Device blocks a batch of the device reads holds.
    static constexpr size_t kBatchDevices = 256;

    BuildLookups& m_lookups;
    AssignmentMerge& m_assignments;
    DeviceNotes& m_notes;
    // The listed blocks in walk order; a device's row is a place kept (m_devicePlaces) until
    // the device reads have made it (m_deviceRows).
    std::vector<BlockRow, HugePageAllocator<BlockRow>> m_blocks;
    std::vector<EquipmentItem> m_others;
    size_t m_positions = 0;
    std::vector<size_t> m_devicePlaces;
    // Places of the walk without a device.
    std::vector<size_t> m_noDevice;
    // The device reads' own.
    std::vector<BlockRow, HugePageAllocator<BlockRow>> m_deviceRows;
    OptionTexts m_optionTexts;
    std::wstring m_textBuffers[5];
    std::vector<std::pair<std::wstring, std::wstring>> m_optionBuffers;
};

} // namespace zenta::equipmentlist

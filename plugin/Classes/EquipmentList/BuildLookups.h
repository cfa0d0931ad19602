#pragma once

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Classes/EquipmentList/BlockRowReaders.h"
#include "Classes/EquipmentList/CatalogueLookups.h"
#include "Classes/EquipmentList/DeviceRecords.h"

// Defined in the class, as the list build's other parts are: what the walk calls stays inlinable
// in the one file that runs a build (EquipmentListMethods.cpp).
namespace zenta::equipmentlist {

// What the list builds look up, each answer made once and shared by every row that asks again:
// per MODEL text the device texts, per set of option texts the option lists and rows, and the
// texts that many rows repeat. Kept while the catalogue files stay as they were; the addresses
// given out stay valid until the next build starts.
class BuildLookups
{
public:
    explicit BuildLookups(CatalogueLookups& catalogues) : m_catalogues(catalogues) {}

    // Starts a build; forgets every answer when the catalogues were read again.
    void startBuild()
    {
        if (!m_catalogues.startBuild())
            forgetAnswers();
        m_pendingModels.clear();
        m_pendingOptions.clear();
        // Locations and power texts of drawings gone by.
        if (m_texts.size() > kMaxSharedTexts)
            m_texts.clear();
    }

    // Forgets every answer, the catalogues' included.
    void forget()
    {
        m_catalogues.forget();
        forgetAnswers();
        m_texts.clear();
    }

    // The device texts for a MODEL text (null: no MODEL attribute).
    DeviceModel& deviceModel(const std::wstring* text)
    {
        if (!text) {
            if (!m_noModel) {
                m_noModel = std::make_unique<DeviceModel>(makeModel(nullptr));
                m_pendingModels.push_back(m_noModel.get());
            }
            return *m_noModel;
        }
        auto found = m_models.find(*text);
        if (found == m_models.end()) {
            found = m_models.emplace(*text, makeModel(text)).first;
            found->second.text = &found->first;
            m_pendingModels.push_back(&found->second);
        }
        return found->second;
    }

    // The key of a device's option texts, valid until the next call.
    const std::wstring& optionKey(const OptionTexts& texts)
    {
        // Attribute texts hold no NUL, so NUL ends each text unambiguously.
        m_key.clear();
        for (const auto& [soft, hard] : texts) {
            appendKey(soft, L'S');
            appendKey(hard, L'H');
        }
        return m_key;
    }

    // The option entry of a device of `model` whose option texts have the key optionKey just
    // made.
    const std::pair<const std::wstring, OptionSet>& optionSet(DeviceModel& model,
                                                              const OptionTexts& texts)
    {
        // Devices of one model mostly carry the same options.
        if (model.lastOptions && model.lastOptions->first == m_key)
            return *model.lastOptions;
        auto found = model.optionSets.find(m_key);
        if (found == model.optionSets.end()) {
            found = model.optionSets.emplace(m_key, makeOptionSet(model, texts)).first;
            m_pendingOptions.emplace_back(&found->second, &model);
        }
        model.lastOptions = &*found;
        return *found;
    }

    // Gives the models and option rows made in this walk their catalogue texts: every answer
    // not known yet is found in one pass over the catalogues.
    void resolve()
    {
        m_catalogues.resolve();
        for (DeviceModel* model : m_pendingModels) {
            model->description = model->comment->found
                                     ? QString::fromStdString(model->comment->value)
                                     : QStringLiteral("Description");
            const Dimensions size = model->size->found ? model->size->value : Dimensions();
            model->width = numberText(size.width);
            model->height = numberText(size.height);
            model->depth = numberText(size.depth);
        }
        // Rows in the order they asked: the first answer of a row key gives its description.
        for (const auto& [set, model] : m_pendingOptions) {
            for (auto* rows : {&set->hardRows, &set->softRows})
                for (OptionRowTexts& row : *rows)
                    if (row.pending) {
                        const QPair<QString, QString> key(model->optionManufacturer, row.model);
                        auto known = m_options.constFind(key);
                        if (known == m_options.constEnd())
                            known = m_options.insert(
                                key, row.pending->found ? QString::fromStdString(row.pending->value)
                                                        : QStringLiteral("Description"));
                        row.description = *known;
                        row.pending = nullptr;
                    }
        }
        m_pendingModels.clear();
        m_pendingOptions.clear();
    }

    // What the last build made of the block reference at this place of the walk; the caller
    // checks it against the block and rewrites it.
    DeviceRecord& record(size_t position)
    {
        if (position >= m_records.size())
            m_records.resize(position + 1);
        return m_records[position];
    }
    // Drops the records of places the walk no longer reached.
    void endWalk(size_t positions)
    {
        if (positions < m_records.size())
            m_records.resize(positions);
    }

    // A row text as textOf makes it, shared with the rows that have the same text.
    QString sharedText(const std::wstring* text)
    {
        if (!text)
            return textOf(text);
        auto found = m_texts.find(*text);
        if (found == m_texts.end())
            found = m_texts.emplace(*text, QString::fromStdWString(*text)).first;
        return found->second;
    }

private:
    void forgetAnswers()
    {
        m_records.clear();
        m_models.clear();
        m_noModel.reset();
        m_options.clear();
        m_common.clear();
        m_numbers.clear();
    }
    static constexpr size_t kMaxSharedTexts = 100000;

    void appendKey(const std::wstring* text, wchar_t mark)
    {
        if (text) {
            m_key += mark;
            m_key += *text;
        }
        m_key += L'\0';
    }

    DeviceModel makeModel(const std::wstring* text)
    {
        const DeviceName name = splitModel(text);
        DeviceModel entry;
        entry.manufacturer = common(name.manufacturer);
        entry.model = name.model;
        entry.manufacturerUtf8 = entry.manufacturer.toStdString();
        entry.modelUtf8 = entry.model.toStdString();
        entry.optionManufacturer = QStringView(entry.manufacturer).isValidUtf16()
                                       ? entry.manufacturer
                                       : common(QString::fromStdString(entry.manufacturerUtf8));
        // Description and sizes come with resolve().
        entry.comment = &m_catalogues.wantDevice(entry.manufacturerUtf8, entry.modelUtf8);
        entry.size = &m_catalogues.wantDimensions(entry.manufacturerUtf8, entry.modelUtf8);
        return entry;
    }

    // A size as generalNumber writes it, one shared text per value: models repeat a few sizes.
    QString numberText(double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        auto found = m_numbers.find(bits);
        if (found == m_numbers.end())
            found = m_numbers.emplace(bits, common(generalNumber(value))).first;
        return found->second;
    }

    // One copy of texts that many models share (makers, sizes): every row refers to the same
    // few strings, which stay in the cache while the rows are made.
    QString common(const QString& text)
    {
        const auto found = m_common.constFind(text);
        if (found != m_common.constEnd())
            return *found;
        m_common.insert(text);
        return text;
    }

    OptionSet makeOptionSet(const DeviceModel& model, const OptionTexts& texts)
    {
        OptionSet set;
        for (const auto& [soft, hard] : texts) {
            if (soft)
                set.soft.append(
                    deviceOption<SoftOption>(model.manufacturerUtf8, model.modelUtf8, *soft));
            if (hard)
                set.hard.append(
                    deviceOption<HardOption>(model.manufacturerUtf8, model.modelUtf8, *hard));
        }
        // The option manufacturer's UTF-8 is the device's: valid UTF-16 or not, it reads back
        // from that text.
        for (const HardOption& option : set.hard)
            set.hardRows.push_back(
                optionRow(model.optionManufacturer, model.manufacturerUtf8, option.OptName));
        for (const SoftOption& option : set.soft)
            set.softRows.push_back(
                optionRow(model.optionManufacturer, model.manufacturerUtf8, option.OptName));
        return set;
    }

    // Options are matched by manufacturer and option name; the device model plays no part.
    OptionRowTexts optionRow(const QString& manufacturer, const std::string& manufacturerUtf8,
                             const std::string& name)
    {
        OptionRowTexts texts;
        texts.model = QString::fromStdString(name);
        const QPair<QString, QString> key(manufacturer, texts.model);
        const auto known = m_options.constFind(key);
        if (known != m_options.constEnd()) {
            texts.description = *known;
            return texts;
        }
        // The description comes with resolve().
        texts.pending = &m_catalogues.wantOption(manufacturerUtf8, name);
        return texts;
    }

    CatalogueLookups& m_catalogues;
    // Made in this walk, waiting for resolve().
    std::vector<DeviceModel*> m_pendingModels;
    std::vector<std::pair<OptionSet*, const DeviceModel*>> m_pendingOptions;
    std::vector<DeviceRecord> m_records;
    std::unordered_map<std::wstring, DeviceModel> m_models;
    std::unique_ptr<DeviceModel> m_noModel;
    QHash<QPair<QString, QString>, QString> m_options;
    QSet<QString> m_common;
    std::unordered_map<uint64_t, QString> m_numbers;
    std::unordered_map<std::wstring, QString> m_texts;
    std::wstring m_key;
};

} // namespace zenta::equipmentlist

#pragma once

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <atomic>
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
#include "Classes/Platform/BumpArena.h"
#include "Classes/Platform/PageAdvice.h"
#include "Classes/Platform/WideText.h"
#include "Classes/Platform/Workers.h"
#include "GUI/SqliteMethods.h"

// Defined in the class, as the list build's other parts are: what the walk calls stays inlinable
// in the one file that runs a build (EquipmentListMethods.cpp).
namespace zenta::equipmentlist {

// What the list builds look up, each answer made once and shared by every row that asks again:
// per MODEL text the device texts, per set of option texts the option lists and rows, and the
// texts that many rows repeat. Kept while the catalogue files stay as they were; the addresses
// given out stay valid until the next build starts. The walk only notes the entries it makes;
// resolve() makes them, side by side, once the catalogues read meanwhile have answered.
class BuildLookups
{
public:
    explicit BuildLookups(CatalogueLookups& catalogues) : m_catalogues(catalogues) {}

    // Starts a build of about `blocks` blocks; forgets every answer when the catalogues
    // changed.
    void startBuild(size_t blocks)
    {
        // A build that ended early (a failure) left entries it never made.
        const bool unfinished = !m_pendingModels.empty() || !m_pendingOptions.empty();
        if (!m_catalogues.startBuild() || unfinished) {
            forgetAnswers();
            // Every model of this build is new: the catalogues are read from its start, while
            // the drawing is walked.
            m_catalogues.startReading();
        }
        // Room for as many models as blocks, at most: no rehashing on a first build. The shared
        // texts are few (locations, powers): a table sized for every block would only spread
        // them over more cache lines.
        if (m_models.empty())
            m_models.reserve(blocks);
        m_records.reserve(blocks);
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

    // The device entry for a MODEL text (null: no MODEL attribute); made by resolve() when new.
    DeviceModel& deviceModel(const std::wstring* text)
    {
        if (!text) {
            if (!m_noModel) {
                m_noModel = std::make_unique<DeviceModel>(m_modelMemory.get());
                addPending(m_noModel.get());
            }
            return *m_noModel;
        }
        auto found = m_models.find(*text);
        if (found == m_models.end()) {
            found = m_models.try_emplace(keep(*text), m_modelMemory.get()).first;
            found->second.text = &found->first;
            addPending(&found->second);
        }
        return found->second;
    }

    // The device entry the last build made for a MODEL text; null when none.
    const DeviceModel* knownModel(const std::wstring* text) const
    {
        if (!text)
            return m_noModel.get();
        const auto found = m_models.find(*text);
        return found == m_models.end() ? nullptr : &found->second;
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
    // made; made by resolve() when new.
    const OptionEntry& optionSet(DeviceModel& model)
    {
        // Devices of one model mostly carry the same options.
        if (model.lastOptions && model.lastOptions->first == m_key)
            return *model.lastOptions;
        auto found = model.optionSets.find(m_key);
        if (found == model.optionSets.end()) {
            found = model.optionSets.try_emplace(keep(m_key)).first;
            if (model.made)
                m_pendingOptions.push_back({&*found, &model});
            else
                model.newSets.push_back(&*found);
        }
        model.lastOptions = &*found;
        return *found;
    }

    // Makes the models and option sets this walk noted, with their catalogue texts: each model
    // with its option sets, side by side.
    void resolve()
    {
        if (m_pendingModels.empty() && m_pendingOptions.empty()) {
            // A read started for a walk that found no new model.
            m_catalogues.release();
            return;
        }
        // New models were read for while the drawing was walked.
        const CatalogueAnswers* answers =
            m_pendingModels.empty() ? nullptr : &m_catalogues.answers();
        // Rows of earlier builds name their option texts first.
        for (const auto& made : m_optionsBehind)
            noteOptionTexts(*made.set, *made.model);
        m_optionsBehind.clear();

        const size_t models = m_pendingModels.size();
        const size_t batches = (models + kModelBatch - 1) / kModelBatch;
        std::atomic<bool> unanswered{false};
        RunOnWorkers(batches + m_pendingOptions.size(), BackgroundThreads() + 1, [&](size_t i) {
            if (i < batches) {
                SharedTexts shared;
                const size_t end = std::min(models, (i + 1) * kModelBatch);
                for (size_t m = i * kModelBatch; m < end; ++m) {
                    DeviceModel& model = *m_pendingModels[m];
                    makeModel(model, answers);
                    for (auto* set : model.newSets)
                        makeOptionSet(set->second, set->first, model, answers);
                    if (!model.unlistedSizes)
                        shareModelTexts(model, shared);
                }
                return;
            }
            const PendingOptions& pending = m_pendingOptions[i - batches];
            makeOptionSet(pending.set->second, pending.set->first, *pending.model, answers);
            if (!answers && hasPendingRows(pending.set->second))
                unanswered = true;
        });
        if (unanswered) {
            answers = &m_catalogues.answers();
            RunOnWorkers(m_pendingOptions.size(), BackgroundThreads() + 1, [&](size_t i) {
                answerRows(m_pendingOptions[i].set->second, *m_pendingOptions[i].model, *answers);
            });
        }
        m_catalogues.release();

        // Sizes of catalogues no listed file is named for: one connection per catalogue.
        SqliteMethods::DimensionsLookup unlisted;
        SharedTexts shared;
        for (DeviceModel* model : m_pendingModels) {
            if (model->unlistedSizes) {
                model->size = unlisted.get("Full_Table", model->manufacturerUtf8, model->modelUtf8);
                model->unlistedSizes = false;
                shareModelTexts(*model, shared);
            }
            model->made = true;
            for (auto* set : model->newSets)
                m_optionsBehind.push_back({&set->second, model});
            std::vector<OptionEntry*>().swap(model->newSets);
        }
        for (const PendingOptions& pending : m_pendingOptions)
            m_optionsBehind.push_back({&pending.set->second, pending.model});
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
            found = m_texts.emplace(*text, WideText(*text)).first;
        return found->second;
    }

private:
    struct PendingOptions
    {
        OptionEntry* set;
        const DeviceModel* model;
    };
    struct OptionsMade
    {
        const OptionSet* set;
        const DeviceModel* model;
    };

    void addPending(DeviceModel* model)
    {
        // The first new model of a build starts reading the catalogues.
        if (m_pendingModels.empty())
            m_catalogues.startReading();
        m_pendingModels.push_back(model);
    }

    void forgetAnswers()
    {
        m_records.clear();
        m_models.clear();
        {
            // The table's buckets lie in the memory given back next.
            Models emptied = noModels();
            m_models.swap(emptied);
        }
        // Its option sets lie there too.
        m_noModel.reset();
        m_modelMemory->rewind();
        m_options.clear();
        m_optionsBehind.clear();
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

    // A copy of a key in the models' arena, for the table it names an entry of.
    std::wstring_view keep(const std::wstring& text)
    {
        if (text.empty())
            return {};
        return {copyInto(*m_modelMemory, text.data(), text.size()), text.size()};
    }

    // The texts of a model from its MODEL text and the catalogues; on a worker thread.
    static void makeModel(DeviceModel& entry, const CatalogueAnswers* answers)
    {
        const DeviceName name = splitModel(entry.text);
        entry.manufacturer = name.manufacturer;
        entry.model = name.model;
        entry.manufacturerUtf8 = entry.manufacturer.toStdString();
        entry.modelUtf8 = entry.model.toStdString();
        entry.optionManufacturer = QStringView(entry.manufacturer).isValidUtf16()
                                       ? entry.manufacturer
                                       : QString::fromStdString(entry.manufacturerUtf8);
        std::string comment;
        entry.described = answers->deviceComment(entry.manufacturerUtf8, entry.modelUtf8, comment);
        entry.description =
            entry.described ? QString::fromStdString(comment) : QStringLiteral("Description");
        // A name that is no catalogue name opens nothing: zero.
        const std::string& catalogue = entry.manufacturerUtf8;
        entry.size = Dimensions();
        if (SqliteMethods::IsCatalogueName(catalogue)) {
            const std::string upper = SqliteMethods::UpperAscii(entry.modelUtf8);
            if (!answers->hasCatalogue(catalogue))
                entry.unlistedSizes = true;
            else
                answers->sizes(catalogue, upper, entry.size);
        }
    }

    // One copy of the texts that the models of a batch share (makers, sizes): every row refers to
    // a few strings, which stay in the cache while the rows are made.
    struct SharedTexts
    {
        QSet<QString> common;
        std::unordered_map<uint64_t, QString> numbers;

        QString text(const QString& text)
        {
            const auto found = common.constFind(text);
            if (found != common.constEnd())
                return *found;
            common.insert(text);
            return text;
        }
        // A size as generalNumber writes it: models repeat a few sizes.
        QString number(double value)
        {
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            auto found = numbers.find(bits);
            if (found == numbers.end())
                found = numbers.emplace(bits, text(generalNumber(value))).first;
            return found->second;
        }
    };

    // Models made side by side on the workers, this many to a batch sharing its texts.
    static constexpr size_t kModelBatch = 64;

    // What a model shares with the others of its batch; its sizes read.
    static void shareModelTexts(DeviceModel& entry, SharedTexts& shared)
    {
        const bool ownOptionMaker =
            entry.optionManufacturer.constData() != entry.manufacturer.constData();
        entry.manufacturer = shared.text(entry.manufacturer);
        entry.optionManufacturer =
            ownOptionMaker ? shared.text(entry.optionManufacturer) : entry.manufacturer;
        entry.width = shared.number(entry.size.width);
        entry.height = shared.number(entry.size.height);
        entry.depth = shared.number(entry.size.depth);
    }

    // The option lists and rows of a set of option texts (its key); on a worker thread. A row
    // whose description no earlier row gave is answered by the catalogues, or left pending when
    // they were not read.
    void makeOptionSet(OptionSet& set, std::wstring_view key, const DeviceModel& model,
                       const CatalogueAnswers* answers) const
    {
        // The key holds, per option number, the soft then the hard text: a mark and the text,
        // or nothing for a missing one, each ended by NUL.
        std::wstring texts[2];
        const std::wstring* present[2] = {nullptr, nullptr};
        size_t at = 0;
        for (int part = 0; at < key.size(); part = 1 - part) {
            const size_t end = key.find(L'\0', at);
            present[part] = nullptr;
            if (end > at) {
                texts[part].assign(key, at + 1, end - at - 1);
                present[part] = &texts[part];
            }
            at = end + 1;
            if (part == 0)
                continue;
            if (present[0])
                set.soft.append(
                    deviceOption<SoftOption>(model.manufacturerUtf8, model.modelUtf8, texts[0]));
            if (present[1])
                set.hard.append(
                    deviceOption<HardOption>(model.manufacturerUtf8, model.modelUtf8, texts[1]));
        }
        // The option manufacturer's UTF-8 is the device's: valid UTF-16 or not, it reads back
        // from that text.
        for (const HardOption& option : set.hard)
            set.hardRows.push_back(optionRow(model, option.OptName, answers));
        for (const SoftOption& option : set.soft)
            set.softRows.push_back(optionRow(model, option.OptName, answers));
    }

    // Options are matched by manufacturer and option name; the device model plays no part.
    OptionRowTexts optionRow(const DeviceModel& model, const std::string& name,
                             const CatalogueAnswers* answers) const
    {
        OptionRowTexts texts;
        texts.model = QString::fromStdString(name);
        // The first build of a drawing has no earlier rows to look at.
        const auto known =
            m_options.isEmpty()
                ? m_options.constEnd()
                : m_options.constFind(qMakePair(model.optionManufacturer, texts.model));
        if (known != m_options.constEnd())
            texts.description = *known;
        else if (answers)
            texts.description = optionDescription(model, name, *answers);
        else
            texts.pending = name;
        return texts;
    }

    static QString optionDescription(const DeviceModel& model, const std::string& name,
                                     const CatalogueAnswers& answers)
    {
        std::string comment;
        return answers.optionComment(model.manufacturerUtf8, name, comment)
                   ? QString::fromStdString(comment)
                   : QStringLiteral("Description");
    }

    static bool hasPendingRows(const OptionSet& set)
    {
        for (const auto* rows : {&set.hardRows, &set.softRows})
            for (const OptionRowTexts& row : *rows)
                if (!row.pending.empty())
                    return true;
        return false;
    }

    static void answerRows(OptionSet& set, const DeviceModel& model,
                           const CatalogueAnswers& answers)
    {
        for (auto* rows : {&set.hardRows, &set.softRows})
            for (OptionRowTexts& row : *rows)
                if (!row.pending.empty()) {
                    row.description = optionDescription(model, row.pending, answers);
                    std::string().swap(row.pending);
                }
    }

    // Notes the descriptions of a set's rows for the option rows of later sets.
    void noteOptionTexts(const OptionSet& set, const DeviceModel& model)
    {
        for (const auto* rows : {&set.hardRows, &set.softRows})
            for (const OptionRowTexts& row : *rows)
                m_options.insert(qMakePair(model.optionManufacturer, row.model), row.description);
    }

    CatalogueLookups& m_catalogues;
    // Noted in this walk, made by resolve().
    std::vector<DeviceModel*> m_pendingModels;
    std::vector<PendingOptions> m_pendingOptions;
    // Sets made since their rows' texts were last noted in m_options.
    std::vector<OptionsMade> m_optionsBehind;
    std::vector<DeviceRecord, HugePageAllocator<DeviceRecord>> m_records;
    // The models are made once a drawing and dropped together: in 2 MB pages, one after another.
    // Keyed by the MODEL text, copied into the arena too.
    using ModelAllocator = ArenaAllocator<std::pair<const std::wstring_view, DeviceModel>>;
    using Models = std::unordered_map<std::wstring_view, DeviceModel, std::hash<std::wstring_view>,
                                      std::equal_to<std::wstring_view>, ModelAllocator>;
    std::unique_ptr<BumpArena> m_modelMemory = std::make_unique<BumpArena>();
    Models noModels() const
    {
        return Models(0, std::hash<std::wstring_view>(), std::equal_to<std::wstring_view>(),
                      ModelAllocator(m_modelMemory.get()));
    }
    Models m_models = noModels();
    std::unique_ptr<DeviceModel> m_noModel;
    QHash<QPair<QString, QString>, QString> m_options;
    std::unordered_map<std::wstring, QString> m_texts;
    std::wstring m_key;
};

} // namespace zenta::equipmentlist

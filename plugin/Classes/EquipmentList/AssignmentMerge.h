#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringBuilder>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Classes/EquipmentList/BlockRowReaders.h"
#include "Classes/EquipmentList/ListRows.h"
#include "Classes/Platform/BatchHandOver.h"
#include "Classes/Platform/BumpArena.h"
#include "Classes/Platform/PageAdvice.h"
#include "Classes/Platform/WideText.h"
#include "Classes/Records/DeviceAssignment.h"
#include "Classes/Records/EquipmentItem.h"
#include "GUI/SqliteMethods.h"
#include "arxhost.h"

// Defined in the class, as the list build's other parts are: what the walk calls stays inlinable
// in the one file that runs a build (EquipmentListMethods.cpp).
namespace zenta::equipmentlist {

// The drawing's assignments merged as they are read, as the tests' plain reference builder merges
// its assignment rows: a description names the library row whose "Manufacturer Model
// Description" text it equals (the first such row), the first row of a key is kept whole and
// later integer quantities are added to it. What a description, a key or a text gives is kept
// between builds while the library's rows stay the same. The merge runs on a thread of its own
// while the walk goes on, a batch of entities at a time, in walk order.
class AssignmentMerge
{
public:
    AssignmentMerge() = default;
    AssignmentMerge(const AssignmentMerge&) = delete;
    AssignmentMerge& operator=(const AssignmentMerge&) = delete;
    ~AssignmentMerge() { m_hand.drain(); }

    // Starts a build of about `blocks` blocks: the library rows are read again on a thread of
    // its own, and what they gave is forgotten if they changed; then the walk's batches are
    // merged there as they come.
    void startBuild(size_t blocks)
    {
        // The merge of a walk that failed midway still reads the texts noted then.
        m_hand.drain();
        m_notedTexts.rewind();
        // The library's path is a setting: read here, on the caller's thread.
        m_hand.start([this, pathUtf8 = SqliteMethods::GetLibraryDatabasePath(), blocks] {
            prepare(pathUtf8, blocks);
            merge();
        });
    }

    // Forgets what the library's rows and the texts gave.
    void forget()
    {
        m_hand.drain();
        m_filled = false;
        m_library.clear();
        m_texts.clear();
        m_quantities.clear();
    }

    // The next entity of the walk: its assignments follow. The walk notes them; a batch of
    // whole entities goes to the merge once full.
    void nextEntity()
    {
        if (m_hand.batch().starts.size() == kBatchEntities)
            m_hand.handOver();
        m_hand.batch().starts.push_back(m_hand.batch().noted.size());
    }

    // An assignment of the entity the walk is at.
    void note(const ACHAR* family, const ACHAR* description, const ACHAR* quantity)
    {
        Batch& batch = m_hand.batch();
        for (const ACHAR* text : {family, description, quantity})
            batch.noted.push_back(text ? keep(text) : nullptr);
    }

    // Ends the walk: the merge takes its last batch and ends while the caller goes on; what the
    // walk named is what the next build checks first.
    void endWalk() { m_hand.end(); }

    // Waits for the merge of the walk's assignments; rethrows its failure.
    void wait() { m_hand.wait(); }

    size_t size() const { return m_merged.size(); }

    // The type of merged row `i` in ascending key order.
    const QString& rowType(size_t i) const { return m_merged[m_order[i]].type; }
    // Merged row `i` in ascending key order written into `row`: once for each row, side by side
    // for different rows; the next build forgets them.
    void takeRow(size_t i, EquipmentItem& row)
    {
        Merged& merged = m_merged[m_order[i]];
        fillNamingRow(row, std::move(merged.type), std::move(merged.manufacturer),
                      std::move(merged.model), std::move(merged.description),
                      std::move(merged.quantity));
    }

private:
    // A copy of a noted text, NUL-ended.
    const ACHAR* keep(const ACHAR* text)
    {
        return zenta::copyInto(m_notedTexts, text, std::wcslen(text) + 1);
    }

    // A batch of the walk: per entity where its texts start in `noted`, three texts an
    // assignment.
    struct Batch
    {
        std::vector<size_t> starts;
        std::vector<const ACHAR*> noted;

        void clear()
        {
            starts.clear();
            noted.clear();
        }
    };

    // The library as the last build read it, unless the file changed since.
    void prepare(const std::string& pathUtf8, size_t blocks)
    {
        std::string signature = SqliteMethods::DatabaseSignature(pathUtf8);
        if (!m_filled || signature != m_librarySignature || pathUtf8 != m_libraryPath) {
            SqliteMethods::EnsureAssignmentTables(pathUtf8);
            // Taken again: creating the tables wrote the file.
            signature = SqliteMethods::DatabaseSignature(pathUtf8);
            std::vector<DeviceAssignment> library =
                SqliteMethods::LoadDeviceAssignments(pathUtf8, "");
            const auto same = [](const DeviceAssignment& a, const DeviceAssignment& b) {
                return a.Family == b.Family && a.Manufacturer == b.Manufacturer
                       && a.Model == b.Model && a.Description == b.Description;
            };
            if (!m_filled || library.size() != m_library.size()
                || !std::equal(library.begin(), library.end(), m_library.begin(), same))
                readLibrary(std::move(library));
            m_librarySignature = std::move(signature);
            m_libraryPath = pathUtf8;
        }
        if (m_descriptions.size() > kMaxKept) {
            std::vector<DeviceAssignment> library;
            library.swap(m_library);
            readLibrary(std::move(library));
        }
        if (m_texts.size() > kMaxKept)
            m_texts.clear();
        // A block most likely names a description of its own: no rehashing on a first build.
        if (m_descriptions.empty())
            m_descriptions.reserve(blocks);
        if (m_keys.empty())
            m_keys.reserve(blocks);
        // Rows regrown by doubling would be moved and their new pages faulted in over and over.
        m_merged.reserve(blocks);
        ++m_build;
        m_merged.clear();
        m_order.clear();
        m_entity = static_cast<size_t>(-1);
        m_nextStarts.clear();
        m_nextRecorded.clear();
    }

    // The walk's assignments merged as they came, entity by entity, batch after batch.
    void merge()
    {
        while (std::unique_ptr<Batch> batch = m_hand.take()) {
            const std::vector<size_t>& starts = batch->starts;
            const std::vector<const ACHAR*>& noted = batch->noted;
            for (size_t entity = 0; entity < starts.size(); ++entity) {
                mergeNextEntity();
                const size_t end = entity + 1 < starts.size() ? starts[entity + 1] : noted.size();
                for (size_t i = starts[entity]; i < end; i += 3)
                    add(noted[i], noted[i + 1], noted[i + 2]);
            }
            m_hand.spare(std::move(batch));
        }
        m_starts.swap(m_nextStarts);
        m_recorded.swap(m_nextRecorded);
        m_nextStarts.clear();
        m_nextRecorded.clear();
        // The rows' quantities and order too, while the caller is busy.
        for (Merged& merged : m_merged)
            if (merged.changed)
                merged.quantity = QString::number(merged.sum);
        rankKeys();
        m_order.resize(m_merged.size());
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = i;
        std::sort(m_order.begin(), m_order.end(), [this](size_t a, size_t b) {
            return m_merged[a].key->rank < m_merged[b].key->rank;
        });
    }

    void mergeNextEntity()
    {
        ++m_entity;
        if (m_entity < m_starts.size()) {
            m_recordAt = m_starts[m_entity];
            m_recordEnd =
                m_entity + 1 < m_starts.size() ? m_starts[m_entity + 1] : m_recorded.size();
        } else {
            m_recordAt = m_recordEnd = 0;
        }
        m_nextStarts.push_back(static_cast<uint32_t>(m_nextRecorded.size()));
    }

    void add(const ACHAR* family, const ACHAR* description, const ACHAR* quantity)
    {
        // The entity most likely names what it named in the last build at this place.
        const Description* recorded = m_recordAt < m_recordEnd ? m_recorded[m_recordAt++] : nullptr;
        const Description* found =
            recorded
                    && sameText(recorded->text, description ? description : L"",
                                description ? std::wcslen(description) : 0)
                ? recorded
                : &lookUp(description);
        m_nextRecorded.push_back(found);
        const Description& named = *found;
        Key& key = *named.key;
        if (key.build != m_build) {
            key.build = m_build;
            key.slot = m_merged.size();
            Merged& merged = m_merged.emplace_back();
            merged.key = &key;
            if (named.match) {
                merged.type = named.match->family;
                merged.manufacturer = named.match->manufacturer;
                merged.model = named.match->model;
                merged.description = named.match->description;
                merged.quantity = QStringLiteral("1");
                merged.integer = true;
                merged.sum = 1;
            } else {
                merged.type = sharedText(family);
                merged.description = named.text;
                merged.quantity = sharedText(quantity);
                merged.integer = quantityValue(quantity, merged.sum);
            }
            return;
        }
        Merged& merged = m_merged[key.slot];
        qlonglong added = 1;
        if (!merged.integer || (!named.match && !quantityValue(quantity, added)))
            return;
        qlonglong sum = 0;
        if (__builtin_add_overflow(merged.sum, added, &sum))
            return;
        merged.sum = sum;
        merged.changed = true;
    }

    // Descriptions, keys and texts kept at most; beyond, the next build starts afresh.
    static constexpr size_t kMaxKept = 200000;

    // The row texts of a library row.
    struct LibraryRow
    {
        QString family;
        QString manufacturer;
        QString model;
        QString description;
        QString key; // its merge key
    };
    // A merge key: "Manufacturer|Model|Description" of a library row, or "||" + description.
    struct Key
    {
        QString text;
        size_t rank = 0;    // place among all keys known, in ascending text order
        unsigned build = 0; // the last build that made its row
        size_t slot = 0;    // its row in that build
    };
    struct Description
    {
        QString text;
        const LibraryRow* match = nullptr;
        Key* key = nullptr;
    };
    struct Merged
    {
        const Key* key = nullptr;
        QString type;
        QString manufacturer;
        QString model;
        QString description;
        QString quantity;
        // Quantity read as an integer, and whether later rows added to it.
        bool integer = false;
        qlonglong sum = 0;
        bool changed = false;
    };

    void readLibrary(std::vector<DeviceAssignment> library)
    {
        m_library = std::move(library);
        m_rows.clear();
        m_rows.reserve(m_library.size());
        m_byText.clear();
        m_byText.reserve(static_cast<qsizetype>(m_library.size()));
        for (const DeviceAssignment& candidate : m_library) {
            LibraryRow& row = m_rows.emplace_back();
            row.family = QString::fromStdString(candidate.Family);
            row.manufacturer = QString::fromStdString(candidate.Manufacturer);
            row.model = QString::fromStdString(candidate.Model);
            row.description = QString::fromStdString(candidate.Description);
            row.key = row.manufacturer % QLatin1Char('|') % row.model % QLatin1Char('|')
                      % row.description;
            const QString text = row.manufacturer % QLatin1Char(' ') % row.model % QLatin1Char(' ')
                                 % row.description;
            if (!m_byText.contains(text))
                m_byText.insert(text, m_rows.size() - 1);
        }
        m_starts.clear();
        m_recorded.clear();
        m_descriptions.clear();
        m_keys.clear();
        m_ranked = true;
        m_filled = true;
    }

    Description describe(const ACHAR* description)
    {
        Description named;
        named.text = WideText(description);
        const auto found = m_byText.constFind(named.text);
        QString key;
        if (found != m_byText.constEnd()) {
            named.match = &m_rows[*found];
            key = named.match->key;
        } else {
            key = QLatin1String("||") % named.text;
        }
        const auto [stored, added] = m_keys.try_emplace(key);
        if (added) {
            stored->second.text = std::move(key);
            m_ranked = false;
        }
        named.key = &stored->second;
        return named;
    }

    const Description& lookUp(const ACHAR* description)
    {
        m_text.assign(description ? description : L"");
        const auto [known, added] = m_descriptions.try_emplace(m_text);
        if (added) {
            try {
                known->second = describe(description);
            } catch (...) {
                m_descriptions.erase(known); // no entry without its key
                throw;
            }
        }
        return known->second;
    }

    // Every known key numbered in ascending order, when keys came since the last numbering.
    void rankKeys()
    {
        if (m_ranked)
            return;
        std::vector<Key*> keys;
        keys.reserve(m_keys.size());
        for (auto& entry : m_keys)
            keys.push_back(&entry.second);
        std::sort(keys.begin(), keys.end(),
                  [](const Key* a, const Key* b) { return a->text < b->text; });
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i]->rank = i;
        m_ranked = true;
    }

    // The text as Assignment records hold it (null: a null string), shared by equal texts.
    QString sharedText(const ACHAR* text)
    {
        if (!text)
            return QString();
        m_quantityText.assign(text);
        auto found = m_texts.find(m_quantityText);
        if (found == m_texts.end())
            found = m_texts.emplace(m_quantityText, WideText(text)).first;
        return found->second;
    }

    bool quantityValue(const ACHAR* quantity, qlonglong& value)
    {
        m_quantityText.assign(quantity ? quantity : L"");
        auto known = m_quantities.find(m_quantityText);
        if (known == m_quantities.end()) {
            qlonglong read = 0;
            const bool ok = readInteger(WideText(quantity), read);
            known = m_quantities.emplace(m_quantityText, std::make_pair(ok, read)).first;
        }
        value = known->second.second;
        return known->second.first;
    }

    bool m_filled = false;
    std::string m_librarySignature;
    std::string m_libraryPath;
    std::vector<DeviceAssignment> m_library;
    std::vector<LibraryRow> m_rows;
    QHash<QString, size_t> m_byText;
    std::unordered_map<std::wstring, Description> m_descriptions;
    std::unordered_map<QString, Key> m_keys;
    bool m_ranked = true;
    std::unordered_map<std::wstring, QString> m_texts;
    std::unordered_map<std::wstring, std::pair<bool, qlonglong>> m_quantities;
    unsigned m_build = 0;
    std::vector<Merged, zenta::HugePageAllocator<Merged>> m_merged;
    std::vector<size_t> m_order;
    std::wstring m_text;
    std::wstring m_quantityText;
    // Per entity of the last walk, where its descriptions start in m_recorded; the same for
    // this walk being made.
    std::vector<uint32_t> m_starts;
    std::vector<const Description*> m_recorded;
    std::vector<uint32_t> m_nextStarts;
    std::vector<const Description*> m_nextRecorded;
    size_t m_entity = 0;
    size_t m_recordAt = 0;
    size_t m_recordEnd = 0;
    // Entities a batch holds: the merge follows the walk closely, and a few batches, reused,
    // hold any walk.
    static constexpr size_t kBatchEntities = 256;
    // The walk's batches, merged on a thread of their own; their texts are copies in
    // m_notedTexts (null for none). The copies are never moved: a text grown by doubling would be
    // copied over and over, and its new pages faulted in 4 kB at a time. The merge reads them as
    // the walk goes on.
    zenta::BatchHandOver<Batch> m_hand;
    zenta::BumpArena m_notedTexts;
};

} // namespace zenta::equipmentlist

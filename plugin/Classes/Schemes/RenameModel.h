#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Classes/Records/CableItem.h"
#include "Classes/Records/EditRefusal.h"
#include "Classes/Records/EquipmentItem.h"
#include "Classes/Schemes/EditSnapshot.h"

// The drawing as the steps of an equipment rename leave it, held in memory: what the rename
// reads and writes of every block (name, location, IP), marker text (contents) and cable-number
// text (its cable), with indexes by name and by rack. A step does in memory what renaming one
// item in the drawing does (UpdateEquipmentItem with Location and IP from the drawing, the
// marker texts, then UpdateLocationInItems and UpdateCableLocations for a rack, or
// UpdateCableItem for every cable with an end at a device), finding its objects through the
// indexes: its cost is that of the objects it changes. Write() then writes each changed object
// once, with what the last step left.
class RenameModel
{
public:
    explicit RenameModel(EditSnapshot snapshot);

    // The names the devices, racks and panels of the drawing keep when the records are renamed:
    // every name but those of the records' own blocks. Asked before any step.
    QSet<QString> KeptNames(const QList<EquipmentItem>& records) const;

    // Why renaming the item would change only part of it, before any step: an object it writes
    // cannot be opened for write (its blocks with their name, location and IP; a rack's contents
    // with their location; the marker texts that begin with its name; every text of its cables,
    // or for a rack every text of a cable with an end in it). None when every one can.
    std::optional<EditRefusal> Refusal(const EquipmentItem& item) const;

    // Renames the item from oldName to newName in memory.
    void Step(const EquipmentItem& item, const QString& oldName, const QString& newName);

    // The number of the first cable, in the order of the numbers' texts, whose new data the host
    // refuses on one of its texts; empty when it takes them all.
    QString FirstRefusedCable() const;
    // Writes every object the steps changed. The caller holds the document's write lock.
    void Write() const;

private:
    // Keys filed with element numbers; entries go stale as the elements change and are dropped
    // when a look-up finds them so. The first few look-ups walk the elements instead (a rename
    // of a few items reads less than filling an index costs); the next one fills it from the
    // elements as they stand then, and from then on every change is filed.
    template <class Key>
    class Index
    {
    public:
        void add(const Key& key, int element) { m_entries[key].push_back(element); }
        bool filled() const { return m_filled; }
        // The elements (of `count`) for which `holds` is true, each once, in ascending order;
        // fillAll files every element when the index is filled.
        template <class Holds, class FillAll>
        std::vector<int> lookUp(const Key& key, std::size_t count, Holds holds, FillAll fillAll);

    private:
        static constexpr int kScansBeforeFilling = 8;
        template <class Holds>
        std::vector<int> find(const Key& key, Holds holds);

        std::unordered_map<Key, std::vector<int>> m_entries;
        bool m_filled = false;
        int m_scans = 0;
    };

    struct BlockState
    {
        EditSnapshot::Block read;
        std::optional<QString> name, location, ip; // what the steps wrote
    };
    struct MarkerText
    {
        AcDbObjectId id;
        std::wstring contents;
        QString number;
        bool changed = false;
    };
    struct NumberText
    {
        AcDbObjectId id;
        CableItem row;
        bool written = false;
    };

    void fileBlockName(int block) const;
    void fileBlockLocation(int block) const;
    void fileMarker(int marker) const;
    void fileCableEnds(int text) const;
    void fileCable(int cable) const;
    std::vector<int> blocksNamed(const QString& name) const;
    std::vector<int> blocksInRack(const QString& rack) const;
    std::vector<int> markersOf(const std::wstring& name) const;
    std::vector<int> textsInRack(const QString& rack) const;
    std::vector<int> cablesAt(const QString& name) const;
    const CableItem& firstRow(int cable) const;
    void renameMarkers(const std::wstring& oldName, const std::wstring& newName);
    void moveRackContents(const QString& oldName, const QString& newName);
    void moveCableEnds(const QString& oldName, const QString& newName);

    std::vector<BlockState> m_blocks;
    std::vector<MarkerText> m_markers;
    std::vector<NumberText> m_texts;
    // The cable list: each number once, in the order of its first text, with its texts.
    std::vector<QString> m_numbers;
    std::vector<std::vector<int>> m_cableTexts;
    // Mutable: look-ups drop stale entries.
    mutable Index<QString> m_blocksByName;
    mutable Index<QString> m_blocksByRack;
    mutable Index<std::wstring> m_markersByName;
    mutable Index<QString> m_textsByRack;
    mutable Index<QString> m_cablesByEnd;
};

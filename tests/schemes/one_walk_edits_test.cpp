// The equipment table's renames and deletes, which read the drawing once for all items, beside
// the plain path that edits one item after another in the drawing (plain_list_edits.h): over
// generated drawings (devices, some of one name, free and in racks, copies in racks, panels,
// racks with side views, cables with two-line markers and unnamed ends, objects and attributes
// on a locked layer) and generated selections and names, the host's dump of the drawing after
// each must be the same, with the same items kept. (Some ten seconds under the sanitizers: the
// plain path walks the drawing several times for each item, on a few hundred drawings.)
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/Schemes/EquipmentDeletes.h"
#include "Classes/Schemes/EquipmentRenames.h"
#include "Classes/Schemes/RefusalPhrases.h"
#include "drawingprobe.h"
#include "plain_list_edits.h"
#include "schemes_drawing_support.h"
#include "zentatest.h"

namespace {

using Random = std::mt19937;

int below(Random& random, int n)
{
    return static_cast<int>(random() % static_cast<unsigned>(n));
}

bool oneIn(Random& random, int n)
{
    return below(random, n) == 0;
}

// Sizes of a generated drawing.
struct Size
{
    int devices;
    int cables;
};

// Builds in the working database the drawing `seed` makes: the same one each time.
void buildDrawing(unsigned seed, const Size& size)
{
    Random random(seed);
    std::vector<AcDbObjectId> lockable;
    std::vector<std::wstring> racks;
    const int rackCount = 1 + below(random, 3);
    for (int r = 0; r < rackCount; ++r) {
        // "CAM1" is a rack name too now and then: a namesake of a device.
        const std::wstring name = oneIn(random, 6) ? L"CAM1" : L"R" + std::to_wstring(r + 1);
        racks.push_back(name);
        lockable.push_back(smdraw::block(L"Rack_" + name, 300.0 + 30 * r, 0,
                                         {{L"RACKNAME", name}, {L"RACKVIEW", L"FRONT"}}));
        if (oneIn(random, 2))
            lockable.push_back(smdraw::block(L"RackSide_" + name, 300.0 + 30 * r, 40,
                                             {{L"RACKNAME", name}, {L"RACKVIEW", L"SIDE"}}));
    }
    static const wchar_t* const names[] = {L"CAM1", L"CAM2",  L"CAM3", L"CAM",   L"SW1",
                                           L"SW2",  L"DISP1", L"X 1",  L"CAM10", L"R1"};
    struct Placed
    {
        std::wstring name, location;
    };
    std::vector<Placed> placed;
    std::vector<AcDbObjectId> devices;
    for (int d = 0; d < size.devices; ++d) {
        // Big drawings: mostly names of their own, some shared.
        std::wstring name = names[below(random, 10)];
        if (size.devices > 40 && !oneIn(random, 10))
            name += std::to_wstring(d);
        const bool inRack = oneIn(random, 2);
        const std::wstring location =
            inRack ? racks[static_cast<std::size_t>(below(random, rackCount))] + L", Unit "
                         + std::to_wstring(1 + below(random, 40)) + L", Front"
                   : (oneIn(random, 2) ? L"Hall" : L"Stage");
        std::vector<smdraw::Tag> more;
        if (inRack && oneIn(random, 2))
            more.push_back({L"RACK", L""});
        devices.push_back(smdraw::device(name, L"Altrivox AX-CAM20", location, 10.0 * d, 0, more));
        lockable.push_back(devices.back());
        placed.push_back({name, location});
    }
    for (int p = below(random, 3); p > 0; --p)
        lockable.push_back(
            smdraw::block(L"Patch_" + std::to_wstring(p), 400.0 + 20 * p, 0,
                          {{L"PATCHNAME", L"PP" + std::to_wstring(p)},
                           {L"LOCATION", racks[static_cast<std::size_t>(below(random, rackCount))]
                                             + L", Unit " + std::to_wstring(p) + L", Front"}}));
    std::vector<AcDbObjectId> cableObjects;
    for (int c = 0; c < size.cables && !placed.empty(); ++c) {
        const auto end = [&](const wchar_t* port) {
            if (oneIn(random, 8))
                return smdraw::End{L"", L"BNC", port, L"Store", L""};
            const Placed& at = placed[static_cast<std::size_t>(below(random, size.devices))];
            return smdraw::End{at.name, L"BNC", port, at.location, L"AX-CAM20"};
        };
        const smdraw::End out = end(L"OUT1");
        const smdraw::End in = end(L"IN1");
        const smdraw::Cable cable = smdraw::cable(std::to_wstring(c + 1), out, in, -10.0 * c);
        if (oneIn(random, 4)) {
            // A two-line marker text.
            AcDbMText* text = nullptr;
            ASSERT_EQ(acdbOpenObject(text, cable.outMarker, AcDb::kForWrite), Acad::eOk);
            text->setContents((in.sysname + L"\\PIN1").c_str());
            text->close();
        }
        for (const AcDbObjectId& id :
             {cable.outMarker, cable.outText, cable.inMarker, cable.inText})
            cableObjects.push_back(id);
    }
    // Now and then a block, an attribute of a device, a marker or a number text on a locked
    // layer.
    std::set<std::pair<AcDbObjectId, const wchar_t*>> locked;
    const auto lock = [&locked](const AcDbObjectId& id, const wchar_t* tag) {
        if (locked.insert({id, tag}).second)
            smdraw::lockOnItsOwnLayer(id, tag);
    };
    const auto any = [&random](const std::vector<AcDbObjectId>& ids) {
        return ids[static_cast<std::size_t>(below(random, static_cast<int>(ids.size())))];
    };
    for (int locks = below(random, 3); locks > 0; --locks) {
        const int kind = below(random, 3);
        if (kind == 0 && !cableObjects.empty()) {
            lock(any(cableObjects), nullptr);
        } else if (kind == 1 && !devices.empty()) {
            static const wchar_t* const tags[] = {L"SYSNAME", L"LOCATION", L"IP"};
            lock(any(devices), tags[below(random, 3)]);
        } else {
            lock(any(lockable), nullptr);
        }
    }
}

// A selection of the equipment table's rows (one per name and kind of the blocks it lists, and
// now and then an option row, which has no name), in an order of its own; every row with `all`.
QList<EquipmentItem> selection(Random& random, int most, bool all = false)
{
    QList<EquipmentItem> rows;
    QSet<QPair<QString, QString>> listed;
    EquipmentListMethods::VisitBlockIdentities(
        [&](const AcDbObjectId&, EquipmentListMethods::BlockIdentity&& block) {
            if (!EquipmentListMethods::IsListedBlock(block)
                || listed.contains({block.sysname, block.type}))
                return;
            listed.insert({block.sysname, block.type});
            EquipmentItem row;
            row.Type = block.type;
            row.Sysname = block.sysname;
            row.Location = block.location;
            row.IP = block.ip;
            rows.append(row);
        });
    if (oneIn(random, 4)) {
        EquipmentItem option;
        option.Type = "Hard Option";
        rows.append(option);
    }
    std::shuffle(rows.begin(), rows.end(), random);
    if (all)
        return rows;
    const int count =
        rows.isEmpty() ? 0 : 1 + below(random, std::min(most, static_cast<int>(rows.size())));
    return rows.mid(0, count);
}

class OneWalkEdits : public ZentaTest
{
protected:
    // The drawing of the seed in two new documents; the first one current.
    void twoDrawings(unsigned seed, const Size& size)
    {
        m_plain = zhost::newDocument();
        buildDrawing(seed, size);
        m_fast = zhost::newDocument();
        buildDrawing(seed, size);
        ASSERT_EQ(zhost::dumpDocument(m_fast), zhost::dumpDocument(m_plain));
    }
    // Runs `fast` on the first document and `plain` on the other; the dumps after them must be
    // the same. Both documents are closed.
    template <class Fast, class Plain>
    void compare(const std::string& what, Fast fast, Plain plain)
    {
        zhost::setCurrentDocument(m_fast);
        fast();
        zhost::setCurrentDocument(m_plain);
        plain();
        const std::string fastDump = zhost::dumpDocument(m_fast);
        const std::string plainDump = zhost::dumpDocument(m_plain);
        EXPECT_TRUE(fastDump == plainDump) << what << "\n" << firstDifference(fastDump, plainDump);
        zhost::closeDocument(m_fast);
        zhost::closeDocument(m_plain);
        zhost::setCurrentDocument(document());
    }
    // The first line where the dumps part, with the line before it.
    static std::string firstDifference(const std::string& fast, const std::string& plain)
    {
        std::size_t at = 0;
        while (at < fast.size() && at < plain.size() && fast[at] == plain[at])
            ++at;
        const std::size_t line = fast.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from =
            line == std::string::npos ? 0 : fast.rfind('\n', line == 0 ? 0 : line - 1);
        const std::size_t start = from == std::string::npos ? 0 : from + 1;
        return "one walk: " + fast.substr(start, 400) + "\nplain:    " + plain.substr(start, 400);
    }

    AcApDocument* m_fast = nullptr;
    AcApDocument* m_plain = nullptr;
};

QString describe(const QList<EquipmentItem>& items)
{
    QStringList names;
    for (const EquipmentItem& item : items)
        names.append(item.Type + ":" + item.Sysname);
    return names.join(", ");
}

QStringList refusedItems(const QList<EditRefusal>& refusals)
{
    QStringList items;
    for (const EditRefusal& refusal : refusals)
        items.append(refusal.item);
    return items;
}

// The plain path's items kept, named as a refusal names them.
QStringList asNamed(const QStringList& names)
{
    QStringList named;
    for (const QString& name : names)
        named.append(RefusalPhrases::Item(name));
    return named;
}

// Small drawings in number, and a few of hundreds of devices and cables.
Size sizeOf(unsigned seed)
{
    if (seed % 50 == 49)
        return {300, 150};
    return {static_cast<int>(seed % 9), static_cast<int>(seed * 7 % 11)};
}

} // namespace

TEST_F(OneWalkEdits, RenamesLeaveWhatThePlainPathLeaves)
{
    static const char* const bases[] = {"CAM", "SW", "R", "X", "DISP"};
    static const char* const numbers[] = {"", "1", "2", "3", "07"};
    static const char* const given[] = {"CAM1", "CAM2", "CAM3", "SW1", "R1", "NEW", "X 1", ""};
    for (unsigned seed = 0; seed < 120; ++seed) {
        const Size size = sizeOf(seed);
        twoDrawings(seed, size);
        Random random(seed * 7919 + 1);
        const QList<EquipmentItem> items = selection(random, size.devices > 40 ? 20 : 6);
        const int mode = below(random, 3);
        QString base = bases[below(random, 5)];
        if (oneIn(random, 30))
            base = QString(17000, QLatin1Char('N')); // data the drawing cannot take
        const QString number = mode == 0 ? QString() : QString(numbers[below(random, 5)]);
        QList<QString> names;
        for (qsizetype k = 0; k < items.size(); ++k)
            names.append(given[below(random, 8)]);
        const std::string what = "seed " + std::to_string(seed) + ", mode " + std::to_string(mode)
                                 + ", " + describe(items).toStdString() + " to "
                                 + base.left(10).toStdString() + number.toStdString();
        EquipmentRenames::Outcome fast;
        plainedits::Outcome plain;
        compare(
            what,
            [&] {
                fast = mode == 2 ? EquipmentRenames::RenameTo(items, names)
                                 : EquipmentRenames::RenameNumbered(items, base, number);
            },
            [&] {
                plain = mode == 2 ? plainedits::Rename(items, QString(), QString(), &names)
                                  : plainedits::Rename(items, base, number);
            });
        EXPECT_EQ(refusedItems(fast.refusals), plain.refused) << what;
        EXPECT_EQ(fast.refusedCable, plain.refusedCable) << what;
    }
}

// Renames of every row of drawings of dozens of devices: past the first few look-ups the renames
// find blocks, rack contents, markers (two-line ones too) and cable ends through their indexes,
// which must find what the walk finds.
TEST_F(OneWalkEdits, RenamesOfManyItemsLeaveWhatThePlainPathLeaves)
{
    for (unsigned seed = 0; seed < 4; ++seed) {
        const Size size{45 + static_cast<int>(seed), 30};
        twoDrawings(seed + 1000, size);
        Random random(seed * 31 + 5);
        const QList<EquipmentItem> items = selection(random, 0, true);
        const bool numbered = seed % 2 == 0;
        const std::string what = "seed " + std::to_string(seed) + ", "
                                 + std::to_string(items.size()) + " items"
                                 + (numbered ? ", numbered" : ", to X");
        EquipmentRenames::Outcome fast;
        plainedits::Outcome plain;
        compare(
            what,
            [&] {
                fast = numbered ? EquipmentRenames::RenameNumbered(items, "CAM", "1")
                                : EquipmentRenames::RenameNumbered(items, "X", "");
            },
            [&] {
                plain = numbered ? plainedits::Rename(items, "CAM", "1")
                                 : plainedits::Rename(items, "X", "");
            });
        EXPECT_GT(items.size(), 40) << what;
        EXPECT_EQ(refusedItems(fast.refusals), plain.refused) << what;
        EXPECT_EQ(fast.refusedCable, plain.refusedCable) << what;
    }
}

TEST_F(OneWalkEdits, DeletesLeaveWhatThePlainPathLeaves)
{
    for (unsigned seed = 0; seed < 100; ++seed) {
        const Size size = sizeOf(seed);
        twoDrawings(seed, size);
        Random random(seed * 104729 + 3);
        const QList<EquipmentItem> items = selection(random, size.devices > 40 ? 20 : 6);
        const std::string what =
            "seed " + std::to_string(seed) + ", " + describe(items).toStdString();
        QList<EditRefusal> fast;
        QStringList plain;
        compare(
            what, [&] { fast = EquipmentDeletes::Delete(items); },
            [&] { plain = plainedits::Delete(items); });
        EXPECT_EQ(refusedItems(fast), asNamed(plain)) << what;
    }
}

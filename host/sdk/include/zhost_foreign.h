// Stand-in only: entities of kinds the stand-in does not model, carried as a drawing file gave
// them (plug-in code never includes this header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dbents.h"
#include "zhost_db.h"

namespace zhost {

// One group of a record, value as the file's text (UTF-8, strings in caret notation). A group
// that names another object by its handle keeps that object's id instead, so the link follows
// the object when a file is written with fresh handles; a target the drawing does not hold is
// null (written as handle 0).
struct ForeignGroup
{
    int code = 0;
    std::string value;
    bool isHandle = false;
    AcDbObjectId target;
};

// A group as one of ForeignGroups yields it (a ForeignGroup is one too): the value is a view
// into what holds the group.
struct ForeignGroupView
{
    ForeignGroupView(int c, std::string_view v, bool handle, AcDbObjectId t)
        : code(c)
        , value(v)
        , isHandle(handle)
        , target(t)
    {
    }
    ForeignGroupView(const ForeignGroup& g)
        : code(g.code)
        , value(g.value)
        , isHandle(g.isHandle)
        , target(g.target)
    {
    }
    int code;
    std::string_view value;
    bool isHandle;
    AcDbObjectId target;
};

// The groups of a record packed one after another in one block with the record's type (each
// group its code, whether it is a link, the length of its value and the value), the link
// targets apart: a record of a few short groups takes a few dozen bytes, where a string and a
// flag for each took a kilobyte.
class ForeignGroups
{
public:
    ForeignGroups() = default;
    ForeignGroups(std::string_view type, const std::vector<ForeignGroup>& groups);
    ForeignGroups(const ForeignGroups& other);
    ForeignGroups& operator=(const ForeignGroups& other);
    ForeignGroups(ForeignGroups&&) noexcept = default;
    ForeignGroups& operator=(ForeignGroups&&) noexcept = default;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ForeignGroupView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ForeignGroupView;

        const_iterator(const char* at, const char* target) : m_at(at), m_target(target) {}
        ForeignGroupView operator*() const;
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        const char* m_at;
        const char* m_target; // of the next link group
    };
    const_iterator begin() const;
    const_iterator end() const;
    size_t size() const { return m_block ? head().groups : 0; }
    bool empty() const { return size() == 0; }
    std::string_view type() const;

    // Points each link group at the object `find` names for its value.
    void resolve(const std::function<AcDbObjectId(const std::string&)>& find);

private:
    struct Head
    {
        uint32_t bytes = 0;   // of the groups
        uint32_t groups = 0;  // their count
        uint32_t targets = 0; // link groups
        uint32_t type = 0;    // bytes of the record's type, its closing zero included
        uint32_t start = 0;   // bytes of the head itself
    };
    Head head() const;
    size_t blockSize() const;

    // The head, the type, each link group's target (its id's number), then the groups.
    std::unique_ptr<char[]> m_block;
};

// A record that belongs to a foreign entity and follows it in a file (the VERTEX records of an
// old-style polyline), or a record of a table the stand-in does not model; its groups after its
// handle and owner. A table record also keeps its handle in the file, which links of other
// records may name.
struct ForeignPart
{
    std::string type;
    std::vector<ForeignGroup> groups;
    std::string handle;
};

// A record that follows a foreign entity (ForeignPart), packed: its type in its groups' block.
struct ForeignRecord
{
    ForeignGroups groups;
    std::string handle;
    std::string_view type() const { return groups.type(); }
};

// An entity of a kind the stand-in does not model (an arc, an ellipse, a spline, a hatch, a
// dimension, an old-style polyline, ...), read from a drawing file and written back as it came:
// its DXF type, its groups after the common entity properties (layer, colour, linetype,
// lineweight and visibility are AcDbEntity's, as for every entity), the records that follow it,
// and world segments outlining it for display, extents and selection (as lines for curves and
// hatch boundaries, a box where only the extents are known), and the block it shows (a
// dimension's, or a reference's the model cannot place) with the matrices that place it (none:
// where it stands; a mirrored reference or each cell of a block array: their own), its outline
// the definition's own, shared, never copied per placement. Commands see a plain entity: it can
// be erased and its layer, colour and extended data changed; explode and transformBy are not
// applicable, so its geometry stays as read.
class ForeignEntity : public AcDbEntity
{
    ZHOST_RX_DECLARE_MEMBERS(ForeignEntity)
public:
    ForeignEntity(std::string dxfType, std::vector<ForeignGroup> groups,
                  std::vector<ForeignRecord> parts, Segments outline,
                  AcDbObjectId shownBlock = AcDbObjectId::kNull,
                  std::vector<AcGeMatrix3d> placements = {});
    ~ForeignEntity() override;
    AcRxObject* clone() const override;

    std::string_view dxfType() const { return m_groups.type(); }
    const ForeignGroups& groups() const { return m_groups; }
    const std::vector<ForeignRecord>& parts() const;
    const Segments& outlineSegments() const { return m_outline; }
    AcDbObjectId shownBlock() const;
    // Where the shown block stands, each from its definition's coordinates to the world; empty
    // for once, untransformed.
    const std::vector<AcGeMatrix3d>& placements() const;

    // Points each handle group at the object `find` names for its value (null when none): a
    // reader does it once every object of the file exists. eNotOpenForWrite.
    Acad::ErrorStatus resolveHandles(const std::function<AcDbObjectId(const std::string&)>& find);

protected:
    Acad::ErrorStatus zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const override;
    void zOutline(const AcGeMatrix3d& m, Segments& segments) const override;
    std::wstring zDescribe() const override;

private:
    ForeignEntity(const ForeignEntity& other);

    // What few entities have: records that follow, a block shown.
    struct More
    {
        std::vector<ForeignRecord> parts;
        AcDbObjectId shownBlock;
        std::vector<AcGeMatrix3d> placements;
    };

    ForeignGroups m_groups; // with the type
    Segments m_outline;
    std::unique_ptr<More> m_more;
};

// True for a group code whose value is a handle of another object (pointers and owners).
bool isHandleCode(int code);

// The object a handle in extended data (group 1005) names: its text is the object's asOldId()
// in hexadecimal, as a file reader leaves it; null when it names no object.
AcDbObject* xdataLinkTarget(const ACHAR* handle);

// A link in extended data to a record kept as read (an object or table record the database does
// not model): the record's handle in the file read, marked so that it is never taken for an
// object's asOldId().
std::wstring keptRecordLink(const std::string& fileHandle);
// The file handle such a link names, empty for any other text.
std::string keptRecordLinkHandle(const ACHAR* link);

// Records of db's tables that the stand-in does not model, kept as read from a file so that the
// file written from the drawing has them again: viewports ("VPORT"), linetypes with their
// patterns ("LTYPE"), views ("VIEW"), coordinate systems ("UCS") and dimension styles
// ("DIMSTYLE"), in file order.
std::vector<ForeignPart>& foreignTableRecords(AcDbDatabase* db);

// A group of an object read from a file that the database does not hold (an entity's thickness,
// a text's flags, a block record's layout link), with the subclass it came in: "" before the
// first subclass marker (links to reactors and dictionaries), "*" in a record without markers.
struct KeptGroup
{
    std::string subclass;
    ForeignGroup group;
};

// What a drawing read from a file keeps of it beyond what the database models, so that a file
// written from the drawing has it again, under the file's own handles.
struct KeptDrawing
{
    bool fromFile = false;
    std::string version; // $ACADVER as read
    // Header variables in file order, each with its groups.
    std::vector<std::pair<std::string, std::vector<ForeignGroup>>> header;
    std::vector<ForeignPart> classes; // of the CLASSES section
    std::vector<ForeignPart> objects; // of the OBJECTS section, with their handles
    // Sections of bare groups (ACDSDATA, THUMBNAILIMAGE) by name.
    std::vector<std::pair<std::string, std::vector<ForeignGroup>>> sections;
    // The file's handle of each object read from it.
    std::unordered_map<AcDbObjectId, unsigned long long> handles;
    // Groups the database does not hold, by object (only objects that have some); those of
    // a block's BLOCK record (its flags, layer and space, an external reference's path) and
    // ENDBLK by its block record, those of the SEQEND closing an entity's attributes or
    // vertices (its colour, linetype, a layer of its own) by the entity.
    std::unordered_map<AcDbObjectId, std::vector<KeptGroup>> groups;
    std::unordered_map<AcDbObjectId, std::vector<KeptGroup>> blockGroups;
    std::unordered_map<AcDbObjectId, std::vector<KeptGroup>> blockEndGroups;
    std::unordered_map<AcDbObjectId, std::vector<KeptGroup>> seqEndGroups;
    // The file's handles of the records written around what the database models, so that a
    // save of an unchanged drawing gives them again: a table's head (with its links to its
    // dictionaries, handle in ForeignPart::handle) by table name, a block's BLOCK and ENDBLK by
    // its record, the SEQEND closing an entity's attributes or vertices by the entity, and the
    // host's own application record (ACAD).
    std::unordered_map<std::string, ForeignPart> tableHeads;
    std::unordered_map<AcDbObjectId, std::pair<unsigned long long, unsigned long long>> blockEnds;
    std::unordered_map<AcDbObjectId, unsigned long long> seqEnds;
    unsigned long long acadApp = 0;
    // The size of the drawing's text when it was last read or written: the room the next save
    // reserves at once.
    size_t textSize = 0;
};

KeptDrawing& keptDrawing(AcDbDatabase* db);

} // namespace zhost

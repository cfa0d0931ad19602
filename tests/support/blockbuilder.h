// Small drawings for the block probe, extended data and connector picking tests: block
// definitions built entity by entity, references with attributes, and a device laid out as
// the device block builder draws one.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "arxhost.h"

namespace btest {

using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

// The working database of the current document.
AcDbDatabase* db();

// Adds the layers that are missing.
void ensureLayers(const std::vector<std::wstring>& names);

// A block definition assembled in order; define() appends every entity and closes all.
class BlockBuilder
{
public:
    BlockBuilder() = default;
    BlockBuilder(const BlockBuilder&) = delete;
    BlockBuilder& operator=(const BlockBuilder&) = delete;
    ~BlockBuilder();

    BlockBuilder& line(double x1, double y1, double x2, double y2, const std::wstring& layer = L"");
    // A rectangle of four lines in the device builder's order (bottom, right, top, left).
    BlockBuilder& border(double left, double bottom, double right, double top);
    // Left-justified at the point, unless mode says otherwise (then the point is the alignment
    // point).
    BlockBuilder& attdef(const std::wstring& tag, const std::wstring& text, double x, double y,
                         const std::wstring& layer = L"", AcDb::TextHorzMode mode = AcDb::kTextLeft,
                         bool constant = true, double height = 1.6);
    BlockBuilder& mtext(double x, double y, const std::wstring& contents);

    // Entities appended so far.
    int size() const { return static_cast<int>(m_entities.size()); }

    AcDbObjectId define(const std::wstring& name);

private:
    std::vector<AcDbEntity*> m_entities;
};

// A reference of the block at the position with one attribute per (tag, value), in order.
AcDbObjectId insert(AcDbObjectId block, double x, double y, const Attributes& attributes);

// A device block as the device builder lays it out, half width 16, top edge at y = 2:
// inputs HDMI (note "In 01") at y = -6 and SDI ("In 02") at y = -10 on the left, output LAN
// ("Out") at y = -6 on the right. The output note sits at y - outNoteDrop (0.6 as built).
struct DeviceLayout
{
    double outNoteDrop = 0.6;
    bool withLocation = true;
};
AcDbObjectId deviceBlock(const std::wstring& name, const DeviceLayout& layout = DeviceLayout());
AcDbObjectId insertDevice(AcDbObjectId block, double x, double y, const std::wstring& sysname,
                          const std::wstring& location, const std::wstring& model,
                          bool withLocation = true);

// Outer ends of the device's stubs, relative to the insertion point.
constexpr double kInputX = -22.0, kOutputX = 22.0;
constexpr double kFirstSlotY = -6.0, kSecondSlotY = -10.0;

// A patch or termination panel: border 0..20 x -10..0, two stubs of 2 units on the left at
// y = -3 and y = -7, multiline texts "1" at (1, -2), "A" at (1, -4) and "2" at (1, -6).
AcDbObjectId panelBlock(const std::wstring& name);

// Count and centres of the circles in model space.
std::vector<AcGePoint3d> circleCentres();
// Ids of the circles in model space.
std::vector<AcDbObjectId> circleIds();

// Open a reference for read and close it on scope exit.
class OpenReference
{
public:
    explicit OpenReference(AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead);
    ~OpenReference();
    OpenReference(const OpenReference&) = delete;
    OpenReference& operator=(const OpenReference&) = delete;
    AcDbBlockReference* get() const { return m_reference; }
    Acad::ErrorStatus status() const { return m_status; }

private:
    AcDbBlockReference* m_reference = nullptr;
    Acad::ErrorStatus m_status = Acad::eOk;
};

// The texts of an object's extended data for one application: the 1001 name first, then every
// value as text (non-text values as "?<code>").
std::vector<std::wstring> xdataOf(AcDbObjectId id, const std::wstring& app);

} // namespace btest

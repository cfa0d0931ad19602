/*
 * Builds the drawing objects the equipment tests need and reads them back. insertBlock underlies
 * both device and rackView: it places a reference to a block that zentatest defines from line
 * segments, then gives the reference one attribute per tag. markerText and setAssignments attach
 * data through XDataClass. The read-back helpers return "<erased>" or "<absent>" instead of
 * failing. rowText, rowTexts and fullTexts flatten list rows into '|'-joined strings for
 * comparison.
 */
#include "equipment_support.h"

#include <gtest/gtest.h>

#include "Classes/AutoCAD/XDataClass.h"

namespace eqdraw {

AcDbObjectId insertBlock(const std::wstring& blockName, double x, double y, const Tags& tags,
                         const std::vector<Segment>& lines)
{
    // The reference stays open from here until the end of the function, so every attribute is
    // appended and closed before the reference is closed.
    auto* reference =
        new AcDbBlockReference(AcGePoint3d(x, y, 0), zentatest::defineBlock(blockName, lines));
    const AcDbObjectId id = zentatest::appendToModelSpace(reference);
    // Attributes stack downward two units apart. With three tags at y = 10, they sit at 10, 8 and
    // 6.
    double row = 0;
    for (const Tag& t : tags) {
        auto* attribute =
            new AcDbAttribute(AcGePoint3d(x, y - row, 0), t.value.c_str(), t.tag.c_str());
        row += 2;
        // EXPECT rather than ASSERT, so a failed append is reported and the remaining tags are
        // still added.
        EXPECT_EQ(reference->appendAttribute(attribute), Acad::eOk);
        attribute->close();
    }
    reference->close();
    return id;
}

AcDbObjectId device(const std::wstring& sysname, const std::wstring& model, const Tags& more,
                    double x, double y)
{
    Tags tags{{L"SYSNAME", sysname}, {L"MODEL", model}};
    tags.insert(tags.end(), more.begin(), more.end());
    // The frame is a closed 30 by 20 rectangle hanging below the insertion point. The block name
    // is derived from the sysname alone, so two devices with the same sysname share a definition.
    return insertBlock(L"Device_" + sysname, x, y, tags,
                       {{0, 0, 30, 0}, {30, 0, 30, -20}, {30, -20, 0, -20}, {0, -20, 0, 0}});
}

AcDbObjectId rackView(const std::wstring& name, const std::wstring& view, const std::wstring& size,
                      const std::wstring& depth, double width, const Tags& more, int verticalLines,
                      double x, double y)
{
    std::vector<Segment> lines{{0, 0, width, 0}, {0, -100, width, -100}};
    for (int i = 0; i < verticalLines; ++i) {
        // The first two verticals are the frame sides; later ones sit just right of centre. For
        // width 19 and four lines, they fall at x = 0, 19, 11.5 and 12.5.
        const double at = i == 0 ? 0.0 : (i == 1 ? width : width / 2 + i);
        lines.push_back({at, 0, at, -100});
    }
    Tags tags{{L"RACKNAME", name}, {L"RACKVIEW", view}, {L"SIZE", size}, {L"DEPTH", depth}};
    tags.insert(tags.end(), more.begin(), more.end());
    // The count and the width in thousandths go into the block name so that frames of different
    // shapes get separate definitions. For example, R1, Front, 2 lines and width 19.5 give
    // "Rack_R1_Front_2_19500".
    const std::wstring block = L"Rack_" + name + L"_" + view + L"_" + std::to_wstring(verticalLines)
                               + L"_" + std::to_wstring(static_cast<long long>(width * 1000));
    return insertBlock(block, x, y, tags, lines);
}

AcDbObjectId line(double x, double y, const std::wstring& layer)
{
    return zentatest::addLine(x, y, layer);
}

AcDbObjectId markerText(const std::wstring& text, bool marker, double x, double y)
{
    auto* mtext = new AcDbMText;
    mtext->setLocation(AcGePoint3d(x, y, 0));
    mtext->setContents(text.c_str());
    const AcDbObjectId id = zentatest::appendToModelSpace(mtext);
    mtext->close();
    // The marker is attached by id after the text is closed, so it goes on an object already in
    // model space.
    if (marker) {
        EXPECT_EQ(XDataClass().AttachXDataToObjectAdvancedCabling(id, AcString(L"C-001")),
                  Acad::eOk);
    }
    return id;
}

void setAssignments(const AcDbObjectId& id, const std::vector<Assignment>& assignments)
{
    EXPECT_EQ(XDataClass().SetAssignments(assignments, id), Acad::eOk);
}

Assignment assignment(const QString& family, const QString& description, const QString& quantity)
{
    Assignment a;
    a.Family = family;
    a.Description = description;
    a.Quantity = quantity;
    return a;
}

void moveToLayer(const AcDbObjectId& id, const std::wstring& layer)
{
    zentatest::ensureLayer(layer);
    AcDbEntity* entity = nullptr;
    // On failure, ASSERT returns from this void function before the null entity is used.
    ASSERT_EQ(acdbOpenObject(entity, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(entity->setLayer(layer.c_str()), Acad::eOk);
    entity->close();
}

std::wstring attribute(const AcDbObjectId& id, const std::wstring& tag)
{
    AcDbBlockReference* reference = nullptr;
    // Any open failure yields "<erased>", not only erasure.
    if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk)
        return L"<erased>";
    const zentatest::AttributeTexts attributes = zentatest::attributesOf(reference);
    reference->close();
    // The attribute tags come back as UTF-8, so the wanted tag is converted before comparing. The
    // first matching tag wins.
    const std::string wanted = zentatest::utf8(tag);
    for (const auto& [found, value] : attributes)
        if (found == wanted)
            return zentatest::wide(value);
    return L"<absent>";
}

std::wstring contents(const AcDbObjectId& id)
{
    AcDbMText* text = nullptr;
    if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk)
        return L"<erased>";
    std::wstring value = text->contentsConst();
    text->close();
    return value;
}

bool isErased(const AcDbObjectId& id)
{
    return id.isErased();
}

std::string rowText(const EquipmentItem& r)
{
    // Fourteen fields joined by '|'. The last is "in rack" or empty, so a row outside a rack ends
    // in a trailing '|'.
    const QStringList fields{r.Number,   r.Type,
                             r.Sysname,  r.Manufacturer,
                             r.Model,    r.Description,
                             r.Quantity, r.Power,
                             r.Location, r.IP,
                             r.Width,    r.Height,
                             r.Depth,    r.inRack ? QStringLiteral("in rack") : QString()};
    return fields.join(QLatin1Char('|')).toStdString();
}

EquipmentItem itemOf(const QString& type, const QString& sysname, const QString& location,
                     const QString& ip)
{
    EquipmentItem item;
    item.Type = type;
    item.Sysname = sysname;
    item.Location = location;
    item.IP = ip;
    return item;
}

std::vector<std::string> rowTexts(const QList<EquipmentItem>& rows)
{
    std::vector<std::string> texts;
    for (const EquipmentItem& row : rows)
        texts.push_back(rowText(row));
    return texts;
}

std::vector<std::string> fullTexts(const QList<EquipmentItem>& rows)
{
    std::vector<std::string> texts;
    for (const EquipmentItem& row : rows) {
        std::string text = rowText(row);
        // Hard options are appended before soft ones, each as manufacturer/model/option name, in
        // the order the row holds them.
        for (const HardOption& o : row.hardOptions)
            text += "|hard:" + o.Manufacturer + "/" + o.Model + "/" + o.OptName;
        for (const SoftOption& o : row.softOptions)
            text += "|soft:" + o.Manufacturer + "/" + o.Model + "/" + o.OptName;
        texts.push_back(text);
    }
    return texts;
}

} // namespace eqdraw

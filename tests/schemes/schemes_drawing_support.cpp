/*
 * Builds entities in the working drawing's model space for the schemes tests and reads back what
 * edits leave on them. block and device place block references whose attributes stack downward;
 * cable writes four MText entities per cable and attaches the cable number and report xdata
 * through XDataClass. buildPlant combines these into a fixed set of named objects and refills the
 * static map that plantCables returns, so buildPlant must run before that map is read. Each reader
 * checks isErased first and returns a placeholder string instead of opening an erased object.
 */
#include "schemes_drawing_support.h"

#include <gtest/gtest.h>

#include <memory>

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "drawingprobe.h"

namespace smdraw {

namespace {

// One segment list serves as the geometry of every block definition this file asks for, so all
// blocks share the same frame whatever their name.
const std::vector<zentatest::Segment> kFrame = {{0, 0, 0, 10}, {20, 0, 20, 10}};

// With cam1 from buildPlant this gives "CAM1|BNC|OUT1||Stage|AX-CAM20". With the loose end, whose
// system name is empty, the text starts with "|".
AcString endText(const End& e)
{
    // system name|connector|port||location|model
    return AcString(
        (e.sysname + L"|" + e.connector + L"|" + e.port + L"||" + e.location + L"|" + e.model)
            .c_str());
}

// The MText is closed right after it is appended, so the returned id can be opened again by the
// cable helpers and by the readers below.
AcDbObjectId mtext(const std::wstring& text, double x, double y)
{
    auto* m = new AcDbMText();
    m->setLocation(AcGePoint3d(x, y, 0));
    m->setContents(text.c_str());
    const AcDbObjectId id = zentatest::appendToModelSpace(m);
    m->close();
    return id;
}

} // namespace

// Attributes go at x and two units lower per tag, so the third tag sits at y - 4. Each attribute
// is closed after it is appended, and the reference is closed last.
AcDbObjectId block(const std::wstring& name, double x, double y, const std::vector<Tag>& tags)
{
    auto* reference =
        new AcDbBlockReference(AcGePoint3d(x, y, 0), zentatest::defineBlock(name, kFrame));
    const AcDbObjectId id = zentatest::appendToModelSpace(reference);
    double row = 0;
    for (const Tag& t : tags) {
        auto* a = new AcDbAttribute(AcGePoint3d(x, y - row, 0), t.value.c_str(), t.tag.c_str());
        row += 2;
        // A failed append is reported without stopping the loop, so the remaining tags are still
        // added.
        EXPECT_EQ(reference->appendAttribute(a), Acad::eOk);
        a->close();
    }
    reference->close();
    return id;
}

// SYSNAME, MODEL, LOCATION and an empty IP always come first, then any extra tags. The block name
// is "Device_" plus the model up to its first space, so a model "Ab Cd" gives "Device_Ab". A model
// without a space is used whole, because substr with npos takes the rest.
AcDbObjectId device(const std::wstring& sysname, const std::wstring& model,
                    const std::wstring& location, double x, double y, const std::vector<Tag>& more)
{
    std::vector<Tag> tags{
        {L"SYSNAME", sysname}, {L"MODEL", model}, {L"LOCATION", location}, {L"IP", L""}};
    tags.insert(tags.end(), more.begin(), more.end());
    return block(L"Device_" + model.substr(0, model.find(L' ')), x, y, tags);
}

// The out end's marker and number text go at x 100 and 110, and the in end's at 200 and 210, all
// at height y. Both markers carry only the number. Both number texts carry the number and both end
// strings, out before in.
Cable cable(const std::wstring& number, const End& out, const End& in, double y)
{
    Cable c;
    XDataClass x;
    c.outMarker = mtext(in.sysname + L" " + in.port, 100, y);
    const AcString numberText(number.c_str());
    EXPECT_EQ(x.AttachXDataToObjectAdvancedCabling(c.outMarker, numberText), Acad::eOk);
    c.outText = mtext(number, 110, y);
    EXPECT_EQ(x.AttachXDataToObject(c.outText, AcString(number.c_str()), endText(out), endText(in),
                                    AcString(L"QORMMarkCablesReport")),
              Acad::eOk);
    c.inMarker = mtext(out.sysname + L" " + out.port, 200, y);
    EXPECT_EQ(x.AttachXDataToObjectAdvancedCabling(c.inMarker, numberText), Acad::eOk);
    c.inText = mtext(number, 210, y);
    EXPECT_EQ(x.AttachXDataToObject(c.inText, AcString(number.c_str()), endText(out), endText(in),
                                    AcString(L"QORMMarkCablesReport")),
              Acad::eOk);
    return c;
}

void setAssignments(const AcDbObjectId& id, const std::vector<Assignment>& assignments)
{
    // A write failure is reported without stopping the test. The list is passed as given, so
    // duplicates reach SetAssignments unchanged.
    EXPECT_EQ(XDataClass().SetAssignments(assignments, id), Acad::eOk);
}

AcDbObjectId line(double x, double y)
{
    return zentatest::addLine(x, y);
}

std::map<std::string, Cable>& plantCables()
{
    // A function-local static, so the map outlives each buildPlant call and every test sees the
    // same instance until the next rebuild.
    static std::map<std::string, Cable> cables;
    return cables;
}

// Devices stack at x 0 every 20 units, panels and racks lie along y 0 from x 40 to 80, and the two
// lines sit below at y -20 and -40. Tests look objects up by these keys.
std::map<std::string, AcDbObjectId> buildPlant()
{
    std::map<std::string, AcDbObjectId> o;
    o["CAM1"] = device(L"CAM1", L"Altrivox AX-CAM20", L"Stage", 0, 0);
    o["CAM2"] = device(L"CAM2", L"Altrivox AX-CAM20", L"Stage", 0, 20);
    o["SW1"] = device(L"SW1", L"Nordlink NX-8", L"R1, Unit 5, Front", 0, 40, {{L"RACK", L"R1"}});
    o["DISP1"] = device(L"DISP1", L"Vistar V55", L"Hall", 0, 60);
    o["PP1"] = block(L"Patch_1", 40, 0,
                     {{L"PATCHNAME", L"PP1"},
                      {L"LOCATION", L"R1, Unit 2, Front"},
                      {L"TYPE", L"RJ45"},
                      {L"PATCHWIDTH", L"19"},
                      {L"PATCHHEIGHT", L"1"},
                      {L"PATCHDEPTH", L"100"}});
    o["TP1"] = block(L"Term_1", 50, 0,
                     {{L"TERMNAME", L"TP1"},
                      {L"LOCATION", L"Room 2"},
                      {L"TYPE", L"BNC"},
                      {L"TERMWIDTH", L"19"},
                      {L"TERMHEIGHT", L"1"},
                      {L"TERMDEPTH", L"80"}});
    o["R1"] = block(L"Rack_R1", 60, 0, {{L"RACKNAME", L"R1"}, {L"RACKVIEW", L"FRONT"}});
    o["R1side"] = block(L"RackSide_R1", 80, 0, {{L"RACKNAME", L"R1"}, {L"RACKVIEW", L"SIDE"}});
    o["line"] = line(0, -20);
    // The first and third entries are identical, which gives the tests a duplicate assignment on
    // one object.
    setAssignments(o["line"], {Assignment{"", "Cables", "HDMI 2 m", "3"},
                               Assignment{"", "Mounts", "Wall mount", "1"},
                               Assignment{"", "Cables", "HDMI 2 m", "3"}});
    o["line2"] = line(0, -40);
    setAssignments(o["line2"], {Assignment{"", "Power", "Strip", "2"}});

    auto& cables = plantCables();
    // Cleared first, so no ids from an earlier drawing stay beside the new cables.
    cables.clear();
    const End cam1{L"CAM1", L"BNC", L"OUT1", L"Stage", L"AX-CAM20"};
    const End cam2{L"CAM2", L"BNC", L"OUT1", L"Stage", L"AX-CAM20"};
    const End sw1in1{L"SW1", L"BNC", L"IN1", L"R1, Unit 5, Front", L"NX-8"};
    const End sw1in2{L"SW1", L"BNC", L"IN2", L"R1, Unit 5, Front", L"NX-8"};
    const End sw1out{L"SW1", L"HDMI", L"OUT1", L"R1, Unit 5, Front", L"NX-8"};
    const End disp{L"DISP1", L"HDMI", L"IN1", L"Hall", L"V55"};
    const End loose{L"", L"BNC", L"IN9", L"Store", L""};
    cables["1"] = cable(L"1", cam1, sw1in1, 0);
    cables["2"] = cable(L"2", cam2, sw1in2, 10);
    cables["3"] = cable(L"3", sw1out, disp, 20);
    // Cable 4 reuses cam1, so CAM1 OUT1 is the out end of both cable 1 and cable 4.
    cables["4"] = cable(L"4", cam1, loose, 30);
    return o;
}

// Without a tag, the entity itself moves. With a tag, every attribute is checked and the last one
// whose tag matches exactly becomes the target. If target is still id, no attribute matched, and
// the assertion stops the function.
void lockOnItsOwnLayer(const AcDbObjectId& id, const wchar_t* tag)
{
    zentatest::ensureLayer(L"Locked");
    AcDbObjectId target = id;
    if (tag) {
        AcDbBlockReference* reference = nullptr;
        ASSERT_EQ(acdbOpenObject(reference, id, AcDb::kForRead), Acad::eOk);
        std::unique_ptr<AcDbObjectIterator> it(reference->attributeIterator());
        for (it->start(); !it->done(); it->step()) {
            AcDbAttribute* attribute = nullptr;
            ASSERT_EQ(acdbOpenObject(attribute, it->objectId(), AcDb::kForRead), Acad::eOk);
            if (std::wstring(attribute->tagConst()) == tag)
                target = it->objectId();
            attribute->close();
        }
        reference->close();
        ASSERT_NE(target, id) << "no attribute " << zentatest::utf8(tag);
    }
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, target, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(entity->setLayer(L"Locked"), Acad::eOk);
    entity->close();
    // The layer is locked only after the entity is on it, so setLayer never writes to a locked
    // layer.
    zentatest::setLayerLocked(L"Locked", true);
}

std::wstring attribute(const AcDbObjectId& id, const std::wstring& tag)
{
    if (isErased(id))
        return L"<erased>";
    // Scans every block reference in the working database. An id that is not among them gives
    // "<absent>", the same as a missing tag.
    const auto blocks = zentatest::blockReferences(zentatest::workingDatabase());
    for (const zentatest::BlockReference& b : blocks)
        if (b.id == id) {
            const std::string v = b.attribute(zentatest::utf8(tag));
            return v == "not_found" ? L"<absent>" : zentatest::wide(v);
        }
    return L"<absent>";
}

bool isErased(const AcDbObjectId& id)
{
    AcDbObject* object = nullptr;
    // Opening with the erased flag set lets erased objects open. An id that still fails to open
    // counts as erased.
    if (acdbOpenObject(object, id, AcDb::kForRead, true) != Acad::eOk)
        return true;
    const bool erased = object->isErased();
    object->close();
    return erased;
}

std::wstring contents(const AcDbObjectId& id)
{
    if (isErased(id))
        return L"<erased>";
    AcDbMText* m = nullptr;
    if (acdbOpenObject(m, id, AcDb::kForRead) != Acad::eOk)
        return L"<none>";
    std::wstring result = m->contents().kwszPtr();
    m->close();
    return result;
}

std::string report(const AcDbObjectId& id)
{
    if (isErased(id))
        return "<erased>";
    const std::vector<std::string> items = zentatest::xdataItems(id, L"QORMMarkCablesReport");
    std::string row;
    // Item 0 is skipped. Each later item keeps the text after its first ':'. An item without ':'
    // is kept whole, because npos + 1 wraps to 0.
    for (size_t i = 1; i < items.size(); ++i) {
        const std::string& item = items[i];
        const std::string value = item.substr(item.find(':') + 1);
        row += (i > 1 ? "|" : "") + value;
    }
    return row;
}

std::string markerNumber(const AcDbObjectId& id)
{
    if (isErased(id))
        return "<erased>";
    const std::vector<std::string> items = zentatest::xdataItems(id, L"QORMAdvancedCabling");
    // Only the second item is read, using the same ':' rule as report. Fewer than two items gives
    // "".
    if (items.size() < 2)
        return "";
    return items[1].substr(items[1].find(':') + 1);
}

std::vector<std::string> assignmentsOf(const AcDbObjectId& id)
{
    std::vector<std::string> out;
    for (const Assignment& a : EquipmentAssignmentsMethods::GetAssignmentsFromId(id))
        out.push_back((a.Family + "/" + a.Description + "/" + a.Quantity).toStdString());
    return out;
}

} // namespace smdraw

// Drawings saved as DXF and opened again, and read by an independent DXF reader (ezdxf).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <functional>
#include <memory>

#include "zentatest.h"
#include "zhost_dxf.h"

namespace {

// Each name mixes characters outside Latin-1, and most also have characters outside the Basic
// Multilingual Plane (the \U escapes). Writing them to DXF needs multibyte UTF-8, and on platforms
// with a 16-bit wchar_t it also needs surrogate pairs handled.
const wchar_t* const kAudio = L"\u0410\u0443\u0434\u0438\u043e"; // "Аудио"
const wchar_t* const kMueller = L"M\u00fcller \U0001F600";       // "Müller 😀"
const wchar_t* const kDevice = L"Ger\u00e4t \U0001F39B";         // "Gerät 🎛"
const wchar_t* const kAmplifier =
    L"\u0423\u0441\u0438\u043b\u0438\u0442\u0435\u043b\u044c 1"; // "Усилитель 1"
// Value of the SERIAL attribute on the device reference; ezdxf must report it back unchanged at
// the attribute checks.
const wchar_t* const kSerial = L"SN-\U0001F600-42";
const wchar_t* const kAudioApp = L"\u0410\u0443\u0434\u0438\u043e_App";

// Fixture that builds drawings through the database API in the fixture's database() and saves into
// tempDir(); every helper closes what it opens, which the round trip checks with openObjectCount.
class DxfDrawing : public ZentaTest
{
protected:
    AcDbDatabase* db() const { return database(); }

    // Opens the layer table for write, names a new record and runs setup on it before add, so the
    // properties are in place when the record joins the table. Failures are EXPECT, not ASSERT, so
    // the caller goes on and may get a null id back.
    AcDbObjectId addLayer(const wchar_t* name,
                          const std::function<void(AcDbLayerTableRecord*)>& setup)
    {
        AcDbLayerTable* table = nullptr;
        EXPECT_EQ(db()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
        auto* rec = new AcDbLayerTableRecord;
        EXPECT_EQ(rec->setName(name), Acad::eOk);
        setup(rec);
        AcDbObjectId id;
        EXPECT_EQ(table->add(id, rec), Acad::eOk);
        // The record is closed after add and the table after that, so no object stays open once
        // the helper returns.
        rec->close();
        table->close();
        return id;
    }

    // Same pattern for a block definition; origin is the block's base point, and entities go in
    // later through append.
    AcDbObjectId addBlock(const wchar_t* name, const AcGePoint3d& origin)
    {
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
        auto* rec = new AcDbBlockTableRecord;
        EXPECT_EQ(rec->setName(name), Acad::eOk);
        EXPECT_EQ(rec->setOrigin(origin), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(table->add(id, rec), Acad::eOk);
        rec->close();
        table->close();
        return id;
    }

    // Looks up an existing block record by name, for read only; used for the model and paper space
    // ids.
    AcDbObjectId space(const wchar_t* name)
    {
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(db()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(table->getAt(name, id), Acad::eOk);
        table->close();
        return id;
    }

    // Appends to a block (with extended data when given, which is then freed).
    AcDbObjectId append(AcDbObjectId blockId, AcDbEntity* ent, resbuf* xdata = nullptr)
    {
        AcDbBlockTableRecord* block = nullptr;
        // The block is opened for write by id; the entity gets its extended data while it is still
        // open after being appended.
        EXPECT_EQ(acdbOpenObject(block, blockId, AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(block->appendAcDbEntity(id, ent), Acad::eOk);
        if (xdata) {
            EXPECT_EQ(ent->setXData(xdata), Acad::eOk);
            // The list is released here, so callers pass a freshly built list and must not use it
            // afterwards.
            acutRelRb(xdata);
        }
        ent->close();
        block->close();
        // The returned id lets callers reopen the entity later, as for the reference's attributes
        // and for erasing.
        return id;
    }

    // A drawing with every kind the host keeps.
    void buildDrawing()
    {
        // ASSERT inside a void helper returns only from buildDrawing, not from the test. Both
        // applications are registered before any extended data names them.
        ASSERT_EQ(acdbRegApp(L"ZENTA"), RTNORM);
        ASSERT_EQ(acdbRegApp(kAudioApp), RTNORM);

        // RGB colour, a named linetype and a lineweight; setClayer below makes this layer the
        // current one recorded in the header.
        AcDbObjectId audio = addLayer(kAudio, [](AcDbLayerTableRecord* l) {
            AcCmColor c;
            c.setRGB(12, 34, 56);
            l->setColor(c);
            l->setLinetypeName(L"DASHED");
            l->setLineWeight(AcDb::kLnWt035);
        });
        // Index colour 3 and switched off; ezdxf reports an off layer with a negative colour
        // number, hence the abs() in the ezdxf test.
        addLayer(kMueller, [](AcDbLayerTableRecord* l) {
            AcCmColor c;
            c.setColorIndex(3);
            l->setColor(c);
            l->setIsOff(true);
        });
        // The caret in the name exercises caret encoding of table names; ezdxf must give it back
        // decoded.
        addLayer(L"Frozen^Locked", [](AcDbLayerTableRecord* l) {
            l->setIsFrozen(true);
            l->setIsLocked(true);
            AcCmColor c;
            c.setRGB(255, 255, 255);
            l->setColor(c);
        });
        // Plottability is not in the dump, so extrasOf reads it, with true as the value it must
        // not have.
        addLayer(L"NoPlot", [](AcDbLayerTableRecord* l) { l->setIsPlottable(false); });
        ASSERT_EQ(db()->setClayer(audio), Acad::eOk);

        AcDbObjectId romans;
        {
            // Romans style with x scale 0.8, height 0 and a font file; extrasOf checks the scale
            // and font after loading.
            AcDbTextStyleTable* styles = nullptr;
            ASSERT_EQ(db()->getTextStyleTable(styles, AcDb::kForWrite), Acad::eOk);
            auto* style = new AcDbTextStyleTableRecord;
            style->setName(L"Romans");
            style->setXScale(0.8);
            style->setTextSize(0.0);
            style->setFileName(L"romans.shx");
            EXPECT_EQ(styles->add(romans, style), Acad::eOk);
            style->close();
            styles->close();
        }

        // A nested block with extended data on the definition itself.
        AcDbObjectId inner = addBlock(L"Inner", AcGePoint3d(0, 0, 0));
        // The nested block holds one circle of radius 1.5 and carries extended data on the block
        // record itself, not on an entity.
        append(inner, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.5));
        {
            AcDbBlockTableRecord* rec = nullptr;
            ASSERT_EQ(acdbOpenObject(rec, inner, AcDb::kForWrite), Acad::eOk);
            // 1001 opens the application's group, 1000 is a string and 1070 a 16-bit integer;
            // RTNONE ends the variadic list.
            resbuf* xd = acutBuildList(1001, L"ZENTA", 1000, L"inner block", 1070, 12, RTNONE);
            EXPECT_EQ(rec->setXData(xd), Acad::eOk);
            acutRelRb(xd);
            rec->close();
        }

        // A base point of (1,2,0) keeps the origin from being the default zero point.
        AcDbObjectId device = addBlock(kDevice, AcGePoint3d(1, 2, 0));
        append(device, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(40, 0, 0)));
        auto* box = new AcDbPolyline;
        // Each vertex is (index, point, bulge, start width, end width). Bulge is tan(angle/4):
        // 0.41421356237 = tan(22.5°) gives a 90° arc, and -1 a clockwise half circle. Vertex 0
        // widens from 0.5 to 1.0.
        box->addVertexAt(0, AcGePoint2d(0, 0), 0.0, 0.5, 1.0);
        box->addVertexAt(1, AcGePoint2d(40, 0), 0.41421356237, 0.0, 0.0);
        box->addVertexAt(2, AcGePoint2d(40, 20));
        box->addVertexAt(3, AcGePoint2d(0, 20), -1.0);
        box->setClosed(true);
        box->setColorIndex(0); // by block
        append(device, box);
        // A caret in text content must be written in caret notation and read back as a plain
        // caret.
        append(device, new AcDbText(AcGePoint3d(2, 2, 0), L"Label ^ caret", romans, 2.0, 0.0));
        auto* typeDef =
            new AcDbAttributeDefinition(AcGePoint3d(2, 5, 0), L"Audio", L"TYPE", L"Type");
        // Constant, so ezdxf must report flag 2 for TYPE.
        typeDef->setConstant(true);
        append(device, typeDef);
        // Centred with an alignment point and a field length of 24; the length is not in the dump
        // and is checked through extrasOf.
        auto* nameDef =
            new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"DEV-1", L"NAME", L"Name?");
        nameDef->setHorizontalMode(AcDb::kTextCenter);
        nameDef->setAlignmentPoint(AcGePoint3d(20, 10, 0));
        nameDef->setHeight(3.0);
        nameDef->setFieldLength(24);
        append(device, nameDef);
        auto* serialDef =
            new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"", L"SERIAL", L"Serial number");
        serialDef->setInvisible(true);
        serialDef->setVerifiable(true);
        serialDef->setPreset(true);
        serialDef->setLockPositionInBlock(true);
        serialDef->setHorizontalMode(AcDb::kTextRight);
        serialDef->setVerticalMode(AcDb::kTextTop);
        serialDef->setAlignmentPoint(AcGePoint3d(38, 18, 0));
        serialDef->setRotation(M_PI / 2);
        append(device, serialDef);
        auto* note = new AcDbMText;
        note->setLocation(AcGePoint3d(0, -5, 0));
        // The backslash-P in the contents is the MTEXT paragraph break, kept as two literal
        // characters.
        note->setContents(L"Block\\Pnote");
        append(device, note);
        // A reference to Inner inside the device block makes the nesting two levels deep.
        append(device, new AcDbBlockReference(AcGePoint3d(30, 10, 0), inner));

        AcDbObjectId model = space(ACDB_MODEL_SPACE);
        // The points feed groups 1010 and 1011. p2 mixes a tiny and a large magnitude with a
        // negative z to test how numbers are formatted and read back.
        ads_point p1 = {1.5, -2.25, 0.0};
        ads_point p2 = {1e-9, 123456.789, -7.0};
        auto* line = new AcDbLine(AcGePoint3d(-10, -10, 0), AcGePoint3d(250.125, 80.5, 1.0));
        AcCmColor orange;
        orange.setRGB(255, 128, 0);
        line->setColor(orange);
        // One list holds two applications. The first, ZENTA, has a string with a caret, a newline
        // and an emoji, a {…} group, reals 1040–1042, 1070 = 7, and 1071 = 70000, which does not
        // fit in 16 bits. It also has points, a 1003 layer name and an empty string. A second 1001
        // then starts the other application's group.
        append(model, line,
               acutBuildList(1001, L"ZENTA", 1000,
                             L"cable \u0410\u0443\u0434\u0438\u043e \U0001F600 ^ line\nnext", 1002,
                             L"{", 1040, 2.5, 1041, 0.125, 1042, 3.0, 1070, 7, 1071, 70000, 1010,
                             p1, 1011, p2, 1003, kAudio, 1002, L"}", 1000, L"", 1001, kAudioApp,
                             1000, kMueller, 1070, -3, RTNONE));

        auto* track = new AcDbPolyline;
        // An open polyline on the off layer with elevation 3.5; vertex 1 has bulge -0.5 and a
        // constant width of 2.
        track->addVertexAt(0, AcGePoint2d(0, 0), 1.0);
        track->addVertexAt(1, AcGePoint2d(10, 0), -0.5, 2.0, 2.0);
        track->addVertexAt(2, AcGePoint2d(20, 5));
        track->setElevation(3.5);
        track->setLayer(kMueller);
        append(model, track);

        auto* circle = new AcDbCircle(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 2.5);
        // Explicit colour, lineweight, linetype and invisibility on one entity; invisibility is
        // one of the properties the ezdxf rewrite comparison skips.
        circle->setColorIndex(1);
        circle->setLineWeight(AcDb::kLnWt050);
        circle->setLinetype(L"HIDDEN");
        circle->setVisibility(AcDb::kInvisible);
        append(model, circle);
        // A normal of (0,1,1) instead of the Z axis makes the circle go out with an extrusion
        // direction.
        append(model, new AcDbCircle(AcGePoint3d(3, -4, 7), AcGeVector3d(0, 1, 1), 4.0));

        // For right/top justification the alignment point, not the insertion point, places the
        // text; height 1.8, rotation 0.5 rad, width factor 0.9 and the explicit layer "0".
        auto* label = new AcDbText(AcGePoint3d(0, 0, 0), kAmplifier, romans, 1.8, 0.5);
        label->setHorizontalMode(AcDb::kTextRight);
        label->setVerticalMode(AcDb::kTextTop);
        label->setAlignmentPoint(AcGePoint3d(60, 30, 0));
        label->setWidthFactor(0.9);
        label->setLayer(L"0");
        append(model, label);
        // Empty contents, a null style id and a rotation of 3π/2 test the empty and default cases.
        append(model,
               new AcDbText(AcGePoint3d(5, 40, 0), L"", AcDbObjectId::kNull, 2.5, 3 * M_PI / 2));

        std::wstring longText = L"{\\W0.9;Line one}\\P";
        // Each of the 40 pieces is 5 Cyrillic letters, a caret, an emoji and a space: 9 UTF-16
        // units, or 360 in all. Together with the 18-unit prefix and the 5-unit suffix that makes
        // 383, beyond one 250-character DXF text group.
        for (int i = 0; i < 40; ++i)
            longText += L"\u0410\u0443\u0434\u0438\u043e^\U0001F600 ";
        longText += L"\\Pend";
        auto* mtext = new AcDbMText;
        mtext->setLocation(AcGePoint3d(100, 100, 0));
        mtext->setContents(longText.c_str());
        mtext->setTextHeight(3.5);
        mtext->setWidth(80.0);
        // Middle-centre attachment, a width of 80, a rotation of 4.0 rad and the Romans style.
        mtext->setAttachment(AcDbMText::kMiddleCenter);
        mtext->setRotation(4.0);
        mtext->setTextStyle(romans);
        append(model, mtext);

        // The reference with its attributes, one of them invisible.
        auto* ref = new AcDbBlockReference(AcGePoint3d(100, 50, 0), device);
        // A uniform scale of 2 and a rotation of π/6, so the attribute positions below are
        // transformed and not copied.
        ref->setScaleFactors(AcGeScale3d(2.0));
        ref->setRotation(M_PI / 6);
        AcDbObjectId refId =
            append(model, ref, acutBuildList(1001, L"ZENTA", 1000, L"device", 1071, 42, RTNONE));
        {
            AcDbBlockReference* r = nullptr;
            // append closed the reference, so it is reopened by id to take attributes.
            ASSERT_EQ(acdbOpenObject(r, refId, AcDb::kForWrite), Acad::eOk);
            // Stack templates repeat the block's definitions; setAttributeFromBlock takes their
            // properties through blockTransform, so each attribute sits where the scaled and
            // rotated definition lands.
            AcDbAttributeDefinition nameTemplate(AcGePoint3d(0, 0, 0), L"DEV-1", L"NAME", L"Name?");
            nameTemplate.setHorizontalMode(AcDb::kTextCenter);
            nameTemplate.setAlignmentPoint(AcGePoint3d(20, 10, 0));
            nameTemplate.setHeight(3.0);
            auto* nameAtt = new AcDbAttribute;
            nameAtt->setAttributeFromBlock(&nameTemplate, r->blockTransform());
            nameAtt->setTextString(kAmplifier);
            EXPECT_EQ(r->appendAttribute(nameAtt), Acad::eOk);
            // Only the NAME attribute gets extended data, a single 1040 real under the second
            // application; ezdxf must report exactly [[1040, -0.5]].
            resbuf* xd = acutBuildList(1001, kAudioApp, 1040, -0.5, RTNONE);
            EXPECT_EQ(nameAtt->setXData(xd), Acad::eOk);
            acutRelRb(xd);
            nameAtt->close();

            // Mirrors serialDef except for the field length.
            AcDbAttributeDefinition serialTemplate(AcGePoint3d(0, 0, 0), L"", L"SERIAL",
                                                   L"Serial number");
            serialTemplate.setInvisible(true);
            serialTemplate.setVerifiable(true);
            serialTemplate.setPreset(true);
            serialTemplate.setLockPositionInBlock(true);
            serialTemplate.setHorizontalMode(AcDb::kTextRight);
            serialTemplate.setVerticalMode(AcDb::kTextTop);
            serialTemplate.setAlignmentPoint(AcGePoint3d(38, 18, 0));
            serialTemplate.setRotation(M_PI / 2);
            auto* serialAtt = new AcDbAttribute;
            serialAtt->setAttributeFromBlock(&serialTemplate, r->blockTransform());
            serialAtt->setTextString(kSerial);
            // The SERIAL attribute lies on a layer other than its reference's.
            serialAtt->setLayer(kMueller);
            EXPECT_EQ(r->appendAttribute(serialAtt), Acad::eOk);
            serialAtt->close();
            r->close();
        }
        // The second model-space reference, expected as inserts[1] after the device reference.
        append(model, new AcDbBlockReference(AcGePoint3d(-50, 0, 0), inner));

        // Erased entities are not written.
        AcDbObjectId gone = append(model, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
        {
            AcDbEntity* e = nullptr;
            ASSERT_EQ(acdbOpenObject(e, gone, AcDb::kForWrite), Acad::eOk);
            e->erase();
            e->close();
        }

        // The only paper-space entity; the round trip expects exactly 1 there.
        append(space(ACDB_PAPER_SPACE),
               new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(297, 210, 0)));
    }

    // Joins the fixture's temporary directory and name, converted from QString to a std::string.
    std::string savedPath(const char* name) const { return (tempDir() + "/" + name).toStdString(); }
};

// Things the dump does not show, read from a database without opening anything.
struct Extras
{
    // The defaults are the opposite of what the checks want (-1 length, plottable true, false
    // flags), so a lookup that finds nothing fails the checks.
    int paperSpaceEntities = 0;
    bool regAppsPresent = false;
    double romansXScale = 0;
    std::wstring romansFont;
    bool noPlotIsPlottable = true;
    int nameFieldLength = -1;
    bool serialVerifiable = false, serialPreset = false;
};

// Reads each value through the tables and iterators, opening every object for read only and
// closing it again; if several entities match, the last one read wins.
Extras extrasOf(AcDbDatabase* db)
{
    Extras x;
    AcDbBlockTable* blocks = nullptr;
    EXPECT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* paper = nullptr;
    EXPECT_EQ(blocks->getAt(ACDB_PAPER_SPACE, paper, AcDb::kForRead), Acad::eOk);
    // Paper space's count comes from zEntityCount on its block record.
    x.paperSpaceEntities = paper->zEntityCount();
    paper->close();
    AcDbBlockTableRecord* device = nullptr;
    EXPECT_EQ(blocks->getAt(kDevice, device, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* it = nullptr;
    device->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbEntity* e = nullptr;
        it->getEntity(e, AcDb::kForRead);
        // Only the NAME definition in the device block sets the field length.
        if (auto* def = AcDbAttributeDefinition::cast(e))
            if (def->tag() == L"NAME")
                x.nameFieldLength = def->fieldLength();
        e->close();
    }
    delete it;
    device->close();
    AcDbBlockTableRecord* model = nullptr;
    EXPECT_EQ(blocks->getAt(ACDB_MODEL_SPACE, model, AcDb::kForRead), Acad::eOk);
    model->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbEntity* e = nullptr;
        it->getEntity(e, AcDb::kForRead);
        // Only block references are searched, through each reference's attribute iterator, which
        // this code deletes after use.
        if (auto* ref = AcDbBlockReference::cast(e)) {
            AcDbObjectIterator* atts = ref->attributeIterator();
            for (; !atts->done(); atts->step()) {
                auto* att = AcDbAttribute::cast(atts->entity());
                if (att && att->tag() == L"SERIAL") {
                    x.serialVerifiable = att->isVerifiable();
                    x.serialPreset = att->isPreset();
                }
            }
            delete atts;
        }
        e->close();
    }
    delete it;
    model->close();
    blocks->close();

    AcDbRegAppTable* apps = nullptr;
    EXPECT_EQ(db->getRegAppTable(apps, AcDb::kForRead), Acad::eOk);
    // True only when both registered applications came through.
    x.regAppsPresent = apps->has(L"ZENTA") && apps->has(kAudioApp);
    apps->close();
    AcDbTextStyleTable* styles = nullptr;
    EXPECT_EQ(db->getTextStyleTable(styles, AcDb::kForRead), Acad::eOk);
    AcDbTextStyleTableRecord* romans = nullptr;
    // If the style is missing, the scale stays 0 and the font empty, which the checks reject.
    if (styles->getAt(L"Romans", romans, AcDb::kForRead) == Acad::eOk) {
        x.romansXScale = romans->xScale();
        const ACHAR* font = nullptr;
        romans->fileName(font);
        x.romansFont = font;
        romans->close();
    }
    styles->close();
    AcDbLayerTable* layers = nullptr;
    EXPECT_EQ(db->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbLayerTableRecord* noPlot = nullptr;
    // If the NoPlot layer is missing, the value stays true and the check fails.
    if (layers->getAt(L"NoPlot", noPlot, AcDb::kForRead) == Acad::eOk) {
        x.noPlotIsPlottable = noPlot->isPlottable();
        noPlot->close();
    }
    layers->close();
    return x;
}

TEST_F(DxfDrawing, SavedAndOpenedAgainDumpsIdentically)
{
    // Builds, dumps, saves and loads, compares the dumps, then compares what the dump leaves out,
    // and finally runs a second save and load.
    buildDrawing();
    const std::string original = zhost::dumpDatabase(db());
    // Checks for a known name in the first dump, so an empty or cut-off dump cannot make the later
    // equality checks pass.
    ASSERT_NE(original.find("Ger\xC3\xA4t"), std::string::npos) << original;

    const std::string path = savedPath("drawing.dxf");
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(db(), path, &error)) << error;

    // Counted before loading, so loading must leave the number of live non-resident objects
    // unchanged.
    const int nonResident = zhost::liveNonResidentCount();
    std::unique_ptr<AcDbDatabase> loaded(zhost::loadDxf(path, &error));
    ASSERT_NE(loaded, nullptr) << error;
    // Loading into a separate database must not change the working database.
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), db())
        << "opening a file changes nothing current";
    EXPECT_EQ(zhost::openObjectCount(), 0) << zhost::openObjectsDescription();
    EXPECT_EQ(zhost::liveNonResidentCount(), nonResident);

    // The main check: the loaded drawing dumps byte for byte like the built one.
    EXPECT_EQ(zhost::dumpDatabase(loaded.get()), original);

    Extras before = extrasOf(db());
    Extras after = extrasOf(loaded.get());
    EXPECT_EQ(after.paperSpaceEntities, 1);
    // Both sides are compared so a miscount in either one fails.
    EXPECT_EQ(after.paperSpaceEntities, before.paperSpaceEntities);
    EXPECT_TRUE(after.regAppsPresent);
    EXPECT_DOUBLE_EQ(after.romansXScale, 0.8);
    EXPECT_EQ(after.romansFont, L"romans.shx");
    EXPECT_FALSE(after.noPlotIsPlottable);
    EXPECT_EQ(after.nameFieldLength, 24);
    // The flags are checked on the built drawing first, so a later failure points at writing or
    // reading, not at building.
    EXPECT_TRUE(before.serialVerifiable && before.serialPreset);
    EXPECT_TRUE(after.serialVerifiable);
    EXPECT_TRUE(after.serialPreset);

    // A second generation changes nothing either.
    const std::string again = savedPath("again.dxf");
    // Saving the loaded copy and loading it again catches anything the reader adds or changes that
    // only shows on a second pass.
    ASSERT_TRUE(zhost::saveDxf(loaded.get(), again, &error)) << error;
    std::unique_ptr<AcDbDatabase> reloaded(zhost::loadDxf(again, &error));
    ASSERT_NE(reloaded, nullptr) << error;
    EXPECT_EQ(zhost::dumpDatabase(reloaded.get()), original);
}

TEST_F(DxfDrawing, EmptyDrawingRoundTrips)
{
    const std::string original = zhost::dumpDatabase(db());
    std::string error;
    // An empty drawing goes through the in-memory text and loadDxfText, with no file written.
    std::unique_ptr<AcDbDatabase> loaded(zhost::loadDxfText(zhost::dxfText(db()), &error));
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(zhost::dumpDatabase(loaded.get()), original);
}

TEST_F(DxfDrawing, FileHasTheDxfStructure)
{
    buildDrawing();
    const std::string text = zhost::dxfText(db());
    // Group code lines then value lines, CR LF ended; the sections in their order.
    ASSERT_EQ(text.compare(0, 22, "  0\r\nSECTION\r\n  2\r\nHEA"), 0) << text.substr(0, 40);
    // A section that is missing gives npos, the largest size_t, so the ordering checks fail
    // whichever section is absent.
    size_t header = text.find("HEADER"), tables = text.find("\r\nTABLES\r\n"),
           blocks = text.find("\r\nBLOCKS\r\n"), entities = text.find("\r\nENTITIES\r\n"),
           objects = text.find("\r\nOBJECTS\r\n");
    EXPECT_LT(header, tables);
    EXPECT_LT(tables, blocks);
    EXPECT_LT(blocks, entities);
    EXPECT_LT(entities, objects);
    // The version string ezdxf must also report.
    EXPECT_NE(text.find("$ACADVER\r\n  1\r\nAC1021\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nCLASSES\r\n"), std::string::npos);
    for (const char* table :
         {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"})
        EXPECT_NE(text.find(std::string("TABLE\r\n  2\r\n") + table + "\r\n"), std::string::npos)
            << table;
    // Checks for the *ACTIVE viewport, an APPID record followed by its handle group 5, and the
    // ACAD application, which buildDrawing never registers itself.
    EXPECT_NE(text.find("\r\n*ACTIVE\r\n"), std::string::npos);
    EXPECT_NE(text.find("APPID\r\n  5\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nACAD\r\n"), std::string::npos);
    // UTF-8 as it is, control characters and carets in caret notation.
    EXPECT_NE(text.find("\xD0\x90\xD1\x83\xD0\xB4\xD0\xB8\xD0\xBE"), std::string::npos);
    // The caret in " ^ line" is written as "^ " followed by the original space, and the newline
    // (10 + 64 = 'J') is written as "^J".
    EXPECT_NE(text.find("\xF0\x9F\x98\x80 ^  line^Jnext"), std::string::npos);
    // A raw newline inside a value would break the code/value line pairs.
    EXPECT_EQ(text.find("line\nnext"), std::string::npos);
    EXPECT_NE(text.find("\r\nEOF\r\n"), std::string::npos);
    // The erased line is not there: one LINE in the block, two in model and paper space.
    size_t lines = 0;
    // The search goes on from at+1 and finds three lines: one in the device block, one in model
    // space and one in paper space.
    for (size_t at = text.find("  0\r\nLINE\r\n"); at != std::string::npos;
         at = text.find("  0\r\nLINE\r\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);
}

// ---- ezdxf ---------------------------------------------------------------------------------

// The Python interpreter that has ezdxf, or empty.
QString pythonWithEzdxf()
{
    // Tries /usr/bin/python3 first, then python3 from PATH if that is another path; the first one
    // that can import ezdxf within 60 s is used.
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty() && !candidates.contains(onPath))
        candidates << onPath;
    for (const QString& python : candidates) {
        if (!QFile::exists(python))
            continue;
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import ezdxf")});
        // waitForFinished is false on a timeout or a failed start, so that candidate is skipped.
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return QString();
}

const char* const kEzdxfScript = R"PY(
import json, sys
import ezdxf
from ezdxf.tools.text import caret_decode

def plain(v):
    if isinstance(v, str):
        return caret_decode(v)
    if isinstance(v, (int, float)):
        return v
    return [float(c) for c in v]

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
out = {
    "version": doc.dxfversion,
    "errors": [str(e.message) for e in auditor.errors],
    "fixes": [str(e.message) for e in auditor.fixes],
    "blocks": {},
    "layers": {},
    "inserts": [],
    "xdata": [],
    "mtext": [],
}
for layer in doc.layers:
    out["layers"][caret_decode(layer.dxf.name)] = {
        "color": layer.dxf.color, "rgb": list(layer.rgb) if layer.rgb else None,
        "off": layer.is_off(), "frozen": layer.is_frozen(), "locked": layer.is_locked(),
        "linetype": layer.dxf.linetype}
for block in doc.blocks:
    out["blocks"][caret_decode(block.name)] = [
        [e.dxftype(), caret_decode(e.dxf.tag), caret_decode(e.dxf.text), e.dxf.flags]
        if e.dxftype() == "ATTDEF" else [e.dxftype()] for e in block]
msp = doc.modelspace()
for e in msp:
    if e.dxftype() == "INSERT":
        out["inserts"].append({
            "name": caret_decode(e.dxf.name),
            "attribs": {caret_decode(a.dxf.tag): [caret_decode(a.dxf.text), a.dxf.flags] for a in e.attribs},
            "attrib_xdata": [[[c, plain(v)] for c, v in a.get_xdata(app)]
                             for a in e.attribs for app in ("ZENTA", "\u0410\u0443\u0434\u0438\u043e_App")
                             if a.has_xdata(app)]})
    if e.dxftype() == "MTEXT":
        out["mtext"].append(caret_decode(e.text))
    for app in ("ZENTA", "\u0410\u0443\u0434\u0438\u043e_App"):
        if e.has_xdata(app):
            out["xdata"].append({"type": e.dxftype(), "app": app,
                                 "tags": [[c, plain(v)] for c, v in e.get_xdata(app)]})
print(json.dumps(out))
doc.saveas(sys.argv[2])
)PY";

TEST_F(DxfDrawing, EzdxfReadsTheFileWithoutAuditErrors)
{
    const QString python = pythonWithEzdxf();
    // GTEST_SKIP ends the test here, so a machine without ezdxf does not fail.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf is not installed";
    buildDrawing();
    const std::string path = savedPath("for-ezdxf.dxf");
    const std::string resaved = savedPath("by-ezdxf.dxf");
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(db(), path, &error)) << error;

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No bytecode is written next to the sources, and stdout is UTF-8 whatever the locale, so
    // non-ASCII JSON can be parsed.
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    process.setProcessEnvironment(env);
    // The script is passed with -c; the two paths after it become sys.argv[1] and sys.argv[2].
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(kEzdxfScript),
                           QString::fromStdString(path), QString::fromStdString(resaved)});
    ASSERT_TRUE(process.waitForFinished(120000)) << "ezdxf did not finish";
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    // A nonzero exit shows Python's stderr, such as a traceback.
    ASSERT_EQ(process.exitCode(), 0) << err.toStdString();

    QJsonParseError parseError;
    const QJsonObject result = QJsonDocument::fromJson(out, &parseError).object();
    // On a parse error both streams are shown, since stdout may hold a traceback or partial
    // output.
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << out.toStdString() << err.toStdString();

    EXPECT_EQ(result.value("version").toString(), QStringLiteral("AC1021"));
    const QJsonArray errors = result.value("errors").toArray();
    // Each audit error, and each entry the auditor says it repaired, is reported as its own
    // failure with its message.
    for (const QJsonValue& e : errors)
        ADD_FAILURE() << "ezdxf audit error: " << e.toString().toStdString();
    for (const QJsonValue& f : result.value("fixes").toArray())
        ADD_FAILURE() << "ezdxf audit fix: " << f.toString().toStdString();

    // Layers with their colours and flags.
    const QJsonObject layers = result.value("layers").toObject();
    const QJsonObject audio = layers.value(QString::fromWCharArray(kAudio)).toObject();
    EXPECT_EQ(audio.value("rgb").toArray(), (QJsonArray{12, 34, 56}));
    EXPECT_EQ(audio.value("linetype").toString(), QStringLiteral("DASHED"));
    const QJsonObject mueller = layers.value(QString::fromWCharArray(kMueller)).toObject();
    EXPECT_TRUE(mueller.value("off").toBool());
    // An off layer is stored with a negative colour number, so only the magnitude 3 is checked.
    EXPECT_EQ(std::abs(mueller.value("color").toInt()), 3);
    const QJsonObject frozen = layers.value(QStringLiteral("Frozen^Locked")).toObject();
    EXPECT_TRUE(frozen.value("frozen").toBool());
    EXPECT_TRUE(frozen.value("locked").toBool());

    // The block definitions and their attribute definitions.
    const QJsonObject blocks = result.value("blocks").toObject();
    ASSERT_TRUE(blocks.contains(QString::fromWCharArray(kDevice))) << out.toStdString();
    ASSERT_TRUE(blocks.contains(QStringLiteral("Inner")));
    QJsonArray deviceContent = blocks.value(QString::fromWCharArray(kDevice)).toArray();
    QStringList kinds;
    QJsonObject attdefs;
    // The first element of each row is the entity type; ATTDEF rows add tag, default text and
    // flags, and they are keyed by tag.
    for (const QJsonValue& v : deviceContent) {
        const QJsonArray row = v.toArray();
        kinds << row.at(0).toString();
        if (row.at(0).toString() == QStringLiteral("ATTDEF"))
            attdefs.insert(row.at(1).toString(), QJsonArray{row.at(2), row.at(3)});
    }
    // The order must match the order of the append calls in buildDrawing.
    EXPECT_EQ(kinds, (QStringList{"LINE", "LWPOLYLINE", "TEXT", "ATTDEF", "ATTDEF", "ATTDEF",
                                  "MTEXT", "INSERT"}));
    EXPECT_EQ(attdefs.value("TYPE").toArray(), (QJsonArray{"Audio", 2}));
    EXPECT_EQ(attdefs.value("NAME").toArray(), (QJsonArray{"DEV-1", 0}));
    // SERIAL's 13 is invisible (1), verifiable (4) and preset (8); NAME has none of them and TYPE
    // only constant (2).
    EXPECT_EQ(attdefs.value("SERIAL").toArray(), (QJsonArray{"", 1 | 4 | 8}));

    // The reference's attributes, the invisible one included.
    const QJsonArray inserts = result.value("inserts").toArray();
    // The two model-space references come in append order: the device reference first, then Inner.
    ASSERT_EQ(inserts.size(), 2);
    const QJsonObject deviceRef = inserts.at(0).toObject();
    EXPECT_EQ(deviceRef.value("name").toString(), QString::fromWCharArray(kDevice));
    const QJsonObject attribs = deviceRef.value("attribs").toObject();
    EXPECT_EQ(attribs.value("NAME").toArray(),
              (QJsonArray{QString::fromWCharArray(kAmplifier), 0}));
    EXPECT_EQ(attribs.value("SERIAL").toArray(),
              (QJsonArray{QString::fromWCharArray(kSerial), 1 | 4 | 8}));
    // Three levels: one list for each attribute and application pair that has data, one list of
    // tags, and one pair per tag; only NAME has any.
    EXPECT_EQ(deviceRef.value("attrib_xdata").toArray(),
              (QJsonArray{QJsonArray{QJsonArray{1040, -0.5}}}));
    EXPECT_EQ(inserts.at(1).toObject().value("name").toString(), QStringLiteral("Inner"));

    // Extended data of two applications, every group as kept (ezdxf leaves out the 1001 group).
    QJsonArray lineZenta, lineAudio, insertZenta;
    // Entries are sorted by type and application; a LINE not under ZENTA can only be the second
    // application's group on the orange line.
    for (const QJsonValue& v : result.value("xdata").toArray()) {
        const QJsonObject x = v.toObject();
        if (x.value("type") == "LINE" && x.value("app") == "ZENTA")
            lineZenta = x.value("tags").toArray();
        else if (x.value("type") == "LINE")
            lineAudio = x.value("tags").toArray();
        else if (x.value("type") == "INSERT" && x.value("app") == "ZENTA")
            insertZenta = x.value("tags").toArray();
    }
    // The same groups as the list given to the orange line, minus 1001, compared after caret
    // decoding, so the newline and the caret come back literally.
    const QJsonArray expectedZenta{
        QJsonArray{1000, QString::fromWCharArray(
                             L"cable \u0410\u0443\u0434\u0438\u043e \U0001F600 ^ line\nnext")},
        QJsonArray{1002, "{"},
        QJsonArray{1040, 2.5},
        QJsonArray{1041, 0.125},
        QJsonArray{1042, 3.0},
        QJsonArray{1070, 7},
        QJsonArray{1071, 70000},
        QJsonArray{1010, QJsonArray{1.5, -2.25, 0.0}},
        QJsonArray{1011, QJsonArray{1e-9, 123456.789, -7.0}},
        QJsonArray{1003, QString::fromWCharArray(kAudio)},
        QJsonArray{1002, "}"},
        QJsonArray{1000, ""}};
    EXPECT_EQ(lineZenta, expectedZenta) << QJsonDocument(lineZenta).toJson().toStdString();
    EXPECT_EQ(lineAudio, (QJsonArray{QJsonArray{1000, QString::fromWCharArray(kMueller)},
                                     QJsonArray{1070, -3}}));
    EXPECT_EQ(insertZenta, (QJsonArray{QJsonArray{1000, "device"}, QJsonArray{1071, 42}}));

    // Multiline text in pieces comes back whole.
    const QJsonArray mtexts = result.value("mtext").toArray();
    ASSERT_EQ(mtexts.size(), 1);
    // Both ends must survive, and the 383 UTF-16 units worked out at construction must come back
    // as more than 250, proving the chunks were joined.
    EXPECT_TRUE(mtexts.at(0).toString().startsWith(QStringLiteral("{\\W0.9;Line one}\\P")));
    EXPECT_TRUE(mtexts.at(0).toString().endsWith(QStringLiteral("\\Pend")));
    EXPECT_GT(mtexts.at(0).toString().size(), 250);

    // The file as ezdxf writes it back opens here with the same drawing. (ezdxf adds the layer
    // "Defpoints" and, in this release, drops entity invisibility and attribute position locks.)
    std::unique_ptr<AcDbDatabase> back(zhost::loadDxf(resaved, &error));
    ASSERT_NE(back, nullptr) << error;
    const std::string theirs = zhost::dumpDatabase(back.get());
    // Each line of our dump must appear as a whole line somewhere in the dump of ezdxf's copy, so
    // added lines and a changed order are tolerated.
    const QStringList ours =
        QString::fromStdString(zhost::dumpDatabase(db())).split('\n', Qt::SkipEmptyParts);
    int compared = 0;
    for (const QString& line : ours) {
        // Lines with properties ezdxf does not keep are skipped, as the comment above says.
        if (line.contains(QStringLiteral("invisible")) || line.contains(QStringLiteral(" locked")))
            continue;
        ++compared;
        EXPECT_NE(theirs.find(line.toStdString() + "\n"), std::string::npos)
            << line.toStdString() << "\n"
            << theirs;
    }
    // Makes sure the filter did not skip nearly every line, which would make the loop prove
    // little.
    EXPECT_GT(compared, 25);
}

// Handles in extended data (group 1005) name objects of the drawing: a link to an object erased
// since goes out as no link ("0"), like a missing one, never as a handle of no record.
TEST_F(DxfDrawing, ExtendedDataLinksToErasedObjectsAreWrittenAsNoLink)
{
    ASSERT_EQ(acdbRegApp(L"ZENTA"), RTNORM);
    const AcDbObjectId model = space(ACDB_MODEL_SPACE);
    const AcDbObjectId kept =
        append(model, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0));
    const AcDbObjectId gone =
        append(model, new AcDbLine(AcGePoint3d(5, 0, 0), AcGePoint3d(6, 0, 0)));
    // Writes the id as uppercase hex text for group 1005; the check compares against the handle
    // the file gives the circle, not against this text.
    const auto handleText = [](AcDbObjectId id) {
        return QString::number(id.asOldId(), 16).toUpper().toStdWString();
    };
    append(model, new AcDbLine(AcGePoint3d(0, 5, 0), AcGePoint3d(1, 5, 0)),
           acutBuildList(1001, L"ZENTA", 1005, handleText(kept).c_str(), 1005,
                         handleText(gone).c_str(), 1005, L"FFFFFF", RTNONE));
    AcDbEntity* erased = nullptr;
    // The line is erased only after the links were built, so the link was valid when it was set.
    ASSERT_EQ(acdbOpenObject(erased, gone, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(erased->erase(), Acad::eOk);
    erased->close();

    // The circle's handle in the file and the links as written, in order.
    const QStringList lines =
        QString::fromStdString(zhost::dxfText(db())).split(QStringLiteral("\r\n"));
    QString circle;
    QStringList links;
    // Steps two lines at a time over code/value pairs from the first code line. Codes are trimmed
    // because they are right-aligned, and the circle's handle is the value of the group 5 that
    // follows "0 CIRCLE".
    for (int i = 0; i + 3 < lines.size(); i += 2) {
        if (lines[i].trimmed() == "0" && lines[i + 1] == "CIRCLE" && lines[i + 2].trimmed() == "5")
            circle = lines[i + 3];
        if (lines[i].trimmed() == "1005")
            links << lines[i + 1];
    }
    ASSERT_FALSE(circle.isEmpty());
    // Exactly three links in order: the circle's handle, then "0" for the erased line and "0" for
    // the unknown handle.
    EXPECT_EQ(links, (QStringList{circle, "0", "0"}));
}

} // namespace

// The header is written last, into room left before the body; a header longer than that room
// still stands before the body, whole, in the text and in the file.
TEST_F(DxfDrawing, AHeaderLongerThanItsRoomStandsBeforeTheBody)
{
    // 255 emoji of 4 UTF-8 bytes each give a 1020-byte current-layer name, so the header grows
    // past the room it is given.
    const std::wstring name(255, L'\U0001F600');
    ASSERT_EQ(db()->setClayer(addLayer(name.c_str(), [](AcDbLayerTableRecord*) {})), Acad::eOk);
    std::string error;
    const std::string text = zhost::dxfText(db(), &error);
    // rfind from position 0 checks only for the prefix: the header section must open the text.
    ASSERT_EQ(text.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n", 0), 0u) << text.substr(0, 200);
    const QString path = tempDir() + QStringLiteral("/long-header.dxf");
    // Rooms of 0 and 100 are both smaller than the header. setDxfHeaderRoomForTest returns the
    // previous room, and Room restores it when the scope ends, even if an ASSERT leaves early.
    for (const size_t room : {size_t(0), size_t(100)}) {
        SCOPED_TRACE(room);
        struct Room
        {
            explicit Room(size_t given) : saved(zhost::setDxfHeaderRoomForTest(given)) {}
            ~Room() { zhost::setDxfHeaderRoomForTest(saved); }
            size_t saved;
        } smaller(room);
        // The output must equal the text written with the default room, so the room changes how
        // the writer works, never what it writes.
        EXPECT_EQ(zhost::dxfText(db(), &error), text);
        ASSERT_TRUE(zhost::saveDxf(db(), path.toStdString(), &error)) << error;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file bytes must match the text exactly, including the CR LF endings.
        EXPECT_TRUE(file.readAll() == QByteArray::fromStdString(text));
    }
    std::unique_ptr<AcDbDatabase> again(zhost::loadDxf(path.toStdString(), &error));
    ASSERT_NE(again, nullptr) << error;
    AcDbLayerTableRecord* current = nullptr;
    // The reloaded current layer must be the long name, which shows the header was read back
    // whole.
    ASSERT_EQ(acdbOpenObject(current, again->clayer(), AcDb::kForRead), Acad::eOk);
    const ACHAR* read = nullptr;
    current->getName(read);
    EXPECT_EQ(std::wstring(read), name);
    current->close();
}

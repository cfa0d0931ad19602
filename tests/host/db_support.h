// Fixture of the database tests: a fresh database as the working database, and the ledger
// checked to be clean at the end of every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawingbuilder.h"
#include "zhost_db.h"

class HostDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zhost::resetLedger();
        m_previous = acdbHostApplicationServices()->workingDatabase();
        m_nonResidentAtStart = zhost::liveNonResidentCount();
        db = new AcDbDatabase;
        acdbHostApplicationServices()->setWorkingDatabase(db);
    }

    void TearDown() override
    {
        EXPECT_EQ(zhost::openObjectCount(), 0) << zhost::openObjectsDescription();
        EXPECT_EQ(zhost::faultCount(), 0) << joinedFaults();
        delete db;
        acdbHostApplicationServices()->setWorkingDatabase(m_previous);
        EXPECT_EQ(zhost::liveNonResidentCount(), m_nonResidentAtStart)
            << "objects in no database leaked";
        zhost::resetLedger();
    }

    static std::string joinedFaults()
    {
        std::string all;
        for (const std::string& f : zhost::faults())
            all += f + "\n";
        return all;
    }

    // Model space open in the given mode (the caller closes it).
    AcDbBlockTableRecord* modelSpace(AcDb::OpenMode mode)
    {
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(db->getBlockTable(table, AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(table->getAt(ACDB_MODEL_SPACE, ms, mode), Acad::eOk);
        table->close();
        return ms;
    }

    // Appends an entity to model space and closes both; returns its id.
    AcDbObjectId addToModelSpace(AcDbEntity* ent)
    {
        AcDbObjectId id;
        EXPECT_EQ(zentatest::appendOpen(db, ent, id), Acad::eOk);
        ent->close();
        return id;
    }

    // A new block definition holding the given entities (closed); returns its id.
    AcDbObjectId addBlock(const ACHAR* name, const std::vector<AcDbEntity*>& entities,
                          const AcGePoint3d& origin = AcGePoint3d::kOrigin)
    {
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
        auto* rec = new AcDbBlockTableRecord;
        EXPECT_EQ(rec->setName(name), Acad::eOk);
        rec->setOrigin(origin);
        AcDbObjectId id;
        EXPECT_EQ(table->add(id, rec), Acad::eOk);
        table->close();
        rec->close();
        for (AcDbEntity* e : entities) {
            AcDbObjectId entityId;
            EXPECT_EQ(zentatest::appendOpen(db, e, entityId, name), Acad::eOk);
            e->close();
        }
        return id;
    }

    // A layer with that name (closed).
    AcDbObjectId addLayer(const ACHAR* name)
    {
        AcDbLayerTable* table = nullptr;
        EXPECT_EQ(db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
        auto* rec = new AcDbLayerTableRecord;
        rec->setName(name);
        AcDbObjectId id;
        EXPECT_EQ(table->add(id, rec), Acad::eOk);
        rec->close();
        table->close();
        return id;
    }

    AcDbDatabase* db = nullptr;

private:
    AcDbDatabase* m_previous = nullptr;
    int m_nonResidentAtStart = 0;
};

// An attribute definition as the drawing code makes them.
inline AcDbAttributeDefinition* makeDefinition(const ACHAR* tag, const ACHAR* text,
                                               const AcGePoint3d& at, double height = 1.0,
                                               AcDb::TextHorzMode mode = AcDb::kTextLeft,
                                               bool constant = false, bool invisible = false)
{
    auto* def = new AcDbAttributeDefinition;
    def->setTag(tag);
    def->setTextString(text);
    def->setHeight(height);
    def->setConstant(constant);
    if (invisible)
        def->setVisibility(AcDb::kInvisible);
    def->setHorizontalMode(mode);
    if (mode == AcDb::kTextLeft)
        def->setPosition(at);
    else
        def->setAlignmentPoint(at);
    return def;
}

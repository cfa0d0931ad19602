// A drawing file test: a small sample drawing, refusals that name their source, text replaced.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "zentatest.h"
#include "zhost.h"
#include "zhost_db.h"
#include "zhost_dxf.h"

namespace dxffile {

// Fixture for drawing file tests: sampleText builds its drawing in database(), refusal expects
// text to be rejected, and replaced edits sample text.
class DxfFile : public ZentaTest
{
protected:
    // A small drawing: a block with an attribute definition, a reference with its attribute.
    std::string sampleText()
    {
        // Registers the application name that the reference's extended data names in its 1001
        // group.
        acdbRegApp(L"ZENTA");
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(database()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
        auto* block = new AcDbBlockTableRecord;
        block->setName(L"Box");
        AcDbObjectId blockId;
        EXPECT_EQ(table->add(blockId, block), Acad::eOk);
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
        block->appendAcDbEntity(line);
        line->close();
        auto* def = new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"x", L"TAG", L"Tag?");
        block->appendAcDbEntity(def);
        AcDbBlockTableRecord* model = nullptr;
        EXPECT_EQ(table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite), Acad::eOk);
        auto* ref = new AcDbBlockReference(AcGePoint3d(5, 5, 0), blockId);
        model->appendAcDbEntity(ref);
        auto* att = new AcDbAttribute;
        // The definition is still open here; it is closed only after the attribute has been filled
        // from it.
        att->setAttributeFromBlock(def, ref->blockTransform());
        att->setTextString(L"value");
        ref->appendAttribute(att);
        // Extended data: application name (1001), a string (1000) and a 16-bit integer, 3 (1070);
        // the list is released once handed over.
        resbuf* xd = acutBuildList(1001, L"ZENTA", 1000, L"data", 1070, 3, RTNONE);
        ref->setXData(xd);
        acutRelRb(xd);
        // Closes children before their owners: the attribute before its reference, entities before
        // their records, the table last.
        att->close();
        ref->close();
        def->close();
        model->close();
        block->close();
        table->close();
        return zhost::dxfText(database());
    }

    // Loads text that must be refused; the error names the source.
    std::string refusal(const std::string& text)
    {
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "sample.dxf"));
        EXPECT_EQ(db, nullptr) << "accepted:\n" << text.substr(0, 300);
        // rfind from position 0 matches only a prefix, so the error must begin with the source
        // name.
        EXPECT_EQ(error.rfind("sample.dxf", 0), 0u) << error;
        return error;
    }

    static std::string replaced(std::string text, const std::string& from, const std::string& to)
    {
        // Only the first occurrence is replaced; if from is absent, the expectation fails and the
        // text comes back unchanged.
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }
};

} // namespace dxffile

// What one fast list build keeps for the next follows the drawing, the library and the catalogues
// as they change: the rebuilt list gives the plain reader's rows.
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "GUI/SqliteMethods.h"
#include "equipment_support.h"
#include "equipmentlistreference.h"
#include "fast_list_fixture.h"

using namespace eqdraw;
using namespace fastlist;

namespace {

// What one build keeps for the next (model, option and assignment texts, row numbers) follows
// the drawing and the library as they change.
TEST_F(FastEquipmentList, RebuiltAfterTheDrawingAndLibraryChange)
{
    generateDrawing(300);
    const size_t before = expectSameRows().size();

    std::vector<AcDbObjectId> blocks;
    ASSERT_EQ(EquipmentListMethods::GetAllBlockReferences(blocks, nullptr), Acad::eOk);
    for (size_t i = 0; i < blocks.size(); i += 3) {
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenObject(entity, blocks[i], AcDb::kForWrite), Acad::eOk);
        entity->erase();
        entity->close();
    }
    setAssignments(device(L"NEW1", L"Acme cam 1", {{L"OPTION 1", L"SO-1"}}),
                   {assignment("Cabling", "Cable 1 m", "4")});
    // A library row that the drawing's "Cable 1 m" assignments now name.
    SqliteMethods::RunQuery(SqliteMethods::GetLibraryDatabasePath(),
                            "INSERT INTO Assignments VALUES ('Cabling','Cable','1','m')");
    const size_t after = expectSameRows().size();
    EXPECT_LT(after, before);
}

// Blocks that keep their place in model space but change their texts or assignments between
// two builds are read again.
TEST_F(FastEquipmentList, RebuiltAfterTextsChangeInPlace)
{
    generateDrawing(300);
    expectSameRows();

    std::vector<AcDbObjectId> blocks;
    ASSERT_EQ(EquipmentListMethods::GetAllBlockReferences(blocks, nullptr), Acad::eOk);
    const wchar_t* const tags[] = {L"SYSNAME", L"LOCATION", L"IP", L"POWER", L"MODEL", L"OPTION 1"};
    const wchar_t* const texts[] = {L"D1", L"Room 9", L"10.0.0.99", L"", L"Acme M 100", L"SO-1"};
    for (size_t i = 0; i < blocks.size(); i += 4) {
        AcDbBlockReference* reference = nullptr;
        ASSERT_EQ(acdbOpenObject(reference, blocks[i], AcDb::kForWrite), Acad::eOk);
        const size_t which = (i / 4) % 6;
        StaticGeometry::SetAttributeValue(reference, tags[which], texts[which]);
        reference->close();
        if (i % 8 == 0)
            setAssignments(blocks[i], {assignment("Power", "Acme M 100 PSU", "2"),
                                       assignment("Cabling", "Cable 2 m", "1")});
    }
    expectSameRowsFromWhatWasKept();
}

// A device whose MODEL alone changes in place between two builds, every other text as it was, is
// read again: to another model, to the model of its neighbour, and to none.
TEST_F(FastEquipmentList, AModelChangedInPlaceIsReadAgain)
{
    const AcDbObjectId first = device(L"C1", L"Acme cam 1", {{L"OPTION 1", L"SO-1"}}, 0, 0);
    const AcDbObjectId second = device(L"C2", L"Acme M 100", {{L"OPTION 1", L"SO-1"}}, 50, 0);
    expectSameRows();
    const std::pair<AcDbObjectId, const wchar_t*> changes[] = {
        {first, L"Altrivox AX-D55"}, {second, L"Acme cam 1"}, {first, L"not_found"}};
    for (const auto& [id, model] : changes) {
        SCOPED_TRACE(QString::fromWCharArray(model).toStdString());
        AcDbBlockReference* reference = nullptr;
        ASSERT_EQ(acdbOpenObject(reference, id, AcDb::kForWrite), Acad::eOk);
        StaticGeometry::SetAttributeValue(reference, L"MODEL", model);
        reference->close();
        expectSameRowsFromWhatWasKept();
        expectSameRows();
    }
}

// Option texts new to a model a build made before: its new option set is made on its own, in a
// build that meets no new model and in one that meets new models too. (The plain reader forgets
// what fast builds kept, so each fast build here follows another.)
TEST_F(FastEquipmentList, NewOptionsOfAKnownModelAreListed)
{
    device(L"C1", L"Acme cam 1", {{L"OPTION 1", L"SO-1"}}, 0, 0);
    const AcDbObjectId second = device(L"C2", L"Acme cam 1", {{L"OPTION 1", L"not_found"}}, 50, 0);
    const auto fast = [] { return fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing()); };
    const auto holds = [](const std::vector<std::string>& rows, const char* text) {
        return std::any_of(rows.begin(), rows.end(), [text](const std::string& row) {
            return row.find(text) != std::string::npos;
        });
    };

    fast();
    setText(second, L"OPTION 1", L"HO-1");
    const std::vector<std::string> alone = fast();
    EXPECT_TRUE(holds(alone, "|HO-1|"));
    EXPECT_EQ(alone, fullTexts(reference::GetEquipmentListFromDrawingPlain()));

    fast();
    setText(second, L"OPTION 1", L"OPT-WALLMOUNT");
    device(L"C3", L"Acme M 100", {}, 100, 0);
    const std::vector<std::string> withNewModel = fast();
    EXPECT_TRUE(holds(withNewModel, "|OPT-WALLMOUNT|"));
    EXPECT_EQ(withNewModel, fullTexts(reference::GetEquipmentListFromDrawingPlain()));
}

// Texts that begin with two byte order marks, then with one after a change in place: the host's
// conversion drops one mark, and a rebuild shows what a first build shows.
TEST_F(FastEquipmentList, LeadingByteOrderMarksReadAsAFirstBuildReadsThem)
{
    const AcDbObjectId id =
        device(L"\uFEFF\uFEFFA", L"Acme cam 1", {{L"LOCATION", L"\uFEFF\uFEFFRoom"}});
    const auto marks = [](int count) { return QString(count, QChar(0xFEFF)); };
    setAssignments(id, {assignment("Mounting", marks(2) + "Clamp", "1")});
    expectSameRows();

    AcDbBlockReference* reference = nullptr;
    ASSERT_EQ(acdbOpenObject(reference, id, AcDb::kForWrite), Acad::eOk);
    StaticGeometry::SetAttributeValue(reference, L"SYSNAME", L"\uFEFFA");
    StaticGeometry::SetAttributeValue(reference, L"LOCATION", L"\uFEFFRoom");
    reference->close();
    setAssignments(id, {assignment("Mounting", marks(1) + "Clamp", "1")});
    // The rebuild first, on what the last build kept.
    const std::vector<std::string> rows =
        fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing());
    EXPECT_EQ(rows, fullTexts(reference::GetEquipmentListFromDrawingPlain()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find("|Device|A|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("|Room|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("|Clamp|"), std::string::npos) << rows[1];
}

TEST_F(FastEquipmentList, ChangedCatalogueIsReadAgain)
{
    device(L"C1", L"Acme cam 1", {{L"OPTION 1", L"SO-1"}});
    device(L"C2", L"Acme Cam 2");
    expectSameRows();

    const std::string acme = SqliteMethods::GetDatabasePath("Acme");
    ASSERT_TRUE(SqliteMethods::RunQuery(
        acme, "UPDATE Full_Table SET Comment = 'Changed', Width = 99 WHERE Model = ?1", {"cam 1"}));
    ASSERT_TRUE(SqliteMethods::RunQuery(
        acme, "UPDATE Options SET Comment = 'Changed too' WHERE Comment = ?1", {"Soft one"}));
    const QList<EquipmentItem> rows = EquipmentListMethods::GetEquipmentListFromDrawing();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0].Description, "Changed");
    EXPECT_EQ(rows[0].Width, "99");
    EXPECT_EQ(rows[1].Description, "Changed too");
    expectSameRows();

    // A catalogue that goes: its devices lose their description and sizes.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(acme)));
    const QList<EquipmentItem> after = EquipmentListMethods::GetEquipmentListFromDrawing();
    EXPECT_EQ(after[0].Description, "Description");
    EXPECT_EQ(after[0].Width, "0");
    expectSameRows();
}

} // namespace

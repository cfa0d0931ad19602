// A small plug-in of the tests' own: it exercises the host the way the real plug-in does
// (prompts, a selection, printing, drawing, a block with an attribute, a queued command).
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include "arxhost.h"
#include "drawingbuilder.h"

namespace {

// Every command below is registered under this group, so removing it on unload drops all eight at
// once.
const ACHAR* const kGroup = L"TESTPLUG";
const ACHAR* const kBlockName = L"TESTBLOCK";

// The block "TESTBLOCK": a 2 x 1 rectangle of lines and one attribute NAME. Returns its id
// (null when it cannot be made).
AcDbObjectId testBlock(AcDbDatabase* db)
{
    AcDbBlockTable* table = nullptr;
    // The table is opened for write because a missing block is added to it; when the block already
    // exists its id is returned at once, so repeated calls make it only once.
    if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId();
    AcDbObjectId id;
    if (table->getAt(kBlockName, id) == Acad::eOk) {
        table->close();
        return id;
    }
    auto* record = new AcDbBlockTableRecord;
    record->setName(kBlockName);
    // On a failed add, the table never took the record, so it is deleted here.
    if (table->add(id, record) != Acad::eOk) {
        delete record;
        table->close();
        return AcDbObjectId();
    }
    table->close();
    record->close();
    const AcGePoint3d corners[4] = {AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0),
                                    AcGePoint3d(2, 1, 0), AcGePoint3d(0, 1, 0)};
    // Corner i is joined to corner (i+1)%4, so the fourth line runs from (0,1) back to (0,0) and
    // closes the rectangle.
    for (int i = 0; i < 4; ++i)
        zentatest::appendEntity(db, new AcDbLine(corners[i], corners[(i + 1) % 4]), kBlockName);
    auto* definition = new AcDbAttributeDefinition(AcGePoint3d(0.2, 0.3, 0), L"", L"NAME", L"");
    definition->setHeight(0.5);
    zentatest::appendEntity(db, definition, kBlockName);
    return id;
}

bool appendToModelSpace(AcDbDatabase* db, AcDbEntity* entity)
{
    // A null id from appendEntity means the entity was not appended, so the result is true only
    // for a valid id.
    return !zentatest::appendEntity(db, entity).isNull();
}

// A reference of TESTBLOCK at position with its attribute NAME set to name.
bool insertTestBlock(AcDbDatabase* db, const AcGePoint3d& position, const ACHAR* name)
{
    const AcDbObjectId block = testBlock(db);
    if (block.isNull())
        return false;
    auto* reference = new AcDbBlockReference(position, block);
    AcDbObjectId id;
    // appendOpen leaves the reference open, which lets attributes be appended to it before it is
    // closed at the end. On failure the reference is not in the database and is deleted.
    if (zentatest::appendOpen(db, reference, id) != Acad::eOk) {
        delete reference;
        return false;
    }
    AcDbBlockTableRecord* definition = nullptr;
    if (acdbOpenObject(definition, block, AcDb::kForRead) == Acad::eOk) {
        AcDbBlockTableRecordIterator* it = nullptr;
        if (definition->newIterator(it) == Acad::eOk) {
            // Each attribute definition in the block gets one attribute, placed by the reference's
            // block transform and given the name text; other entities are skipped.
            for (it->start(); !it->done(); it->step()) {
                AcDbEntity* entity = nullptr;
                if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
                    continue;
                if (auto* def = AcDbAttributeDefinition::cast(entity)) {
                    auto* attribute = new AcDbAttribute;
                    attribute->setAttributeFromBlock(def, reference->blockTransform());
                    attribute->setTextString(name);
                    // An appended attribute is closed; one that was not appended is deleted.
                    if (reference->appendAttribute(attribute) == Acad::eOk)
                        attribute->close();
                    else
                        delete attribute;
                }
                entity->close();
            }
            delete it;
        }
        definition->close();
    }
    reference->close();
    return true;
}

// Asks for two points and a selection, then draws a line between the points, a circle at
// the first and a TESTBLOCK reference at the second.
void drawTest()
{
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc) {
        acutPrintf(L"\nNo drawing.\n");
        return;
    }
    // The document stays locked for write for the whole command and is unlocked on every return
    // path, the cancel path included.
    acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true);
    ads_point first = {0, 0, 0};
    ads_point second = {0, 0, 0};
    // acedGetCorner uses first as its base point. If either prompt fails, the command stops before
    // anything is drawn.
    if (acedGetPoint(nullptr, L"\nFirst point: ", first) != RTNORM
        || acedGetCorner(first, L"\nSecond point: ", second) != RTNORM) {
        acutPrintf(L"\nDRAWTEST cancelled.\n");
        acDocManager->unlockDocument(doc);
        return;
    }
    acutPrintf(L"Points %.2f,%.2f and %.2f,%.2f\n", first[0], first[1], second[0], second[1]);

    AcDbDatabase* db = doc->database();
    const AcGePoint3d p1(first[0], first[1], first[2]);
    const AcGePoint3d p2(second[0], second[1], second[2]);
    appendToModelSpace(db, new AcDbLine(p1, p2));
    appendToModelSpace(db, new AcDbCircle(p1, AcGeVector3d::kZAxis, 1.0));
    insertTestBlock(db, p2, L"Test \U0001F600");

    // A one-entry filter on DXF group 0, the entity type, equal to INSERT, so only block
    // references can be selected.
    resbuf filter;
    filter.rbnext = nullptr;
    filter.restype = RTDXF0;
    filter.resval.rstring = const_cast<ACHAR*>(L"INSERT");
    ads_name set = {0, 0};
    // "_:S" asks for a single selection. The set is freed only when acedSSGet succeeded, since
    // only then was one made.
    if (acedSSGet(L"_:S", nullptr, nullptr, &filter, set) == RTNORM) {
        Adesk::Int32 length = 0;
        acedSSLength(set, &length);
        acutPrintf(L"Selected %ld block reference(s) of %ls.\n", static_cast<long>(length),
                   kBlockName);
        acedSSFree(set);
    } else {
        acutPrintf(L"%hs\n", "Nothing selected.");
    }
    acDocManager->unlockDocument(doc);
}

void queueTest()
{
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc)
        return;
    acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true);
    // The string is queued for the document rather than run inside this command.
    acDocManager->sendStringToExecute(doc, L"REGENALL\n", true, false, true);
    acutPrintf(L"QUEUETEST queued a regeneration.\n");
    // The plug-in parents its windows to the host's active window.
    QWidget* active = QApplication::activeWindow();
    acutPrintf(L"Active window: %ls\n",
               active ? active->windowTitle().toStdWString().c_str() : L"(none)");
    acDocManager->unlockDocument(doc);
}

// Drags a TESTBLOCK reference like the plug-in's insertion jig and appends it on acceptance.
class PlaceJig : public AcEdJig
{
public:
    explicit PlaceJig(AcDbObjectId block)
        : m_reference(new AcDbBlockReference(AcGePoint3d(), block))
    {
    }
    ~PlaceJig() override { delete m_reference; }

    DragStatus sampler() override
    {
        // Set on every sample, so each acquirePoint accepts 3D points and an empty response.
        setUserInputControls(
            static_cast<UserInputControls>(kAccept3dCoordinates | kNullResponseAccepted));
        AcGePoint3d point = m_position;
        const DragStatus status = acquirePoint(point, m_position);
        // An unchanged point returns kNoChange, so only samples that moved the point lead to a new
        // position.
        if (point == m_position)
            return kNoChange;
        m_position = point;
        return status;
    }
    Adesk::Boolean update() override
    {
        // jigTest prints this count after the drag.
        ++updates;
        m_reference->setPosition(m_position);
        return Adesk::kTrue;
    }
    AcDbEntity* entity() const override { return m_reference; }

    // After release the jig no longer owns the reference, and its destructor deletes null; the
    // appended entity is therefore not freed twice.
    AcDbBlockReference* release()
    {
        AcDbBlockReference* ref = m_reference;
        m_reference = nullptr;
        return ref;
    }
    int updates = 0;

private:
    AcDbBlockReference* m_reference;
    AcGePoint3d m_position;
};

void jigTest()
{
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc)
        return;
    acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true);
    const AcDbObjectId block = testBlock(doc->database());
    PlaceJig jig(block);
    jig.setDispPrompt(L"\nInsertion point: ");
    const AcEdJig::DragStatus status = jig.drag();
    acutPrintf(L"Drag status %d after %d updates.\n", static_cast<int>(status), jig.updates);
    // Only a normal drag appends. Otherwise the jig keeps the reference, and its destructor
    // deletes it.
    if (status == AcEdJig::kNormal)
        appendToModelSpace(doc->database(), jig.release());
    acDocManager->unlockDocument(doc);
}

// A modal box, as the plug-in shows for a failed command; a script cannot answer it yet.
void modalTest()
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("TESTPLUG Error"),
                          QStringLiteral("Exception:\nboom"), QMessageBox::Ok);
    acutPrintf(L"MODALTEST went on.\n");
}

// Misbehaving on purpose, so the host program's report of what a command left behind can be
// tested: model space left open for write, the document left locked, an object closed twice.
AcDbBlockTableRecord* g_heldSpace = nullptr;

void leaveOpenTest()
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // Opened only while g_heldSpace is null and then kept in the global, so running the command
    // again does not open the space a second time.
    if (!g_heldSpace)
        acdbOpenObject(g_heldSpace, db->currentSpaceId(), AcDb::kForWrite);
    acutPrintf(L"LEAVEOPENTEST keeps model space open.\n");
}

void leaveLockedTest()
{
    if (AcApDocument* doc = acDocManager->curDocument())
        acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true);
    acutPrintf(L"LEAVELOCKEDTEST keeps the drawing locked.\n");
}

void closeTwiceTest()
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbObject* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead) != Acad::eOk)
        return;
    space->close();
    space->close();
    acutPrintf(L"CLOSETWICETEST closed model space twice.\n");
}

// The file dialog a plug-in opens to choose a drawing, as the plug-in's own windows do.
void fileDialogTest()
{
    // Reports whether Qt's AA_DontUseNativeDialogs attribute is set for the application.
    acutPrintf(L"Native dialogs %ls.\n",
               QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs) ? L"off" : L"on");
    const QString chosen = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), QStringLiteral("Choose a drawing"), QString(),
        QStringLiteral("Drawings (*.dxf)"));
    // getOpenFileName returns an empty string when no file is chosen.
    if (chosen.isEmpty())
        acutPrintf(L"No file chosen.\n");
    else
        acutPrintf(L"Chosen %ls\n", chosen.toStdWString().c_str());
}

AcEdCommandStack* commandStack()
{
    // Looks the command stack up in the system registry; cast yields null when the entry is
    // missing or of another class, and each caller checks for that.
    return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

} // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode
acrxEntryPoint(AcRx::AppMsgCode message, void* appId)
{
    switch (message) {
    case AcRx::kInitAppMsg: {
        // Unlocking lets the application be unloaded, and registering it as MDI aware declares
        // that it works with several documents.
        if (auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"))) {
            linker->unlockApplication(appId);
            linker->registerAppMDIAware(appId);
        }
        if (AcEdCommandStack* stack = commandStack()) {
            // The first two commands use the long form of addCommand with its later arguments
            // spelled out; the rest use the short form.
            stack->addCommand(kGroup, L"DRAWTEST", L"DRAWTEST", ACRX_CMD_MODAL, &drawTest, nullptr,
                              -1, AcRxResourceInstance::empty(), nullptr);
            stack->addCommand(kGroup, L"QUEUETEST", L"QUEUETEST", ACRX_CMD_MODAL, &queueTest,
                              nullptr, -1, AcRxResourceInstance::empty(), nullptr);
            stack->addCommand(kGroup, L"JIGTEST", L"JIGTEST", ACRX_CMD_MODAL, &jigTest);
            stack->addCommand(kGroup, L"MODALTEST", L"MODALTEST", ACRX_CMD_MODAL, &modalTest);
            stack->addCommand(kGroup, L"LEAVEOPENTEST", L"LEAVEOPENTEST", ACRX_CMD_MODAL,
                              &leaveOpenTest);
            stack->addCommand(kGroup, L"LEAVELOCKEDTEST", L"LEAVELOCKEDTEST", ACRX_CMD_MODAL,
                              &leaveLockedTest);
            stack->addCommand(kGroup, L"CLOSETWICETEST", L"CLOSETWICETEST", ACRX_CMD_MODAL,
                              &closeTwiceTest);
            stack->addCommand(kGroup, L"FILEDIALOGTEST", L"FILEDIALOGTEST", ACRX_CMD_MODAL,
                              &fileDialogTest);
        }
        break;
    }
    case AcRx::kUnloadAppMsg:
        // Removing the group drops every command that was registered under kGroup at init.
        if (AcEdCommandStack* stack = commandStack())
            stack->removeGroup(kGroup);
        break;
    default:
        break;
    }
    return AcRx::kRetOK;
}

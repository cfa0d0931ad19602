// Cable list edits read back from the drawing: removal and renumbering by number (overlapping
// renumbering included), rack renames on cable ends, the rewrite of a cable's report data, and
// the renaming of marker texts.
#include "cables_support.h"

using namespace cables;

namespace {

// The fields are split by "|"; the fifth holds the location that rack renames and device edits
// rewrite.
const std::wstring kOut = L"CAM1|SDI|1||Hall|Altrivox AX-CAM20";
const std::wstring kIn = L"DEC1|RJ45|1||R1, Unit 5, FRONT|Altrivox dm-100";

class CableEdits : public ZentaTest
{
};

// Removal needs two calls: the first takes markers whose data equals the number exactly, the
// second takes texts that carry report data for it.
TEST_F(CableEdits, RemovalTakesTwoCallsAndMatchesExactly)
{
    const AcDbObjectId text5 = addCableText(L"5", 0);
    const AcDbObjectId marker5 = addMarker(L"5", 0);
    const AcDbObjectId text05 = addCableText(L"05", 10);
    const AcDbObjectId marker05 = addMarker(L"05", 10);
    const AcDbObjectId markerBlank = addMarker(L"5 ", 20);
    // Contents equal to the number but no report data: not a cable-number text.
    const AcDbObjectId plain = StaticGeometry::AddMText(AcGePoint2d(0, 30), AcString(L"5"));

    // Only the marker of "5" goes; "05" and "5 " differ and the text stays.
    CableListMethods::RemoveObjectsByCableNumber(AcString(L"5"));
    EXPECT_FALSE(isLive(marker5));
    EXPECT_TRUE(isLive(text5));
    EXPECT_TRUE(isLive(marker05));
    EXPECT_TRUE(isLive(markerBlank));

    // The text of "05" and the plain text without report data survive.
    CableListMethods::RemoveMTextIfCableNumberAndReportXData(AcString(L"5"));
    EXPECT_FALSE(isLive(text5));
    EXPECT_TRUE(isLive(text05));
    EXPECT_TRUE(isLive(plain));
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"05"}));
}

TEST_F(CableEdits, ReformattedTextIsRemovedByItsStoredNumber)
{
    // The contents hold a height code around 7, so the match has to use the stored number 7, not
    // the displayed contents.
    const AcDbObjectId text = addCableText(L"{\\H2.5;7}", 0, 0, L"7", kOut, kIn);
    CableListMethods::RemoveMTextIfCableNumberAndReportXData(AcString(L"7"));
    EXPECT_FALSE(isLive(text));
    EXPECT_TRUE(cableNumbers().empty());
}

TEST_F(CableEdits, RenumberingMarkersAndTexts)
{
    const AcDbObjectId text = addCableText(L"5", 0);
    const AcDbObjectId marker = addMarker(L"5", 0);
    // Extra items after the number show that only the number item is replaced; the integer 3 and
    // "x" stay.
    zentatest::replaceXData(
        marker, L"QORMAdvancedCabling",
        acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"5", 1070, 3, 1000, L"x", RTNONE));
    CableListMethods::ReplaceCableNumberInXData(AcString(L"5"), AcString(L"9"));
    EXPECT_EQ(zentatest::xdataItems(marker, L"QORMAdvancedCabling"),
              (std::vector<std::string>{"1001:QORMAdvancedCabling", "1000:9", "1070:3", "1000:x"}));

    // The contents follow the new number while the report data still holds 5.
    CableListMethods::ReplaceMTextIfHasReportXData(AcString(L"5"), AcString(L"9"));
    EXPECT_EQ(zentatest::mtextOf(text).contents, "9");
    // The data still says 5 until the cable itself is rewritten.
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"5"}));
}

TEST_F(CableEdits, OverlappingRenumberingChangesEachCableOnce)
{
    const AcDbObjectId text1 = addCableText(L"1", 0);
    const AcDbObjectId marker1 = addMarker(L"1", 0);
    const AcDbObjectId text2 = addCableText(L"2", 10);
    const AcDbObjectId marker2 = addMarker(L"2", 10);

    QMap<QString, CableListMethods::CablePlacement> placements;
    const QList<CableItem> cables = CableListMethods::GetCableList(placements);
    // 1 goes to 2 and 2 goes to 3 in one call; changing cable 1 must not be picked up again as a 2
    // and carried on to 3.
    CableListMethods::ReplaceCableNumbers(
        {{AcString(L"1"), AcString(L"2")}, {AcString(L"2"), AcString(L"3")}});
    // The placements were read before renumbering, so they are keyed by the old numbers; the
    // fourth argument is the new number.
    CableListMethods::UpdateCableItem(placements, cables[0], EquipmentItem(), "2",
                                      CommonMethods::SysnameNotChanged);
    CableListMethods::UpdateCableItem(placements, cables[1], EquipmentItem(), "3",
                                      CommonMethods::SysnameNotChanged);

    EXPECT_EQ(zentatest::mtextOf(text1).contents, "2");
    EXPECT_EQ(markerOf(marker1), "2");
    EXPECT_EQ(reportOf(text1).substr(0, 2), "2|");
    EXPECT_EQ(zentatest::mtextOf(text2).contents, "3");
    EXPECT_EQ(markerOf(marker2), "3");
    EXPECT_EQ(reportOf(text2).substr(0, 2), "3|");
    // Each old number leads to exactly one new one: 2 and 3, not 3 twice.
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"2", "3"}));
}

TEST_F(CableEdits, RackRenameMovesOnlyTheRacksOwnLocations)
{
    struct Case
    {
        std::wstring location, oldRack, newRack, expected;
    };
    // The rack is replaced only when it is the whole location or its first comma-separated part.
    // R10, R1-U5, R1/R1 and XR1 stay, and a later part equal to the rack stays too.
    const std::vector<Case> cases = {
        {L"R1", L"R1", L"R2", L"R2"},
        {L"R1, Unit 5, FRONT", L"R1", L"R2", L"R2, Unit 5, FRONT"},
        {L"R10, Unit 5, FRONT", L"R1", L"R2", L"R10, Unit 5, FRONT"},
        {L"R1, Unit 5, R1", L"R1", L"R2", L"R2, Unit 5, R1"},
        {L"R1-U5", L"R1", L"R2", L"R1-U5"},
        {L"R1/R1", L"R1", L"R2", L"R1/R1"},
        {L"XR1", L"R1", L"R2", L"XR1"},
        {L"1, Unit 10, FRONT", L"1", L"2", L"2, Unit 10, FRONT"},
        {L"", L"", L"2", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zentatest::utf8(c.location + L" " + c.oldRack + L">" + c.newRack));
        const std::wstring outEnd = L"CAM1|SDI|1||" + c.location + L"|M";
        const std::wstring inEnd = L"DEC1|RJ45|1||" + c.location + L"|N";
        // Both texts are added fresh for each case and erased at its end, so cases do not see each
        // other's cables.
        const AcDbObjectId text = addCableText(L"1", 0, 0, L"1", outEnd, inEnd);
        const AcDbObjectId untouched =
            addCableText(L"2", 0, 10, L"2", L"A|B|C||Hall|M", L"D|E|F||Hall|N");
        const std::vector<std::string> before =
            zentatest::xdataItems(untouched, L"QORMMarkCablesReport");
        // UpdateCableLocations is called under a document write lock.
        ASSERT_EQ(acDocManager->lockDocument(document(), AcAp::kWrite), Acad::eOk);
        CableListMethods::UpdateCableLocations(zentatest::utf8(c.oldRack),
                                               zentatest::utf8(c.newRack));
        acDocManager->unlockDocument(document());
        const std::string expected = zentatest::utf8(c.expected);
        EXPECT_EQ(reportOf(text),
                  "1|CAM1|SDI|1||" + expected + "|M|DEC1|RJ45|1||" + expected + "|N");
        // The cable located in Hall must keep its report data item for item.
        EXPECT_EQ(zentatest::xdataItems(untouched, L"QORMMarkCablesReport"), before);
        for (const AcDbObjectId& id : {text, untouched}) {
            AcDbObject* object = nullptr;
            ASSERT_EQ(acdbOpenObject(object, id, AcDb::kForWrite), Acad::eOk);
            object->erase();
            object->close();
        }
    }
}

// Only the system name and location are set; every other field keeps its default.
EquipmentItem device(const QString& sysname, const QString& location)
{
    EquipmentItem item;
    item.Sysname = sysname;
    item.Location = location;
    return item;
}

TEST_F(CableEdits, UpdateCableItemRewritesEveryTextOfTheNumber)
{
    // Three texts show cable 5; GetCableList must fold them into one cable, so two cables come
    // back.
    const AcDbObjectId a = addCableText(L"5", 0);
    const AcDbObjectId b = addCableText(L"5", 10);
    const AcDbObjectId c = addCableText(L"5", 20);
    const AcDbObjectId other = addCableText(L"6", 30);
    QMap<QString, CableListMethods::CablePlacement> placements;
    const QList<CableItem> cables = CableListMethods::GetCableList(placements);
    ASSERT_EQ(cables.size(), 2);

    // SysnameNotChanged in the number slot keeps the number; DEC7 renames the DEC1 end, whose
    // location also becomes R2, Unit 1, FRONT.
    CableListMethods::UpdateCableItem(placements, cables[0], device("DEC1", "R2, Unit 1, FRONT"),
                                      CommonMethods::SysnameNotChanged, "DEC7");
    const std::string expected =
        "5|CAM1|SDI|1||Hall|Altrivox AX-CAM20|DEC7|RJ45|1||R2, Unit 1, FRONT|Altrivox dm-100";
    EXPECT_EQ(reportOf(a), expected);
    EXPECT_EQ(reportOf(b), expected);
    EXPECT_EQ(reportOf(c), expected);
    EXPECT_EQ(reportOf(other).substr(0, 6), "6|CAM1");
    // Only report data is rewritten; the shown contents stay "5".
    EXPECT_EQ(zentatest::mtextOf(a).contents, "5");
}

TEST_F(CableEdits, UpdateCableItemKeepsValuesAndSkipsUnknownNumbers)
{
    const AcDbObjectId text = addCableText(L"5", 0);
    QMap<QString, CableListMethods::CablePlacement> placements;
    QList<CableItem> cables = CableListMethods::GetCableList(placements);
    // A device at the output end: only that end's location moves.
    CableListMethods::UpdateCableItem(placements, cables[0], device("CAM1", "Stage"),
                                      CommonMethods::SysnameNotChanged,
                                      CommonMethods::SysnameNotChanged);
    EXPECT_EQ(
        reportOf(text),
        "5|CAM1|SDI|1||Stage|Altrivox AX-CAM20|DEC1|RJ45|1||R1, Unit 5, FRONT|Altrivox dm-100");

    // A cable whose number the map lacks writes nothing.
    CableItem stranger = cables[0];
    stranger.CableNumber = "99";
    // Number 99 is not a key of the placements, so neither the new number nor the new name is
    // written.
    CableListMethods::UpdateCableItem(placements, stranger, device("CAM1", "Nowhere"), "100",
                                      "CAMX");
    EXPECT_EQ(
        reportOf(text),
        "5|CAM1|SDI|1||Stage|Altrivox AX-CAM20|DEC1|RJ45|1||R1, Unit 5, FRONT|Altrivox dm-100");
}

TEST_F(CableEdits, UpdateCableItemAcceptedTellsWhatTheHostWouldRefuse)
{
    const AcDbObjectId text = addCableText(L"5", 0);
    addCableText(L"5", 10);
    QMap<QString, CableListMethods::CablePlacement> placements;
    const QList<CableItem> cables = CableListMethods::GetCableList(placements);
    const std::string before = reportOf(text);
    // 17000 characters, enough to make the cable's data too large for the host.
    const std::string huge(17000, 'X');
    const std::string keep = CommonMethods::SysnameNotChanged;
    const struct
    {
        const char* name;
        std::string sysname, number, newSysname;
        bool known; // the cable's number is in the map
        bool accepted;
    } cases[] = {
        {"plain rename", "CAM1", keep, "CAM2", true, true},
        {"huge name at an end", "CAM1", keep, huge, true, false},
        {"huge name, no end of the device", "CAM9", keep, huge, true, true},
        {"huge number", "CAM1", huge, keep, true, false},
        {"number not in the map", "CAM1", huge, huge, false, true},
    };
    for (const auto& c : cases) {
        CableItem cable = cables[0];
        if (!c.known)
            cable.CableNumber = "99";
        EXPECT_EQ(CableListMethods::UpdateCableItemAccepted(placements, cable,
                                                            device(c.sysname.c_str(), "Stage"),
                                                            c.number, c.newSysname),
                  c.accepted)
            << c.name;
    }
    // Asking writes nothing.
    EXPECT_EQ(reportOf(text), before);
}

TEST_F(CableEdits, UnnamedEndIsUntouchedByEditsOfAnotherDevice)
{
    // The input end has no system name (a cable to a foreign block).
    const AcDbObjectId text = addCableText(L"5", 0, 0, L"5", kOut, L"|RJ45|1||Booth|");
    const AcDbObjectId marker = addMarker(L"5", 0);
    QMap<QString, CableListMethods::CablePlacement> placements;
    const QList<CableItem> cables = CableListMethods::GetCableList(placements);

    // An option row carries no name: it owns no cable end.
    CableListMethods::UpdateCableItem(placements, cables[0], device("", ""),
                                      CommonMethods::SysnameNotChanged, "OPT");
    CableListMethods::UpdateCableItem(placements, cables[0], EquipmentItem(),
                                      CommonMethods::SysnameNotChanged,
                                      CommonMethods::SysnameNotChanged);
    EXPECT_EQ(reportOf(text), "5|CAM1|SDI|1||Hall|Altrivox AX-CAM20||RJ45|1||Booth|");
    // No edit here removes the marker or changes the contents.
    EXPECT_TRUE(isLive(marker));
    EXPECT_EQ(zentatest::mtextOf(text).contents, "5");
}

TEST_F(CableEdits, WalkersWithoutDocumentChangeNothing)
{
    const AcDbObjectId text = addCableText(L"5", 0);
    const AcDbObjectId marker = addMarker(L"5", 0);
    // Kept so the document can be restored before the drawing is read back.
    AcApDocument* current = zhost::currentDocument();
    // With no current document, every walker below must leave the drawing as it was.
    zhost::setCurrentDocument(nullptr);
    CableListMethods::RemoveObjectsByCableNumber(AcString(L"5"));
    CableListMethods::RemoveMTextIfCableNumberAndReportXData(AcString(L"5"));
    CableListMethods::ReplaceCableNumberInXData(AcString(L"5"), AcString(L"6"));
    CableListMethods::ReplaceMTextIfHasReportXData(AcString(L"5"), AcString(L"6"));
    CableListMethods::ReplaceCableNumbers({{AcString(L"5"), AcString(L"6")}});
    zhost::setCurrentDocument(current);
    EXPECT_TRUE(isLive(text));
    EXPECT_EQ(markerOf(marker), "5");
    EXPECT_EQ(zentatest::mtextOf(text).contents, "5");
}

TEST_F(CableEdits, MarkerTextsTakeTheNewDeviceName)
{
    struct Case
    {
        std::wstring contents, expected;
    };
    // The name is replaced only when followed by a space or a paragraph break, or by nothing at
    // all; CAM10 differs after the prefix and stays, and a text equal to the name alone also
    // stays.
    const std::vector<Case> cases = {
        {L"CAM1 IN3", L"CAM2 IN3"},
        {L"CAM1\\PIN3", L"CAM2\\PIN3"},
        {L"CAM10 IN3", L"CAM10 IN3"},
        {L"CAM1", L"CAM1"},
    };
    std::vector<AcDbObjectId> ids;
    for (const Case& c : cases) {
        const AcDbObjectId id = StaticGeometry::AddMText(AcGePoint2d(0, 0), AcString(c.contents));
        XDataClass xdata;
        // Only texts with marker data are renamed; this attaches it.
        xdata.AttachXDataToObjectAdvancedCabling(id, AcString(L"1"));
        ids.push_back(id);
    }
    // A text without marker data keeps its contents.
    const AcDbObjectId plain = StaticGeometry::AddMText(AcGePoint2d(0, 0), AcString(L"CAM1 IN3"));
    CableListMethods::ReplaceMTextPrefixByVariable(AcString(L"CAM1"), AcString(L"CAM2"));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(zentatest::mtextOf(ids[i]).contents, zentatest::utf8(cases[i].expected));
    EXPECT_EQ(zentatest::mtextOf(plain).contents, "CAM1 IN3");
}

// Every live entity of model space, in order: kind, contents, marker data and report data.
std::vector<std::string> drawingState()
{
    std::vector<std::string> state;
    AcDbBlockTableRecord* space =
        zentatest::openModelSpace(zentatest::workingDatabase(), AcDb::kForRead);
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    space->close();
    std::vector<AcDbObjectId> ids;
    for (it->start(); !it->done(); it->step()) {
        AcDbObjectId id;
        it->getEntityId(id);
        ids.push_back(id);
    }
    delete it;
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* entity = nullptr;
        // Erased entities fail to open by default and are skipped, so the state lists only live
        // ones.
        if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk)
            continue;
        const AcDbMText* text = AcDbMText::cast(entity);
        // Entities other than texts show "-" as contents.
        const std::string contents = text ? zentatest::utf8(text->contentsConst()) : "-";
        entity->close();
        state.push_back(contents + " / " + markerOf(id) + " / " + reportOf(id));
    }
    return state;
}

// Every entity is erased so that a second generateCables builds the same drawing again; erased
// entities are absent from drawingState.
void eraseModelSpace()
{
    AcDbBlockTableRecord* space =
        zentatest::openModelSpace(zentatest::workingDatabase(), AcDb::kForRead);
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    space->close();
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForWrite) == Acad::eOk) {
            entity->erase();
            entity->close();
        }
    }
    delete it;
}

// A drawing of many cables with the odd cases mixed in: a cable shown by three texts whose
// end fields differ, a reformatted text, a text whose data holds only the number, a marker
// holding two numbers and another value, a text of another number showing an edited number.
void generateCables(int count)
{
    // Each cable gets two markers (at y and y + 5) and a text. Every third number adds a
    // reformatted text with another output end, every fifth a text with an empty input end; 15
    // gets both.
    for (int i = 1; i <= count; ++i) {
        const std::wstring number = std::to_wstring(i);
        const std::wstring out = L"DEV" + number + L"|SDI|1||Hall|AX-CAM20";
        const std::wstring in = L"DEC" + number + L"|RJ45|" + number + L"||R1, Unit 5, FRONT|dm";
        const double y = 10.0 * i;
        addMarker(number, y);
        addCableText(number, 0, y, number, out, in);
        if (i % 3 == 0)
            addCableText(L"{\\H2.5;" + number + L"}", 50, y, number, L"X|Y|2||Store|Z", in);
        if (i % 5 == 0)
            addCableText(number, 80, y, number, out, L"");
        addMarker(number, y + 5);
    }
    // Report data holding only the number 4, with no end fields.
    const AcDbObjectId bare = StaticGeometry::AddMText(AcGePoint2d(0, -10), AcString(L"4"));
    zentatest::replaceXData(bare, L"QORMMarkCablesReport",
                            acutBuildList(1001, L"QORMMarkCablesReport", 1000, L"4", RTNONE));
    // A marker holding 2 and 7 plus another value, so renumbering or removing either number meets
    // a shared marker.
    const AcDbObjectId two = addMarker(L"2", -20);
    zentatest::replaceXData(two, L"QORMAdvancedCabling",
                            acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"2", 1070, 3, 1000,
                                          L"7", 1000, L"x", RTNONE));
    // Shows 6 but stores 8, so its contents and its data match different numbers.
    addCableText(L"6", 0, -30, L"8", L"A|B|1||L|M", L"C|D|2||L|M");
}

TEST_F(CableEdits, DeletingInOneWalkMatchesDeletingCableByCable)
{
    const std::vector<std::wstring> numbers = {L"2", L"4", L"6", L"15", L"33", L"99"};
    // The reference state comes from the cable-by-cable calls; the same drawing is then rebuilt
    // and handled by RemoveCables.
    generateCables(40);
    for (const std::wstring& number : numbers) {
        CableListMethods::RemoveObjectsByCableNumber(AcString(number.c_str()));
        CableListMethods::RemoveMTextIfCableNumberAndReportXData(AcString(number.c_str()));
    }
    const std::vector<std::string> expected = drawingState();

    eraseModelSpace();
    generateCables(40);
    QList<QString> list;
    for (const std::wstring& number : numbers)
        list.append(QString::fromStdWString(number));
    CableListMethods::RemoveCables(list);
    EXPECT_EQ(drawingState(), expected);
    EXPECT_LT(expected.size(), 150u);
}

TEST_F(CableEdits, RenumberingInOneWalkMatchesRenumberingCableByCable)
{
    // 99 exists nowhere, and 8 exists only as the stored number of the text that shows 6.
    const std::vector<std::pair<std::wstring, std::wstring>> renames = {
        {L"2", L"A2"},   {L"4", L"A4"}, {L"5", L"A5"},
        {L"15", L"A15"}, {L"8", L"A8"}, {L"99", L"A99"}};
    generateCables(40);
    QMap<QString, CableListMethods::CablePlacement> placements;
    // Placements are read once, before any renaming, so each lookup below uses an old number.
    CableListMethods::GetCableList(placements);
    for (const auto& [from, to] : renames) {
        CableListMethods::ReplaceCableNumberInXData(AcString(from.c_str()), AcString(to.c_str()));
        CableListMethods::ReplaceMTextIfHasReportXData(AcString(from.c_str()),
                                                       AcString(to.c_str()));
        const auto found = placements.constFind(QString::fromStdWString(from));
        if (found != placements.constEnd())
            CableListMethods::UpdateCableItem(placements, found->item, EquipmentItem(),
                                              zentatest::utf8(to),
                                              CommonMethods::SysnameNotChanged);
    }
    const std::vector<std::string> expected = drawingState();

    eraseModelSpace();
    generateCables(40);
    QList<QPair<QString, QString>> list;
    for (const auto& [from, to] : renames)
        list.append({QString::fromStdWString(from), QString::fromStdWString(to)});
    // RenumberCables must return true and end in the same state as the cable-by-cable renaming.
    EXPECT_TRUE(CableListMethods::RenumberCables(list));
    EXPECT_EQ(drawingState(), expected);
}

TEST_F(CableEdits, RenumberingTheHostWouldRefuseChangesNothing)
{
    const AcDbObjectId text1 = addCableText(L"1", 0);
    const AcDbObjectId marker1 = addMarker(L"1", 0);
    const AcDbObjectId text2 = addCableText(L"2", 10);
    const AcDbObjectId marker2 = addMarker(L"2", 10);
    const std::vector<std::string> before = drawingState();
    // The first cable's number fits; the second's makes its data too large for the host.
    const QString huge = QString(17000, QLatin1Char('P')) + "2";
    // One refused number makes RenumberCables return false and change nothing, not even cable 1's
    // number, which would fit.
    EXPECT_FALSE(CableListMethods::RenumberCables({{"1", "N1"}, {"2", huge}}));
    EXPECT_EQ(drawingState(), before);
    EXPECT_EQ(zentatest::mtextOf(text1).contents, "1");
    EXPECT_EQ(markerOf(marker1), "1");
    EXPECT_EQ(zentatest::mtextOf(text2).contents, "2");
    EXPECT_EQ(markerOf(marker2), "2");
    // A number just under the limit is still taken.
    EXPECT_TRUE(CableListMethods::RenumberCables({{"1", QString(16000, QLatin1Char('P'))}}));
    EXPECT_EQ(markerOf(marker1), std::string(16000, 'P'));
}

} // namespace

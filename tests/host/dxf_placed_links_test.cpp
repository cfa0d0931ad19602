// Entities the model cannot place stand where they were; kept entities, linetypes and dimension
// styles keep their links under the new handles; block cycles are refused.
#include "dxf_file_fixture.h"

using dxffile::DxfFile;

namespace {

namespace {

// The records of a section of DXF text: type and groups (code, trimmed value).
std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>>
sectionRecords(const std::string& text, const std::string& section = "ENTITIES")
{
    // Each entry is one record in file order: the type from its group 0, then its other groups as
    // (code, value) pairs, values trimmed.
    std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>> out;
    // Splitting on an optional carriage return lets the same parser read the test's LF text and
    // the CRLF text the host writes back.
    QStringList lines = QString::fromStdString(text).split(QRegularExpression("\r?\n"));
    // Stays false until the named section's own name group is met, so every group before it is
    // skipped; despite its name it tracks whichever section was asked for, e.g. "TABLES".
    bool inEntities = false;
    // Lines are taken in pairs, code then value; the i + 1 bound drops a last unpaired line, such
    // as the empty one that a final newline leaves after the split.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const std::string value = lines[i + 1].trimmed().toStdString();
        // The SECTION record comes before this group 2, so it is never recorded, and its name
        // group is dropped below because no record is open yet.
        if (code == 2 && value == section)
            inEntities = true;
        if (!inEntities)
            continue;
        // Only the first matching section is read: its ENDSEC ends the scan, and later sections
        // are never looked at.
        if (code == 0) {
            if (value == "ENDSEC")
                break;
            out.push_back({value, {}});
        } else if (!out.empty()) {
            out.back().second.emplace_back(code, value);
        }
    }
    return out;
}

} // namespace

// Mirroring under an extrusion of (0,0,-1) negates x: the door's line from OCS 0 to 900, inserted
// at OCS -1000, runs in the world from 1000 to 100. The 2 x 2 array from (0,5000) with spacings
// 1000 and 2000 spans x 0 to 1900 and y 5000 to 7000.
TEST_F(DxfFile, EntitiesTheModelCannotPlaceStandWhereTheyWere)
{
    // A door block referenced seen from below (world x = -OCS x), a 2 x 2 array of it, a text
    // seen from below, one tilted and a line with thickness and transparency.
    const std::string text =
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nDOOR\n 70\n0\n 10\n0\n 20\n0\n"
        "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n900\n 21\n0\n  0\nENDBLK\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nINSERT\n  5\n40\n  8\n0\n  2\nDOOR\n 10\n-1000\n 20\n0\n210\n0\n220\n0\n230\n-1\n"
        "  0\nINSERT\n  5\n41\n  8\n0\n  2\nDOOR\n 10\n0\n 20\n5000\n 70\n2\n 71\n2\n 44\n1000\n"
        " 45\n2000\n"
        "  0\nTEXT\n  5\n42\n  8\n0\n 10\n-2000\n 20\n500\n 40\n100\n  1\nEXIT\n210\n0\n220\n0\n"
        "230\n-1\n"
        "  0\nTEXT\n  5\n44\n  8\n0\n 10\n1000\n 20\n0\n 40\n100\n  1\nTILT\n210\n0\n220\n0.6\n"
        "230\n0.8\n"
        "  0\nLINE\n  5\n43\n100\nAcDbEntity\n  8\n0\n440\n33554559\n100\nAcDbLine\n 39\n250\n"
        " 10\n0\n 20\n0\n 11\n1\n 21\n0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "mirror.dxf", &leftOut));
    ASSERT_NE(db, nullptr) << error;
    // The message is built only when the check fails, so front() is read only when the list holds
    // something.
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
    const std::string dump = zhost::dumpDatabase(db.get());
    // For the tilted text, Z x (0,0.6,0.8) is (-0.6,0,0), whose unit vector is (-1,0,0), so its
    // OCS x of 1000 lands at world x = -1000.
    for (const char* placed : {"extents (100.0000,0.0000,0.0000)-(1000.0000,0.0000,0.0000)",
                               "extents (0.0000,5000.0000,0.0000)-(1900.0000,7000.0000,0.0000)",
                               "TEXT layer=\"0\" kept as read (7 groups) extents "
                               "(2000.0000,500.0000,0.0000)-(2000.0000,500.0000,0.0000)",
                               // Tilted: its X axis is the unit vector of Z x its normal.
                               "TEXT layer=\"0\" kept as read (7 groups) extents "
                               "(-1000.0000,0.0000,0.0000)-(-1000.0000,0.0000,0.0000)"})
        EXPECT_NE(dump.find(placed), std::string::npos) << placed << "\n" << dump;
    // The references show the door's own outline, shared, placed for each: mirrored, each cell.
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> doors;
    zhost::forEachReadableEntity(
        zhost::blockRecordId(db.get(), L"*Model_Space"), [&](AcDbObjectId, const AcDbEntity* e) {
            zhost::Segments own;
            std::vector<zhost::ShownOutline> shown;
            // shown receives each block outline the entity displays, together with the placement
            // that carries the block's coordinates into the world.
            zhost::entityOutline(e, own, shown);
            for (const zhost::ShownOutline& door : shown) {
                // The door block holds one line, so each displayed outline must carry exactly one
                // segment.
                ASSERT_EQ(door.segments->size(), 1u);
                doors.emplace_back(door.placement * door.segments->front().first,
                                   door.placement * door.segments->front().second);
            }
        });
    // One mirrored door, then the four cells row by row; the texts and the line display no block
    // outline.
    const std::vector<std::pair<AcGePoint3d, AcGePoint3d>> placedDoors = {
        {{1000, 0, 0}, {100, 0, 0}},
        {{0, 5000, 0}, {900, 5000, 0}},
        {{1000, 5000, 0}, {1900, 5000, 0}},
        {{0, 7000, 0}, {900, 7000, 0}},
        {{1000, 7000, 0}, {1900, 7000, 0}}};
    ASSERT_EQ(doors.size(), placedDoors.size());
    for (size_t i = 0; i < doors.size(); ++i)
        EXPECT_TRUE(doors[i].first.isEqualTo(placedDoors[i].first)
                    && doors[i].second.isEqualTo(placedDoors[i].second))
            << "door " << i << " at " << doors[i].first.x << "," << doors[i].first.y << " to "
            << doors[i].second.x << "," << doors[i].second.y;

    // Written back as read, under their handles; the line keeps what the model does not hold.
    const std::string saved = zhost::dxfText(db.get());
    // The extrusion, the array counts and spacings, the line's transparency (440) and its
    // thickness must all come back under the file's handles; the thickness follows the end point's
    // Z, written as 0.0.
    for (const char* kept :
         {"INSERT\r\n  5\r\n40\r\n", "210\r\n0\r\n220\r\n0\r\n230\r\n-1\r\n",
          " 70\r\n2\r\n 71\r\n2\r\n 44\r\n1000\r\n 45\r\n2000\r\n", "TEXT\r\n  5\r\n42\r\n",
          "LINE\r\n  5\r\n43\r\n", "440\r\n33554559\r\n100\r\nAcDbLine\r\n",
          " 31\r\n0.0\r\n 39\r\n250\r\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
}

TEST_F(DxfFile, KeptEntitiesKeepTheirLinksUnderTheNewHandles)
{
    // A leader (a kind the host keeps as read) on a locked layer, linked to two lines and to an
    // object the file does not hold, with extended data linking a line and nothing.
    const std::string text =
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
        "  0\nLAYER\n  2\nNOTES\n 70\n4\n 62\n7\n  6\nContinuous\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nLINE\n  5\n1A\n  8\n0\n 10\n0\n 20\n0\n 11\n10\n 21\n0\n"
        "  0\nLINE\n  5\n1B\n  8\n0\n 10\n0\n 20\n5\n 11\n10\n 21\n5\n"
        "  0\nLEADER\n  5\n2A\n330\n1F\n100\nAcDbEntity\n  8\nNOTES\n100\nAcDbLeader\n  3\n"
        "Standard\n 76\n2\n 10\n0\n 20\n0\n 30\n0\n 10\n5\n 20\n5\n 30\n0\n340\n1A\n330\n1B\n"
        "340\n77\n1001\nZENTA\n1000\nnote\n1005\n1A\n1005\n88\n"
        "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "leader.dxf", &leftOut));
    ASSERT_NE(db, nullptr) << error;
    // Both links to absent objects (340 to 77 and the xdata's 1005 to 88) produce a single note
    // that counts them together.
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut.front(), "LEADER (line 57, handle 2A), link to handle 77: a link to an "
                               "object the host does not keep is written as no link (2 like "
                               "it in all)");
    const std::string dump = zhost::dumpDatabase(db.get());
    // In the xdata, 1A resolves to a line that was read, while 88 names nothing and shows as none.
    EXPECT_NE(dump.find("LEADER layer=\"NOTES\" kept as read (12 groups) extents "
                        "(0.0000,0.0000,0.0000)-(5.0000,5.0000,0.0000)\n"
                        "    xdata \"ZENTA\": 1000=\"note\" 1005=->AcDbLine 1005=->none\n"),
              std::string::npos)
        << dump;

    // Gathers the line handles and the leader's owner, links and xdata links from the written
    // ENTITIES section, so the handles can be compared after they are renumbered.
    auto links = [](const std::string& saved) {
        const auto records = sectionRecords(saved);
        std::vector<std::string> lineHandles, leaderLinks, xdataLinks;
        std::string leaderOwner;
        for (const auto& [type, groups] : records)
            for (size_t i = 0; i < groups.size(); ++i) {
                if (type == "LINE" && groups[i].first == 5)
                    lineHandles.push_back(groups[i].second);
                // Group 1 is tested first, so the owner's 330 is not taken as a link, while the
                // later 330 to 1B is.
                if (type == "LEADER" && i == 1)
                    leaderOwner = groups[i].second; // the owner, right after the handle
                else if (type == "LEADER" && (groups[i].first == 340 || groups[i].first == 330))
                    leaderLinks.push_back(groups[i].second);
                else if (type == "LEADER" && groups[i].first == 1005)
                    xdataLinks.push_back(groups[i].second);
            }
        return std::make_tuple(lineHandles, leaderLinks, leaderOwner, xdataLinks);
    };
    // Layer flag 70 = 4 is read as locked.
    EXPECT_NE(dump.find("LAYER \"NOTES\" color=7 linetype=\"Continuous\" lineweight=-3 on "
                        "thawed locked"),
              std::string::npos)
        << dump;
    const std::string saved = zhost::dxfText(db.get());
    auto [lines, leader, owner, xlinks] = links(saved);
    ASSERT_EQ(lines.size(), 2u) << saved;
    // The xdata link 1A follows the first line to its new handle, and the link to 88 is written as
    // 0.
    EXPECT_EQ(xlinks, (std::vector<std::string>{lines[0], "0"})) << saved;
    EXPECT_EQ(leader, (std::vector<std::string>{lines[0], lines[1], "0"})) << saved;
    // The owner 1F named no record in the file; the written owner must be a block record that the
    // saved text actually holds.
    EXPECT_NE(owner, "1F");
    EXPECT_NE(saved.find("BLOCK_RECORD\r\n  5\r\n" + owner + "\r\n"), std::string::npos) << saved;

    // A link to an entity erased since goes out as no link.
    AcDbObjectId secondLine;
    // Each line visited overwrites the id, so the last line seen is the one erased; the leader is
    // kept as read and is not an AcDbLine.
    zhost::forEachReadableEntity(zhost::blockRecordId(db.get(), L"*Model_Space"),
                                 [&](AcDbObjectId id, const AcDbEntity* e) {
                                     if (AcDbLine::cast(e))
                                         secondLine = id;
                                 });
    AcDbEntity* line = nullptr;
    // The entity must be open for write for erase(), and it is closed before the database is
    // written.
    ASSERT_EQ(acdbOpenObject(line, secondLine, AcDb::kForWrite), Acad::eOk);
    line->erase();
    line->close();
    auto [linesAfter, leaderAfter, ownerAfter, xlinksAfter] = links(zhost::dxfText(db.get()));
    ASSERT_EQ(linesAfter.size(), 1u);
    // The link to the erased line and the one to the absent object are both written as 0.
    EXPECT_EQ(leaderAfter, (std::vector<std::string>{linesAfter[0], "0", "0"}));
}

TEST_F(DxfFile, LinetypesAndDimensionStylesAreKeptWithTheirLinks)
{
    // The DASHED linetype has handle 30, and the PLAN dimension style's group 345 links to it.
    const std::string text =
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n 70\n1\n"
        "  0\nLTYPE\n  5\n30\n330\n5\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n"
        "  2\nDASHED\n 70\n0\n  3\nDashed __ __\n 72\n65\n 73\n2\n 40\n0.75\n 49\n0.5\n 74\n0\n"
        " 49\n-0.25\n 74\n0\n  0\nENDTAB\n"
        "  0\nTABLE\n  2\nDIMSTYLE\n 70\n1\n"
        "  0\nDIMSTYLE\n105\n40\n330\nA\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n"
        "  2\nPLAN\n 70\n0\n 41\n2.5\n345\n30\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  6\nDASHED\n 10\n0\n 20\n0\n 11\n1\n "
        "21\n0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "styles.dxf", &leftOut));
    ASSERT_NE(db, nullptr) << error;
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();

    const std::string saved = zhost::dxfText(db.get());
    std::string dashedHandle, planLink;
    std::vector<std::string> dimStyles;
    int dashedRecords = 0;
    for (const auto& [type, groups] : sectionRecords(saved, "TABLES")) {
        // Codes that repeat, such as 49 and 74 for the dash lengths, keep their values in file
        // order.
        std::map<int, std::vector<std::string>> byCode;
        for (const auto& [code, value] : groups)
            byCode[code].push_back(value);
        // A record without a name group reads as the empty name; operator[] just adds an empty
        // entry.
        const std::string name = byCode[2].empty() ? std::string() : byCode[2].front();
        if (type == "LTYPE" && name == "DASHED") {
            ++dashedRecords;
            dashedHandle = byCode[5].front();
            EXPECT_EQ(byCode[49], (std::vector<std::string>{"0.5", "-0.25"}));
            EXPECT_EQ(byCode[3], (std::vector<std::string>{"Dashed __ __"}));
        }
        if (type == "DIMSTYLE") {
            dimStyles.push_back(name);
            if (name == "PLAN") {
                planLink = byCode[345].front();
                EXPECT_EQ(byCode[41], (std::vector<std::string>{"2.5"}));
            }
        }
    }
    EXPECT_EQ(dashedRecords, 1) << saved;
    EXPECT_FALSE(dashedHandle.empty());
    // The linetype keeps its handle from the file, and so the dimension style's link is unchanged.
    EXPECT_EQ(dashedHandle, "30"); // the file's own handle
    EXPECT_EQ(planLink, dashedHandle) << saved;
    // The host adds Standard ahead of the style that was read.
    EXPECT_EQ(dimStyles, (std::vector<std::string>{"Standard", "PLAN"}));

    // And again from the file written: nothing lost, nothing doubled.
    std::unique_ptr<AcDbDatabase> again(zhost::loadDxfText(saved, &error, "again.dxf", &leftOut));
    ASSERT_NE(again, nullptr) << error;
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
    const std::string savedAgain = zhost::dxfText(again.get());
    // After a second read and write, each table record, including those the host adds, must occur
    // exactly once.
    for (const char* once : {"AcDbLinetypeTableRecord\r\n  2\r\nDASHED\r\n",
                             "AcDbDimStyleTableRecord\r\n  2\r\nPLAN\r\n",
                             "AcDbDimStyleTableRecord\r\n  2\r\nStandard\r\n",
                             "AcDbLinetypeTableRecord\r\n  2\r\nContinuous\r\n"}) {
        size_t count = 0;
        for (size_t at = savedAgain.find(once); at != std::string::npos;
             at = savedAgain.find(once, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << once << savedAgain;
    }
}

TEST_F(DxfFile, BlockCyclesAndDuplicateBlocksAreRefused)
{
    // Builds a block that optionally inserts another block by name.
    auto block = [](const std::string& name, const std::string& inserted) {
        return "  0\nBLOCK\n  8\n0\n  2\n" + name + "\n 10\n0\n 20\n0\n"
               + (inserted.empty() ? ""
                                   : "  0\nINSERT\n  8\n0\n  2\n" + inserted + "\n 10\n0\n 20\n0\n")
               + "  0\nENDBLK\n";
    };
    auto file = [](const std::string& blocks, const std::string& entities) {
        return "  0\nSECTION\n  2\nBLOCKS\n" + blocks + "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
               + entities + "  0\nENDSEC\n  0\nEOF\n";
    };
    const std::string insertA = "  0\nINSERT\n  8\n0\n  2\nA\n 10\n0\n 20\n0\n";
    // A cycle through two blocks is refused just like a block that inserts itself.
    EXPECT_NE(refusal(file(block("A", "B") + block("B", "A"), insertA)).find("reference to itself"),
              std::string::npos);
    EXPECT_NE(refusal(file(block("A", "A"), "")).find("reference to itself"), std::string::npos);
    // A and a count as the same name, so the second definition is refused.
    EXPECT_NE(refusal(file(block("A", "") + block("a", ""), "")).find("defined twice"),
              std::string::npos);

    std::string error;
    // A chain with no cycle, A into B, opens normally.
    std::unique_ptr<AcDbDatabase> db(
        zhost::loadDxfText(file(block("A", "B") + block("B", ""), insertA), &error));
    ASSERT_NE(db, nullptr) << error;
    EXPECT_NE(zhost::dumpDatabase(db.get()).find("BLOCK \"A\""), std::string::npos);
}

} // namespace

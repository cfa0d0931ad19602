// A floor plan from another CAD program (written by ezdxf with every common entity type) opened
// in the host program, changed by a plug-in command and saved: every entity of the plan is still
// there with the same geometry, and ezdxf audits the file clean.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <memory>
#include <set>

#include "hostiledrawings.h"
#include "hostprocess.h"
#include "memorybound.h"
#include "pluginprobe.h"
#include "zentatest.h"
#include "zhost_db.h"
#include "zhost_dxf.h"

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QString floorplanScript()
{
    return QStringLiteral(ZENTA_SOURCE_DIR "/tests/host/floorplan.py");
}

// Runs the floor plan script; its standard output.
QByteArray runFloorplan(const QStringList& arguments, int* exitCode, std::string* err)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(kPython, QStringList{floorplanScript()} + arguments);
    if (!process.waitForFinished(180000)) {
        *exitCode = -1;
        return QByteArray();
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    *err = process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

bool ezdxfAvailable()
{
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import ezdxf")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class ForeignDrawing : public ZentaTest
{
};

} // namespace

TEST_F(ForeignDrawing, FloorPlanOfAnotherProgramKeepsEveryEntityThroughAPlugInCommand)
{
    if (!ezdxfAvailable())
        GTEST_SKIP() << "/usr/bin/python3 with ezdxf is not installed";
    const QString work = tempDir() + QStringLiteral("/plan");
    ASSERT_TRUE(QDir().mkpath(work));
    int code = 0;
    std::string err;
    runFloorplan({QStringLiteral("write"), work + QStringLiteral("/plan.dxf")}, &code, &err);
    ASSERT_EQ(code, 0) << err;

    // An amplifier placed from the catalogue window into the plan, then saved.
    zentatest::buildSampleCatalogue();
    const zentatest::HostRun run =
        zentatest::runPluginScript(QStringLiteral(ZENTA_PLUGIN_PATH), work, QDir::homePath(),
                                   "open plan.dxf\n"
                                   "QORM\n"
                                   "choose manufacturersComboBox Orbilon\n"
                                   "choose groupsCombobox Amplifiers\n"
                                   "choose devicesListView OB-AMP2\n"
                                   "click addToDrawingButton\n"
                                   "type SysnameTextBox AMP\n"
                                   "type NumberTextBox 1\n"
                                   "click CheckUniqueNameMultiple.pushButton_2\n"
                                   "click SubmitBtn\n"
                                   "1500,400\n"
                                   "close QORM\n"
                                   "save saved.dxf\n");
    ASSERT_TRUE(zentatest::endedCleanly(run, {zentatest::kModalClosed}));
    // The plan's layouts and styles are kept: nothing is named as left out.
    EXPECT_EQ(run.out.find("Not kept from "), std::string::npos) << run.out;

    const QByteArray out = runFloorplan(
        {QStringLiteral("check"), work + QStringLiteral("/plan.dxf"), work + "/saved.dxf"}, &code,
        &err);
    ASSERT_EQ(code, 0) << err;
    QJsonParseError parseError;
    const QJsonObject result = QJsonDocument::fromJson(out, &parseError).object();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << out.toStdString();

    for (const QJsonValue& e : result.value("errors").toArray())
        ADD_FAILURE() << "ezdxf audit error: " << e.toString().toStdString();
    for (const QJsonValue& f : result.value("fixes").toArray())
        ADD_FAILURE() << "ezdxf audit fix: " << f.toString().toStdString();
    for (const QJsonValue& m : result.value("missing").toArray())
        ADD_FAILURE() << "not found again: " << m.toString().toStdString();
    QStringList kinds;
    for (const QJsonValue& k : result.value("kinds").toArray())
        kinds << k.toString();
    EXPECT_EQ(kinds, (QStringList{"ARC", "ATTDEF", "CIRCLE", "DIMENSION", "ELLIPSE", "HATCH",
                                  "INSERT", "LINE", "LWPOLYLINE", "MTEXT", "POINT", "POLYLINE",
                                  "SOLID", "SPLINE", "TEXT"}));
    EXPECT_GT(result.value("entities").toInt(), 30);
    // The command's change is in the saved drawing too.
    const QString added =
        QString::fromUtf8(QJsonDocument(result.value("added").toArray()).toJson());
    EXPECT_TRUE(added.contains(QStringLiteral("INSERT"))) << added.toStdString();
}

// Dimensions that show a block of a million nested lines, all the same block or each its own
// inserting the same nest: a definition's outline is made once and shared, and all of them
// together stay within one budget, so opening the drawing, measuring and outlining it (as a
// selection does) stays within a small bound where each dimension once held its own copy (4.7
// GB). The bound leaves room for the sanitizer's quarantine of freed memory.
TEST_F(ForeignDrawing, DimensionsOfNestedBlocksOpenWithinABoundedMemory)
{
    for (const bool blockEach : {false, true}) {
        SCOPED_TRACE(blockEach ? "a block each" : "one block");
        const std::string text = zentatest::nestedDimensionsText(500, 6, blockEach);
        const zentatest::MemoryBoundRun run = zentatest::runWithinMemory(
            [&] {
                int outlined = 0;
                size_t largest = 0;
                const bool opened = zentatest::outlineEachEntity(
                    text,
                    [&](const AcDbEntity*, bool measured, const AcDbExtents&,
                        const zhost::Segments&, const std::vector<zhost::ShownOutline>& shown) {
                        if (measured && shown.size() == 1 && !shown.front().segments->empty())
                            ++outlined;
                        if (!shown.empty())
                            largest = std::max(largest, shown.front().segments->size());
                    });
                if (!opened)
                    return 2;
                return outlined == 500 && largest >= 100000 ? 0 : 3;
            },
            512LL << 20);
        EXPECT_TRUE(run.withinBound) << "held " << (run.peakGrowth >> 20) << " MB more";
        EXPECT_EQ(run.exitCode, 0);
    }
}

// References the model cannot place (seen from below, a block array) of a block of 100,000
// nested lines: each shows the definition's shared outline under its own placements, within one
// budget of placements for the drawing (the rest of the array is its box), where each once held
// its own copy of the outline in world coordinates (gigabytes).
TEST_F(ForeignDrawing, PlacedReferencesOfNestedBlocksOpenWithinABoundedMemory)
{
    const std::string text = zentatest::placedReferencesText(500, 5);
    const zentatest::MemoryBoundRun run = zentatest::runWithinMemory(
        [&] {
            int mirrored = 0, arrays = 0;
            std::set<const zhost::Segments*> definitions;
            const bool opened = zentatest::outlineEachEntity(
                text,
                [&](const AcDbEntity*, bool measured, const AcDbExtents& extents,
                    const zhost::Segments& own, const std::vector<zhost::ShownOutline>& shown) {
                    if (!measured)
                        return;
                    for (const zhost::ShownOutline& piece : shown)
                        if (piece.segments->size() == 100000)
                            definitions.insert(piece.segments.get());
                    const AcGePoint3d& low = extents.minPoint();
                    const AcGePoint3d& high = extents.maxPoint();
                    // Mirrored: world x = -x, the nest 10 wide and 37 high.
                    if (shown.size() == 1 && own.empty() && high.x <= 0.0
                        && std::fabs(high.x - low.x - 10.0) < 1e-6
                        && std::fabs(high.y - low.y - 37.0) < 1e-6)
                        ++mirrored;
                    // The array: the cells the budget leaves, the rest two boxes, together
                    // reaching its last cell.
                    if (shown.size() > 1000 && own.size() == 8 && low.isEqualTo({0, 1000, 0})
                        && high.isEqualTo({999 * 20 + 10, 1000 + 999 * 100 + 37, 0}))
                        ++arrays;
                });
            if (!opened)
                return 2;
            return mirrored == 500 && arrays == 1 && definitions.size() == 1 ? 0 : 3;
        },
        512LL << 20);
    EXPECT_TRUE(run.withinBound) << "held " << (run.peakGrowth >> 20) << " MB more";
    EXPECT_EQ(run.exitCode, 0);
}

// Many entities of one kind, or one entity of many parts: what the outlines of curves add over
// the file's own points comes from one room for the whole drawing (past it an arc is its ends
// and middle, a bulge its chord), a kept entity's groups are packed in one block, a long string
// (of a text, a multiline text, an attribute and its definition) is decoded where it stands in
// the file and held once, and references and arrays of nested blocks share their definition's
// outline, so that opening stays near what ezdxf takes for the same file. Each bound would have
// been passed several times over before (a hatch of a million bulges took 3.5 GB in a release
// build), and the outlines hold at most the room's points beyond two segments a part (each arc took
// 31); the bounds are those of the sanitizers, whose guard zones and quarantine of freed memory
// take more.
TEST_F(ForeignDrawing, ManyEntitiesOfEachKindOpenWithinAMemoryBound)
{
    using zentatest::ManyOf;
    struct Case
    {
        const char* name;
        ManyOf kind;
        int count;
        long long boundMb;
        size_t minSegments; // of the drawing's outlines together
        size_t maxSegments;
    };
    const Case cases[] = {
        {"bare lines", ManyOf::BareLines, 100000, 300, 100000, 100000},
        {"arcs", ManyOf::Arcs, 50000, 700, 100000, 1000000},
        {"a hatch of bulged vertices", ManyOf::BulgedHatch, 100000, 550, 100000, 1000000},
        {"a hatch of arc edges", ManyOf::ArcEdgedHatch, 50000, 650, 100000, 1000000},
        {"an old-style polyline", ManyOf::Vertices, 100000, 450, 99999, 99999},
        {"a long text", ManyOf::LongText, 5 << 20, 300, 1, 1000},
        {"a long multiline text", ManyOf::LongMText, 5 << 20, 400, 1, 1000},
        {"a long multiline text in pieces", ManyOf::LongMTextPieces, 5 << 20, 400, 1, 1000},
        {"long attributes", ManyOf::LongAttributes, 5 << 20, 150, 1, 1000},
        // Each reference and array shows the one shared outline of its block's definition.
        {"references of nested blocks", ManyOf::NestedReferences, 20000, 150, 1000000, ~size_t{0}},
        {"block arrays", ManyOf::BlockArrays, 5000, 200, 1000000, ~size_t{0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = zentatest::manyOfText(c.kind, c.count);
        const zentatest::MemoryBoundRun run = zentatest::runWithinMemory(
            [&] {
                size_t segments = 0;
                const bool opened = zentatest::outlineEachEntity(
                    text,
                    [&](const AcDbEntity*, bool, const AcDbExtents&, const zhost::Segments& own,
                        const std::vector<zhost::ShownOutline>& shown) {
                        segments += own.size();
                        for (const zhost::ShownOutline& piece : shown)
                            segments += piece.segments->size(); // shared, counted per showing
                    });
                if (!opened)
                    return 2;
                return segments >= c.minSegments && segments <= c.maxSegments ? 0 : 3;
            },
            c.boundMb << 20);
        std::printf("%s: %lld MB\n", c.name, run.peakGrowth >> 20);
        EXPECT_TRUE(run.withinBound) << "held " << (run.peakGrowth >> 20) << " MB more";
        EXPECT_EQ(run.exitCode, 0);
    }
}

// The room is one for the whole drawing, whatever kind takes it: after a block array has taken
// it with its cells' placements, an arc is drawn in two chords; alone it is followed finely.
TEST_F(ForeignDrawing, ABlockArrayAndArcsShareOneRoomForOutlines)
{
    const std::string arc = "0\nARC\n8\n0\n10\n0\n20\n-50\n30\n0\n40\n1.5\n50\n10\n51\n350\n";
    const std::string array = "0\nINSERT\n8\n0\n2\nNEST0\n10\n0\n20\n0\n30\n0\n70\n1000\n71\n1000\n"
                              "44\n20\n45\n100\n";
    const std::string head =
        zentatest::nestedBlocksText(1) + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const std::string tail = "0\nENDSEC\n0\nEOF\n";
    for (const bool afterArray : {false, true}) {
        SCOPED_TRACE(afterArray ? "after a block array" : "alone");
        size_t arcSegments = 0;
        std::string error;
        ASSERT_TRUE(zentatest::outlineEachEntity(
            head + (afterArray ? array : "") + arc + tail,
            [&](const AcDbEntity*, bool measured, const AcDbExtents& extents,
                const zhost::Segments& own, const std::vector<zhost::ShownOutline>&) {
                if (measured && extents.maxPoint().y < -40.0) // the arc, below the array
                    arcSegments = own.size();
            },
            &error))
            << error;
        EXPECT_EQ(arcSegments, afterArray ? 2u : 31u);
    }
}

// Curves with no extent (an arc of radius 0, alone or as a hatch's edge) open and outline nothing.
TEST_F(ForeignDrawing, CurvesWithoutExtentOpenAndOutlineNothing)
{
    const std::string text =
        "0\nSECTION\n2\nENTITIES\n0\nARC\n8\n0\n10\n1\n20\n1\n30\n0\n40\n0\n50\n0\n51\n90\n"
        "0\nHATCH\n100\nAcDbEntity\n8\n0\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n"
        "230\n1\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n1\n72\n2\n10\n0\n20\n0\n40\n0\n50\n0\n"
        "51\n90\n73\n1\n97\n0\n75\n0\n76\n1\n98\n0\n0\nENDSEC\n0\nEOF\n";
    size_t entities = 0, segments = 0;
    std::string error;
    ASSERT_TRUE(zentatest::outlineEachEntity(
        text,
        [&](const AcDbEntity*, bool, const AcDbExtents&, const zhost::Segments& own,
            const std::vector<zhost::ShownOutline>&) {
            ++entities;
            segments += own.size();
        },
        &error))
        << error;
    EXPECT_EQ(entities, 2u);
    EXPECT_EQ(segments, 0u);
}

// The memory a drawing needs, counted before reading: a file past the limit is refused before
// its groups take memory, and what opening takes stays within the count.
#include "dxf_file_fixture.h"

#include <sys/mman.h>

#include "dxf_foreign.h"
#include "hostiledrawings.h"
#include "memorybound.h"

using dxffile::DxfFile;

TEST_F(DxfFile, ADrawingThatWouldTakeMoreThanTheMemoryLimitIsRefusedBeforeReading)
{
    // Bare lines, far under the file size limit, enough to pass the memory limit.
    const unsigned long long records =
        static_cast<unsigned long long>(zhost::kMaxDxfMemory) / zhost::kDxfBytesPerRecord + 1000;
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    text.reserve(text.size() + records * 7 + 32);
    for (unsigned long long i = 0; i < records; ++i)
        text += "0\nLINE\n";
    text += "  0\nENDSEC\n  0\nEOF\n";
    ASSERT_LT(static_cast<long long>(text.size()), zhost::kMaxDxfFileSize / 4);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "many.dxf"));
    EXPECT_EQ(db, nullptr);
    EXPECT_NE(error.find("many.dxf: the drawing would need more than 4096 MB of memory to open"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("the limit is 4096 MB"), std::string::npos) << error;
    // Refused before the groups took memory.
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64L * 1024) << "KB";
}

// The count before reading takes a record's code as the reader does, however it is spelled, and
// a string by its size: a file cannot pass the limit by spelling its codes "00" or by holding its
// bulk in a few long strings.
TEST_F(DxfFile, TheMemoryCountedBeforeReadingTakesWhatTheReaderTakes)
{
    const std::string records = "0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nENDSEC\n0\nEOF\n";
    const zhost::DxfMemoryNeed plain = zhost::dxfMemoryNeed(records);
    EXPECT_EQ(plain.records, 4u);
    EXPECT_EQ(plain.groups, 6u);
    EXPECT_EQ(plain.stringBytes, 0u);
    for (const char* spelled : {"00", " 0", "\t0", "0\t", "0\r", "  000 ", "-0"}) {
        SCOPED_TRACE(spelled);
        std::string text = records;
        text.replace(text.find("0\nLINE"), 1, spelled);
        const zhost::DxfMemoryNeed need = zhost::dxfMemoryNeed(text);
        EXPECT_EQ(need.records, 4u);
        EXPECT_GE(need.bytes, plain.bytes);
        // The reader takes it as a record too: the line opens.
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "spelled.dxf"));
        ASSERT_NE(db, nullptr) << error;
    }
    // Not a record's code: a group of another code, a value.
    for (const char* other : {"10", "0.5", "O"}) {
        std::string text = records;
        text.replace(text.find("0\nLINE"), 1, other);
        EXPECT_EQ(zhost::dxfMemoryNeed(text).records, 3u) << other;
    }
    // A long string counts by its bytes past those a group holds in itself.
    const std::string text =
        "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n" + std::string(1000, 'A') + "\n0\nENDSEC\n0\nEOF\n";
    const zhost::DxfMemoryNeed need = zhost::dxfMemoryNeed(text);
    EXPECT_EQ(need.stringBytes, 1000u - 15u);
    EXPECT_GE(need.bytes, plain.bytes + 985 * zhost::kDxfBytesPerStringByte);
    // The groups of a record of many (a hatch of many bulges) count again, a record of few not.
    for (const unsigned long long vertices : {300ull, 400ull}) {
        std::string hatch = "0\nSECTION\n2\nENTITIES\n0\nHATCH\n";
        for (unsigned long long i = 0; i < vertices; ++i)
            hatch += "10\n1\n20\n2\n42\n1\n";
        hatch += "0\nENDSEC\n0\nEOF\n";
        EXPECT_EQ(zhost::dxfMemoryNeed(hatch).groupsOfMany, vertices == 400 ? 1200u : 0u);
    }
    // A hatch of a million bulges counts each of its groups at what the reader holds for it
    // (so one of the size limit, 30 million, is refused: 17 GB).
    {
        std::string hatch = "0\nSECTION\n2\nENTITIES\n0\nHATCH\n";
        for (int i = 0; i < 1000000; ++i)
            hatch += "10\n1\n20\n2\n42\n1\n";
        hatch += "0\nENDSEC\n0\nEOF\n";
        const zhost::DxfMemoryNeed bulges = zhost::dxfMemoryNeed(hatch);
        EXPECT_EQ(bulges.groupsOfMany, 3000000u);
        EXPECT_GE(bulges.bytes,
                  3000000 * (zhost::kDxfBytesPerGroup + zhost::kDxfBytesPerGroupOfMany));
    }
    // Ten million bare lines are refused, however their codes are spelled.
    for (const char* spelled : {"0", "00"}) {
        std::string many = "0\nSECTION\n2\nENTITIES\n";
        const std::string line = std::string(spelled) + "\nLINE\n";
        many.reserve(many.size() + line.size() * 10000000 + 32);
        for (int i = 0; i < 10000000; ++i)
            many += line;
        many += "0\nENDSEC\n0\nEOF\n";
        EXPECT_GT(zhost::dxfMemoryNeed(many).bytes,
                  static_cast<unsigned long long>(zhost::kMaxDxfMemory))
            << spelled;
    }
}

// What opening a million bare lines may add to the process: a release build's zenta-host peaks
// at 445 MB on them, ezdxf at 451 MB (each about 28 MB before reading). Under the sanitizers
// every allocation carries guard zones: 787 MB there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DXF_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(DXF_TEST_ADDRESS_SANITIZER)
constexpr long kBareLinesBoundMb = 900;
#else
constexpr long kBareLinesBoundMb = 423;
#endif

TEST_F(DxfFile, AMillionBareLinesOpenWithinTheirMemoryBound)
{
    // Each group is held once while reading: a million records take what their entities need,
    // not copies of the file's text (which once took 80 times the file's size).
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    for (int i = 0; i < 1000000; ++i)
        text += "  0\nLINE\n";
    text += "  0\nENDSEC\n  0\nEOF\n";
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "lines.dxf"));
    ASSERT_NE(db, nullptr) << error;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long grownMb = (after.ru_maxrss - before.ru_maxrss) / 1024;
    std::printf("1,000,000 lines: %ld MB\n", grownMb);
    EXPECT_LT(grownMb, kBareLinesBoundMb);
}

// Every group counts by how the reader holds it: kept as read by section, by the kind of its
// record and, for a kind the model holds, by whether it holds the group; extended data apart; the
// strings the model holds, wide; the records that become symbols (layers, blocks, ...); the
// vertices of lightweight polylines.
TEST_F(DxfFile, EveryGroupCountsByHowTheReaderHoldsIt)
{
    struct Case
    {
        const char* name;
        std::string text;
        unsigned long long kept, packed, beside, xdata, wide, symbols, vertices;
    };
    const std::string entities = "0\nSECTION\n  2\nENTITIES\n";
    const std::string end = "0\nENDSEC\n0\nEOF\n";
    const std::vector<Case> cases = {
        // The header's variables, a class, an object: each group kept (the sections' names too).
        {"header, classes and objects",
         "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n0\nSECTION\n2\nCLASSES\n"
         "0\nCLASS\n1\nX\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nXRECORD\n5\nA\n330\n0\n"
             + end,
         8, 0, 0, 0, 0, 0, 0},
        // A line: handle, layer, points held; a thickness and a comment kept beside; its
        // extended data held apart; its layer's name and application's wide.
        {"a line",
         entities + "0\nLINE\n5\nA\n8\n0\n10\n0\n20\n0\n39\n2\n999\nnote\n1001\nAPP\n" + end, 1, 0,
         2, 1, 4, 0, 0},
        // A reference's block name names no section.
        {"a reference and a line",
         entities + "0\nINSERT\n2\nB\n10\n0\n20\n0\n0\nLINE\n39\n2\n" + end, 1, 0, 1, 0, 1, 0, 0},
        // An arc is kept whole, every group packed with it, its extended data held apart; a
        // multiline text keeps its width as given beside what the model holds.
        {"an arc and a multiline text",
         entities + "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n1001\nAPP\n1070\n1\n0\nMTEXT\n41\n0\n1\nx\n"
             + end,
         1, 4, 1, 2, 4, 0, 0},
        // A layer the model holds (its extended data apart); a linetype it keeps as read, with
        // its extended data.
        {"tables",
         "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n62\n1\n290\n0\n72\n1\n"
         "1001\nAPP\n0\nLTYPE\n2\nDASHED\n3\n__\n1001\nAPP\n0\nENDTAB\n"
             + end,
         5, 0, 1, 1, 4, 1, 0},
        // The records around what the model holds keep every group but their handle, owner and
        // markers (a SEQEND's layer as a rule that of what it closes); a block's extended data is
        // its block's, an ENDBLK's and a SEQEND's kept with them; a vertex's packed with its
        // polyline.
        {"blocks and sequences",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\nA\n330\nB\n100\nAcDbEntity\n67\n1\n8\nL\n2\nX\n"
         "70\n0\n10\n0\n1001\nAPP\n0\nENDBLK\n5\nC\n8\nL\n1001\nAPP\n0\nENDSEC\n"
             + entities
             + "0\nPOLYLINE\n66\n1\n0\nVERTEX\n10\n0\n1001\nAPP\n0\nSEQEND\n5\nD\n8\nL\n62\n1\n"
               "1001\nAPP\n"
             + end,
         2, 3, 7, 1, 5, 1, 0},
        // A lightweight polyline's vertices, each where its X stands.
        {"a lightweight polyline",
         entities + "0\nLWPOLYLINE\n90\n3\n10\n0\n20\n0\n10\n1\n20\n0\n42\n1\n10\n1\n20\n1\n" + end,
         1, 0, 0, 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zhost::DxfMemoryNeed need = zhost::dxfMemoryNeed(c.text);
        EXPECT_EQ(need.keptGroups, c.kept);
        EXPECT_EQ(need.packedGroups, c.packed);
        EXPECT_EQ(need.groupsBeside, c.beside);
        EXPECT_EQ(need.xdataGroups, c.xdata);
        EXPECT_EQ(need.wideChars, c.wide);
        EXPECT_EQ(need.symbols, c.symbols);
        EXPECT_EQ(need.vertices, c.vertices);
    }
}

// The count before reading holds what opening takes for every kind, and holds it tightly. Each
// kind below opens in a child; what it takes (under the sanitizers the heap the reader asked for
// at its peak, each request in the chunk a release build's allocator gives it, as the guard zones
// and quarantine of freed memory take two to four times more; else the growth of the resident
// memory beyond the text it starts with) may not pass the count, nor fall below a share of it.
// For each price of the count one kind is held closely (a group and a kept group by objects of
// 990 groups, a packed group by hatches, a group of a record of many by a hatch of 200,000
// bulges, a group kept beside by texts of 980 groups, extended data and wide strings by lines of
// it, a record by texts on long names, a symbol by block records, a vertex by polylines, a string
// byte by multiline texts): that price lowered to 60% fails here, and so does one raised far past
// what its kind takes. The drawing's room for outlines counts for the kinds that draw curves only.
namespace {

struct CountedKind
{
    const char* name;
    std::function<std::string()> text;
    bool outlines; // takes the room for outlines
    double least;  // the share of the count the kind takes at least
};

const CountedKind kCountedKinds[] = {
    {"ObjectsOf5Groups", [] { return zentatest::keptObjectsText(150000, 5); }, false, 0.6},
    {"ObjectsOf100Groups", [] { return zentatest::keptObjectsText(6000, 100); }, false, 0.75},
    {"ObjectsOf990Groups", [] { return zentatest::keptObjectsText(600, 990); }, false, 0.8},
    {"HatchesOf320Bulges",
     [] { return zentatest::repeatedText(zentatest::ManyOf::BulgedHatch, 320, 1000); }, true, 0.75},
    {"AHatchOf200000Bulges",
     [] { return zentatest::manyOfText(zentatest::ManyOf::BulgedHatch, 200000); }, true, 0.75},
    {"SplinesOf240Points",
     [] { return zentatest::repeatedText(zentatest::ManyOf::SplinePoints, 240, 1000); }, true, 0.7},
    {"TextsOf980Groups",
     [] { return zentatest::repeatedText(zentatest::ManyOf::TextOfManyGroups, 980, 600); }, false,
     0.75},
    {"LinesOf150GroupsOfExtendedData",
     [] { return zentatest::repeatedText(zentatest::ManyOf::LineOfXData, 150, 4000); }, false,
     0.75},
    {"TextsOnLongNames",
     [] { return zentatest::repeatedText(zentatest::ManyOf::TextOnLongNames, 15, 150000); }, false,
     0.7},
    {"BlockRecords", [] { return zentatest::blockRecordsText(100000); }, false, 0.75},
    {"PolylinesOf450Vertices",
     [] { return zentatest::repeatedText(zentatest::ManyOf::LightweightVertices, 450, 1000); },
     false, 0.7},
    {"MultilineTextsOf4000Bytes",
     [] { return zentatest::repeatedText(zentatest::ManyOf::LongMText, 4000, 3000); }, false, 0.7},
    {"BareLines", [] { return zentatest::manyOfText(zentatest::ManyOf::BareLines, 200000); }, false,
     0.5},
};

class CountedKindTest : public DxfFile, public ::testing::WithParamInterface<CountedKind>
{
};

} // namespace

TEST_P(CountedKindTest, OpeningTakesWhatTheCountSays)
{
    const CountedKind& kind = GetParam();
    const std::string text = kind.text();
    const zhost::DxfMemoryNeed need = zhost::dxfMemoryNeed(text);
    const long long count =
        static_cast<long long>(need.bytes - text.size())
        - (kind.outlines ? 0 : static_cast<long long>(zhost::detail::OutlineRoom::kBytes));
    const bool sanitizers = zentatest::heapPeakDuring([] {}) >= 0;
    std::fflush(stdout); // what is printed goes out once, not again from the child
    auto* heap = static_cast<long long*>(::mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE,
                                                MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(heap, MAP_FAILED);
    *heap = -1;
    const zentatest::MemoryBoundRun run = zentatest::runWithinMemory(
        [&] {
            bool opened = false;
            *heap = zentatest::heapPeakDuring([&] {
                std::string error;
                std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error));
                opened = db != nullptr;
            });
            return opened ? 0 : 2;
        },
        // Under the sanitizers the resident memory only guards against a run away: their guard
        // zones and quarantine of freed memory (256 MB) take far more than the heap.
        sanitizers ? 4 * count + (512LL << 20) : count + (count >> 3));
    const long long taken = sanitizers ? *heap : run.peakGrowth;
    ::munmap(heap, sizeof(long long));
    std::printf("%s: %lld MB taken of %lld MB counted (%.2f)\n", kind.name, taken >> 20,
                count >> 20, static_cast<double>(taken) / static_cast<double>(count));
    EXPECT_TRUE(run.withinBound) << (run.peakGrowth >> 20) << " MB of " << (count >> 20);
    EXPECT_EQ(run.exitCode, 0) << "2: not opened";
    EXPECT_LE(taken, count);
    // The resident memory may find pages the process held before: a looser share.
    EXPECT_GE(static_cast<double>(taken),
              kind.least * (sanitizers ? 1.0 : 0.8) * static_cast<double>(count));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CountedKindTest, ::testing::ValuesIn(kCountedKinds),
                         [](const ::testing::TestParamInfo<CountedKind>& kind) {
                             return std::string(kind.param.name);
                         });

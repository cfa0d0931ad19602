// Reading ASCII DXF into a new database.
//
// The file is first read whole into sections and records, checking the structure; only a file
// that passes becomes a database, built through the ordinary database calls so that every rule
// (names, layers, extended data) holds for it as for a drawing made by hand.
#include "dxf_read.h"
#include "zhost_files.h"

namespace zhost::dxfread {

void Builder::run()
{
    const std::vector<Tag>& version = headerVar("$ACADVER");
    m_version = version.empty() ? std::string() : upper(trim(version.front().value()));
    if (m_version >= "AC1021") {
        m_codepage = zhost::DxfCodepage::kUtf8;
    } else {
        const std::vector<Tag>& cp = headerVar("$DWGCODEPAGE");
        std::string page = cp.empty() ? std::string() : upper(trim(cp.front().value()));
        m_codepage =
            page == "ANSI_1251" ? zhost::DxfCodepage::kAnsi1251 : zhost::DxfCodepage::kAnsi1252;
    }

    keepFileParts();
    m_layers[L"0"] = ZDb::impl(m_db).layerZero;
    m_styles[L"standard"] = ZDb::impl(m_db).standardStyle;
    regApps();
    layers();
    styles();
    blockRecords();

    checkReferenceCycles();
    // Checked once for the whole file: the appends below need not walk the graph again.
    struct Checked
    {
        Checked() { ZDb::referencesChecked() = true; }
        ~Checked() { ZDb::referencesChecked() = false; }
    } checked;

    const ZDb::DbImpl& impl = ZDb::impl(m_db);
    for (const Block& b : m_parsed.blocks) {
        std::wstring key = ZDb::fold(textOr(b.begin.body(), 2, L""));
        auto it = m_blocks.find(key);
        if (it == m_blocks.end())
            continue;
        fill(it->second, b.entities);
    }
    fill(impl.modelSpace, m_parsed.entities, 0);
    fill(impl.paperSpace, m_parsed.entities, 1);
    // What each block holds as read, beside its flags as read: the flags go back while it holds
    // the same.
    for (const Block& b : m_parsed.blocks) {
        const auto it = m_blocks.find(ZDb::fold(textOr(b.begin.body(), 2, L"")));
        if (const auto* rec = it == m_blocks.end()
                                  ? nullptr
                                  : AcDbBlockTableRecord::cast(ZDb::lookup(it->second)))
            m_kept.blockGroups[it->second].push_back(
                {"=", {70, std::to_string(zhost::detail::dxfBlockFlags(rec)), false, {}}});
    }
    resolveForeignHandles();
    resolveXDataLinks();
    foreignTableRecords();
    resolveKeptLinks();
    nameLostLinks();
    for (AcDbObjectId id : m_lockedLayers) {
        Opened<AcDbLayerTableRecord> layer;
        if (acdbOpenObject(layer.p, id, AcDb::kForWrite) == Acad::eOk)
            layer->setIsLocked(true);
    }

    const std::vector<Tag>& clayer = headerVar("$CLAYER");
    if (!clayer.empty()) {
        auto it = m_layers.find(ZDb::fold(text(clayer.front())));
        if (it != m_layers.end())
            m_db->setClayer(it->second);
    }
    const std::vector<Tag>& style = headerVar("$TEXTSTYLE");
    if (!style.empty()) {
        auto it = m_styles.find(ZDb::fold(text(style.front())));
        if (it != m_styles.end())
            m_db->setTextstyle(it->second);
    }
}

} // namespace zhost::dxfread

using zhost::dxfread::Builder;
using zhost::dxfread::DxfError;
using zhost::dxfread::LeftOut;
using zhost::dxfread::Parsed;
using zhost::dxfread::Parser;

namespace {

// With textOwned, the text is the reader's to give back as it goes (a file read whole).
AcDbDatabase* loadText(const std::string& text, bool textOwned, std::string* error,
                       const std::string& source, std::vector<std::string>* leftOut)
{
    const size_t size = text.size(); // the text may be given back as it is read
    try {
        Parser parser(text, source, textOwned);
        Parsed parsed = parser.run();
        auto db = std::make_unique<AcDbDatabase>();
        LeftOut lost;
        Builder(db.get(), parsed, parser, lost).run();
        zhost::keptDrawing(db.get()).textSize = size;
        if (leftOut)
            *leftOut = lost.lines();
        return db.release();
    } catch (const DxfError& e) {
        if (error)
            *error = e.what();
    } catch (const std::exception& e) {
        if (error)
            *error = source + ": " + e.what();
    }
    return nullptr;
}

} // namespace

AcDbDatabase* zhost::loadDxfText(const std::string& text, std::string* error,
                                 const std::string& source, std::vector<std::string>* leftOut)
{
    return loadText(text, false, error, source, leftOut);
}

AcDbDatabase* zhost::loadDxf(const std::string& path, std::string* error,
                             std::vector<std::string>* leftOut)
{
    // A device, a pipe or a folder would be read until memory runs out, or not at all.
    std::string bytes;
    long long size = 0;
    std::string reason;
    std::string failure;
    switch (readRegularFile(path, kMaxDxfFileSize, bytes, &size, &reason)) {
    case ReadResult::Ok:
        return loadText(bytes, true, error, "\"" + path + "\"", leftOut);
    case ReadResult::Missing:
        failure = "\"" + path + "\" does not exist";
        break;
    case ReadResult::NotRegular:
        failure = "\"" + path + "\" is not a drawing file";
        break;
    case ReadResult::TooLarge:
        failure = "\"" + path + "\" is too large to open (" + std::to_string(size >> 20)
                  + " MB; the limit is " + std::to_string(kMaxDxfFileSize >> 20) + " MB)";
        break;
    case ReadResult::Unreadable:
        failure = "cannot read \"" + path + "\": " + reason;
        break;
    }
    if (error)
        *error = failure;
    return nullptr;
}

std::string zhost::unitsNotice(AcDbDatabase* db, const std::string& file)
{
    static const char* const names[] = {"",
                                        "inches",
                                        "feet",
                                        "miles",
                                        "millimetres",
                                        "centimetres",
                                        "metres",
                                        "kilometres",
                                        "microinches",
                                        "mils",
                                        "yards",
                                        "angstroms",
                                        "nanometres",
                                        "microns",
                                        "decimetres",
                                        "decametres",
                                        "hectometres",
                                        "gigametres",
                                        "astronomical units",
                                        "light years",
                                        "parsecs",
                                        "US survey feet",
                                        "US survey inches",
                                        "US survey yards",
                                        "US survey miles"};
    if (!db)
        return std::string();
    for (const auto& [name, groups] : keptDrawing(db).header) {
        if (name != "$INSUNITS" || groups.empty())
            continue;
        char* end = nullptr;
        const long units = std::strtol(groups.front().value.c_str(), &end, 10);
        if (units <= 0 || units == 5 || units >= static_cast<long>(std::size(names)))
            return std::string();
        return "The units of " + file + " are " + names[units] + "; ZENTA draws 1 unit = 10 mm.";
    }
    return std::string();
}

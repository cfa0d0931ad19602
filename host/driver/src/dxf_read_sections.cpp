// Reading ASCII DXF: the sections, and the tables built into the database.
#include "dxf_read.h"

#include <set>

namespace zhost::dxfread {

// Reads every group first, then walks the file section by section: each section must open with a
// 0/SECTION group followed by a group 2 name, and the name picks how its records are gathered into
// m_parsed. The walk stops at a 0/EOF group, so nothing after EOF is looked at. The collected
// result is moved out on return.
Parsed Parser::run()
{
    tokenize();
    bool sawEof = false;
    bool sawSection = false;
    while (!atEnd()) {
        const Tag& t = next("EOF");
        std::string type = upper(trim(t.value()));
        // Values are compared after trim and upper, so " eof" also ends the file.
        if (t.code == 0 && type == "EOF") {
            sawEof = true;
            break;
        }
        // Any group here other than 0/SECTION is fatal. The message depends on whether a section
        // has already been seen, so a file that does not begin with SECTION is reported as not
        // being DXF at all.
        if (t.code != 0 || type != "SECTION")
            fail(lineOf(t), sawSection
                                ? "expected SECTION or EOF, found \"" + shortValue(t.value()) + "\""
                                : "this is not a DXF file (no SECTION at the start)");
        sawSection = true;
        const Tag& nameTag = next("the section name");
        if (nameTag.code != 2)
            fail(lineOf(nameTag), "a section without a name");
        std::string name = upper(trim(nameTag.value()));
        // var holds the last group 9 name, and each following value is appended under it. A name
        // that appears twice keeps the place of its first appearance in headerOrder and gathers
        // both sets of values: 9 $X, 1 a, 9 $X, 1 b gives header["$X"] = {a, b} with $X listed
        // once.
        if (name == "HEADER") {
            std::string var;
            while (true) {
                const Tag& h = next("the end of the HEADER section");
                if (h.code == 0) {
                    if (upper(trim(h.value())) != "ENDSEC")
                        fail(lineOf(h), "section HEADER is not closed by ENDSEC");
                    break;
                }
                if (h.code == 9) {
                    var = upper(trim(h.value()));
                    if (m_parsed.header.try_emplace(var).second)
                        m_parsed.headerOrder.push_back(var);
                    continue;
                }
                // A value that comes before any group 9 has no variable to belong to.
                if (var.empty())
                    fail(lineOf(h), "a header value without a variable name");
                m_parsed.header[var].push_back(h);
            }
        } else if (name == "TABLES") {
            // Only one table can be open at a time. The name comes from the first group 2 of the
            // TABLE record. tables[table] creates the list even for a table with no records, and a
            // second TABLE with the same name replaces the head while its records join the same
            // list.
            std::vector<Record> recs = records(name);
            std::string table;
            for (const Record& r : recs) {
                if (r.type == "TABLE") {
                    if (!table.empty())
                        fail(r.line, "table " + table + " is not closed by ENDTAB");
                    for (const Tag& t2 : r.tags)
                        if (t2.code == 2) {
                            table = upper(trim(t2.value()));
                            break;
                        }
                    if (table.empty())
                        fail(r.line, "a table without a name");
                    m_parsed.tables[table];
                    m_parsed.tableHeads.insert_or_assign(table, entity(r));
                } else if (r.type == "ENDTAB") {
                    if (table.empty())
                        fail(r.line, "ENDTAB without TABLE");
                    table.clear();
                } else {
                    // A record is accepted only between TABLE and ENDTAB; it is stored under the
                    // table that is open.
                    if (table.empty())
                        fail(r.line, std::string(r.type) + " outside of a table");
                    m_parsed.tables[table].push_back(entity(r));
                }
            }
            if (!table.empty())
                fail(recs.empty() ? 0 : recs.back().line,
                     "table " + table + " is not closed by ENDTAB");
        } else if (name == "BLOCKS") {
            // Every record at this level must be a BLOCK. entitiesSection leaves i on the ENDBLK
            // it stops at without consuming it, so that record becomes b.end and is then stepped
            // over.
            std::vector<Record> recs = records(name);
            for (size_t i = 0; i < recs.size();) {
                const Record& r = recs[i];
                if (r.type != "BLOCK")
                    fail(r.line, std::string(r.type) + " outside of a block definition");
                Block b;
                b.begin = entity(r);
                ++i;
                entitiesSection(recs, i, b.entities, "ENDBLK");
                if (i >= recs.size())
                    fail(r.line, "block definition is not closed by ENDBLK");
                b.end = entity(recs[i]);
                ++i; // ENDBLK
                m_parsed.blocks.push_back(std::move(b));
            }
        } else if (name == "ENTITIES") {
            // With no stop type the whole remainder is entities, and a stray BLOCK or ENDBLK is
            // fatal.
            std::vector<Record> recs = records(name);
            size_t i = 0;
            entitiesSection(recs, i, m_parsed.entities, nullptr);
        } else if (name == "OBJECTS") {
            // Objects and classes are kept as raw records in file order; a repeated section
            // appends to them.
            std::vector<Record> recs = records(name);
            m_parsed.objects.insert(m_parsed.objects.end(), std::make_move_iterator(recs.begin()),
                                    std::make_move_iterator(recs.end()));
        } else if (name == "CLASSES") {
            std::vector<Record> recs = records(name);
            m_parsed.classes.insert(m_parsed.classes.end(), std::make_move_iterator(recs.begin()),
                                    std::make_move_iterator(recs.end()));
        } else {
            // THUMBNAILIMAGE holds bare groups, not records: kept as read.
            m_parsed.otherSections.emplace_back(name, std::vector<Tag>());
            // The reference stays valid because nothing else is added to otherSections while this
            // loop runs.
            std::vector<Tag>& groups = m_parsed.otherSections.back().second;
            while (true) {
                const Tag& s = next(("the end of section " + name).c_str());
                if (s.code != 0) {
                    groups.push_back(s);
                    continue;
                }
                // A 0 group other than ENDSEC, EOF or SECTION is an ordinary group of the section
                // and is kept.
                const std::string marker = upper(trim(s.value()));
                if (marker == "ENDSEC")
                    break;
                if (marker == "EOF" || marker == "SECTION")
                    fail(lineOf(s), "section " + name + " is not closed by ENDSEC");
                groups.push_back(s);
            }
        }
    }
    if (!sawEof)
        fail(lineOf(m_tags.back()), "the file ends without EOF (cut short?)");
    return std::move(m_parsed);
}

// Entities up to stopAt (not consumed) or the end; a reference takes its attributes up to
// SEQEND, an old-style polyline its vertices.
void Parser::entitiesSection(const std::vector<Record>& recs, size_t& i, std::vector<Entity>& out,
                             const char* stopAt)
{
    // The reserve is made only when the rest of recs all belongs to out. It is an upper bound,
    // because attributes and vertices go to m_parsed.parts instead.
    if (!stopAt)
        out.reserve(out.size() + recs.size() - i);
    while (i < recs.size()) {
        const Record& r = recs[i];
        // The stop record is checked before the BLOCK and ENDBLK checks, so the ENDBLK closing a
        // block is not treated as out of place.
        if (stopAt && r.type == stopAt)
            return;
        if (stopAt && r.type == "BLOCK")
            fail(r.line, "the block definition before this one is not closed by ENDBLK");
        if (r.type == "BLOCK" || r.type == "ENDBLK")
            fail(r.line, std::string(r.type) + " out of place");
        if (r.type == "SEQEND" || r.type == "VERTEX" || r.type == "ATTRIB")
            fail(r.line, std::string(r.type) + " without the entity it belongs to");
        Entity e = entity(r);
        ++i;
        bool follows = false;
        // The last group 66 wins, because the loop does not break. An INSERT without 66, or with
        // 66 = 0, takes no attributes, so an ATTRIB after it fails at the check above on the next
        // pass.
        if (r.type == "INSERT" || r.type == "POLYLINE") {
            for (const Tag& t : e.body())
                if (t.code == 66)
                    follows = trim(t.value()) != "0";
            // A polyline's vertices always follow it.
            follows = follows || r.type == "POLYLINE";
        }
        if (follows) {
            const char* part = r.type == "INSERT" ? "ATTRIB" : "VERTEX";
            while (i < recs.size() && recs[i].type == part) {
                // The parts of one entity are pushed one after another with nothing in between, so
                // partFirst plus partCount index them in m_parsed.parts; makeForeign reads them
                // back as parts[partFirst + k].
                if (e.partCount == 0)
                    e.partFirst = static_cast<uint32_t>(m_parsed.parts.size());
                m_parsed.parts.push_back(entity(recs[i]));
                ++e.partCount;
                ++i;
            }
            // SEQEND is required even when no part follows. For example, a POLYLINE directly
            // followed by SEQEND gives partCount 0 and passes.
            if (i >= recs.size() || recs[i].type != "SEQEND")
                fail(r.line,
                     std::string(r.type) + ": its " + part + " list is not closed by SEQEND");
            // The SEQEND record is stored under the line of the entity that owns it, not the line
            // of the SEQEND itself.
            m_parsed.seqEnds.emplace(r.line, entity(recs[i]));
            ++i;
        }
        out.push_back(std::move(e));
    }
}

std::string Builder::describe(const Entity& e) const
{
    std::string out(e.type);
    // Table records and blocks go by their names.
    static const std::set<std::string, std::less<>> namedKinds{
        "APPID", "BLOCK", "BLOCK_RECORD", "DIMSTYLE", "LAYER",
        "LTYPE", "STYLE", "UCS",          "VIEW",     "VPORT"};
    const bool named = namedKinds.count(e.type.str()) != 0;
    if (const Tag* name = named ? find(e.body(), 2) : nullptr)
        out += " \"" + shortValue(zhost::wideToUtf8(text(*name))) + "\"";
    out += " (line " + std::to_string(e.line);
    for (const Tag& t : e.body())
        if (t.code == 5 || t.code == 105) {
            out += ", handle " + shortValue(trim(t.value()));
            break;
        }
    return out + ")";
}

// Turns the entity's extended data into one resbuf chain and appends each node through tail. Once
// a group 1001 names an application that cannot be registered, every group up to the next 1001 is
// skipped.
void Builder::setXData(AcDbObject* obj, const Entity& e)
{
    const TagRange& xdata = e.xdata();
    if (xdata.empty())
        return;
    // Owned from its first node: a value that does not convert throws out of here.
    std::unique_ptr<resbuf, int (*)(resbuf*)> chain(nullptr, acutRelRb);
    resbuf** tail = nullptr;
    bool skipping = false;
    auto add = [&](resbuf* rb) {
        if (!chain)
            chain.reset(rb);
        else
            *tail = rb;
        tail = &rb->rbnext;
    };
    for (size_t i = 0; i < xdata.size(); ++i) {
        const Tag& t = xdata[i];
        if (t.code == 1001) {
            std::wstring app = text(t);
            skipping = ensureApp(app).isNull();
            if (skipping) {
                // The reason stays one text, so a file cannot flood the list with names.
                m_leftOut.add(describe(e) + ", application \"" + shortValue(zhost::wideToUtf8(app))
                                  + "\"",
                              "its extended data is left out: the host cannot register an "
                              "application of that name");
                continue;
            }
            resbuf* rb = acutNewRb(1001);
            acutNewString(app.c_str(), rb->resval.rstring);
            add(rb);
            continue;
        }
        if (skipping)
            continue;
        int c = t.code;
        // Y and Z groups that follow their X group are consumed by the point case below and never
        // reach this check. Only lone ones, and group 1004, are dropped here.
        if (c == 1004 || (c >= 1020 && c <= 1039)) {
            m_leftOut.add(describe(e), "extended data group " + std::to_string(c)
                                           + " left out: the host keeps no "
                                           + (c == 1004 ? "binary data" : "lone coordinates"));
            continue;
        }
        switch (zhost::rbKind(c)) {
        case zhost::RbKind::kString: {
            resbuf* rb = acutNewRb(c);
            acutNewString(text(t).c_str(), rb->resval.rstring);
            add(rb);
            break;
        }
        case zhost::RbKind::kPoint: {
            resbuf* rb = acutNewRb(c);
            add(rb);
            rb->resval.rpoint[0] = real(t);
            // The Y and Z groups follow their X group.
            for (int k = 1; k <= 2 && i + 1 < xdata.size() && xdata[i + 1].code == c + 10 * k; ++k)
                rb->resval.rpoint[k] = real(xdata[++i]);
            break;
        }
        case zhost::RbKind::kReal: {
            resbuf* rb = acutNewRb(c);
            add(rb);
            rb->resval.rreal = real(t);
            break;
        }
        case zhost::RbKind::kShort: {
            resbuf* rb = acutNewRb(c);
            add(rb);
            rb->resval.rint = static_cast<short>(integer(t));
            break;
        }
        case zhost::RbKind::kLong: {
            resbuf* rb = acutNewRb(c);
            add(rb);
            rb->resval.rlong = static_cast<Adesk::Int32>(integer(t));
            break;
        }
        // Groups of any other kind are dropped, and no note is made for them.
        default:
            break;
        }
    }
    if (!chain)
        return;
    const Acad::ErrorStatus es = obj->setXData(chain.get());
    // Only data the host accepted and that holds a group 1005 is queued. resolveXDataLinks
    // rewrites those handles once every object exists. The queue keeps a pointer to e, so the
    // parsed entities must outlive that pass.
    if (es == Acad::eOk
        && std::any_of(xdata.begin(), xdata.end(), [](const Tag& t) { return t.code == 1005; }))
        m_xdataLinks.emplace_back(obj->objectId(), &e);
    if (es == Acad::eXdataSizeExceeded)
        m_leftOut.add(describe(e), "its extended data is left out: over the host's limit of "
                                   "16,383 bytes per object");
    else if (es != Acad::eOk)
        m_leftOut.add(describe(e), "its extended data is left out: the host refuses it ("
                                       + std::to_string(static_cast<int>(es)) + ")");
}

// Returns the registered application's id, or null when the name is invalid or cannot be added;
// callers then skip the data. Only successes are cached, by folded name, so a failing name is
// tried again each time it appears.
AcDbObjectId Builder::ensureApp(const std::wstring& name)
{
    if (!ZDb::validSymbolName(name.c_str()))
        return AcDbObjectId::kNull;
    std::wstring key = ZDb::fold(name);
    auto it = m_apps.find(key);
    if (it != m_apps.end())
        return it->second;
    Opened<AcDbRegAppTable> apps;
    if (m_db->getRegAppTable(apps.p, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId::kNull;
    AcDbObjectId id;
    // An application that is already in the table, for example one registered by an earlier group
    // 1001, is reused rather than added twice.
    if (apps->getAt(name.c_str(), id) != Acad::eOk) {
        auto rec = std::make_unique<AcDbRegAppTableRecord>();
        rec->setName(name.c_str());
        if (apps->add(id, rec.get()) != Acad::eOk)
            return AcDbObjectId::kNull;
        rec.release()->close();
    }
    m_apps[key] = id;
    return id;
}

// Registers each APPID record and keeps its handle, groups and extended data. Records whose name
// cannot be registered are dropped without a note.
void Builder::regApps()
{
    for (const Entity& e : table("APPID")) {
        if (e.type != "APPID")
            continue;
        std::wstring name = textOr(e.body(), 2, L"");
        // ACAD is the host's own; it is registered when some data uses it.
        if (ZDb::fold(name) == L"acad") {
            // The handle of the ACAD record is remembered for writing, and 0 stands for none or an
            // unparsable one.
            if (!parseHandle(ownHandle(e.body()), m_kept.acadApp))
                m_kept.acadApp = 0;
            continue;
        }
        AcDbObjectId id = ensureApp(name);
        if (id.isNull())
            continue;
        noteHandle(e, id);
        keepGroups(id, e, false);
        if (e.xdata().empty())
            continue;
        Opened<AcDbRegAppTableRecord> rec;
        if (acdbOpenObject(rec.p, id, AcDb::kForWrite) == Acad::eOk)
            setXData(rec.p, e);
    }
}

// A negative group 62 means the layer is off, and its absolute value is the colour. For example,
// -5 gives colour 5 with the layer off, and no 62 gives 7. A group 420 true colour takes
// precedence over the index. An index of 0 or 256 without 420 leaves the colour unchanged.
void Builder::applyLayer(AcDbLayerTableRecord* layer, const Entity& e)
{
    const TagRange& b = e.body();
    long colour = intOr(b, 62, 7);
    AcCmColor c;
    if (const Tag* tc = find(b, 420)) {
        layer->setColor(trueColour(*tc, std::labs(colour)));
    } else if (std::labs(colour) >= 1 && std::labs(colour) <= 255) {
        c.setColorIndex(static_cast<Adesk::UInt16>(std::labs(colour)));
        layer->setColor(c);
    }
    layer->setIsOff(colour < 0);
    long flags = intOr(b, 70, 0);
    layer->setIsFrozen((flags & 1) != 0);
    // Locked once the drawing is built: the links of what lies on it are resolved before.
    if ((flags & 4) != 0)
        m_lockedLayers.push_back(layer->objectId());
    else
        layer->setIsLocked(false);
    std::wstring linetype = textOr(b, 6, L"");
    if (!linetype.empty())
        layer->setLinetypeName(linetype.c_str());
    long weight = intOr(b, 370, AcDb::kLnWtByLwDefault);
    // ByLayer and ByBlock are not used for a layer's own weight. If group 370 is missing, the
    // default weight applies.
    if (validLineWeight(weight) && weight != AcDb::kLnWtByLayer && weight != AcDb::kLnWtByBlock)
        layer->setLineWeight(static_cast<AcDb::LineWeight>(weight));
    layer->setIsPlottable(intOr(b, 290, 1) != 0);
    setXData(layer, e);
}

// Goes through the layer records in file order. A layer that already exists, such as "0", is
// updated in place. A new one is added and then handed to Opened. A layer that cannot be added is
// skipped, so entities naming it reach layerFor.
void Builder::layers()
{
    Opened<AcDbLayerTable> layerTable;
    if (m_db->getLayerTable(layerTable.p, AcDb::kForWrite) != Acad::eOk)
        m_parser.fail(0, "cannot open the layer table");
    for (const Entity& e : table("LAYER")) {
        if (e.type != "LAYER")
            continue;
        std::wstring name = textOr(e.body(), 2, L"");
        if (!ZDb::validSymbolName(name.c_str())) {
            // The host could not name it; its entities go on layer "0".
            m_leftOut.add(describe(e), "left out: the host cannot name a layer so; its entities "
                                       "go on layer \"0\"");
            continue;
        }
        AcDbObjectId id;
        if (layerTable->getAt(name.c_str(), id) == Acad::eOk) {
            Opened<AcDbLayerTableRecord> layer;
            if (acdbOpenObject(layer.p, id, AcDb::kForWrite) == Acad::eOk)
                applyLayer(layer.p, e);
        } else {
            auto layer = std::make_unique<AcDbLayerTableRecord>();
            layer->setName(name.c_str());
            if (layerTable->add(id, layer.get()) != Acad::eOk)
                continue;
            Opened<AcDbLayerTableRecord> added;
            added.p = layer.release();
            applyLayer(added.p, e);
        }
        m_layers[ZDb::fold(name)] = id;
        noteHandle(e, id);
        keepGroups(id, e, false);
    }
}

// The result is cached under the requested name even when it falls back to layer "0", so the
// fallback is decided once per name. m_layers[L"0"] relies on layers() having recorded layer "0".
AcDbObjectId Builder::layerFor(const std::wstring& name)
{
    std::wstring key = ZDb::fold(name);
    auto it = m_layers.find(key);
    if (it != m_layers.end())
        return it->second;
    AcDbObjectId id;
    if (ZDb::validSymbolName(name.c_str())) {
        // An entity may name a layer the table lacks; the host makes it, as CAD programs do.
        Opened<AcDbLayerTable> layerTable;
        if (m_db->getLayerTable(layerTable.p, AcDb::kForWrite) == Acad::eOk
            && layerTable->getAt(name.c_str(), id) != Acad::eOk) {
            auto layer = std::make_unique<AcDbLayerTableRecord>();
            layer->setName(name.c_str());
            if (layerTable->add(id, layer.get()) == Acad::eOk)
                layer.release()->close();
            else
                id = AcDbObjectId::kNull;
        }
    }
    if (id.isNull())
        id = m_layers[L"0"];
    m_layers[key] = id;
    return id;
}

// Applies each non-shape STYLE record to an existing or new text style. A negative height and a
// non-positive width factor are ignored, so the values the style already has stay in place.
void Builder::styles()
{
    Opened<AcDbTextStyleTable> styleTable;
    if (m_db->getTextStyleTable(styleTable.p, AcDb::kForWrite) != Acad::eOk)
        m_parser.fail(0, "cannot open the text style table");
    for (const Entity& e : table("STYLE")) {
        if (e.type != "STYLE")
            continue;
        // A shape file's style is no text style: kept as read, for the linetypes drawn with it.
        if (intOr(e.body(), 70, 0) & 1)
            continue;
        std::wstring name = textOr(e.body(), 2, L"");
        if (!ZDb::validSymbolName(name.c_str())) {
            m_leftOut.add(describe(e), "left out: the host cannot name a text style so; its "
                                       "texts use \"Standard\"");
            continue;
        }
        auto apply = [&](AcDbTextStyleTableRecord* s) {
            double size = realOr(e.body(), 40, 0.0);
            if (size >= 0)
                s->setTextSize(size);
            double xscale = realOr(e.body(), 41, 1.0);
            if (xscale > 0)
                s->setXScale(xscale);
            if (const Tag* font = find(e.body(), 3))
                s->setFileName(text(*font).c_str());
            setXData(s, e);
        };
        AcDbObjectId id;
        if (styleTable->getAt(name.c_str(), id) == Acad::eOk) {
            Opened<AcDbTextStyleTableRecord> s;
            if (acdbOpenObject(s.p, id, AcDb::kForWrite) == Acad::eOk)
                apply(s.p);
        } else {
            auto s = std::make_unique<AcDbTextStyleTableRecord>();
            s->setName(name.c_str());
            if (styleTable->add(id, s.get()) != Acad::eOk)
                continue;
            Opened<AcDbTextStyleTableRecord> added;
            added.p = s.release();
            apply(added.p);
        }
        m_styles[ZDb::fold(name)] = id;
        noteHandle(e, id);
        keepGroups(id, e, false);
    }
}

// Uses group 7, or "Standard" when it is missing. An unknown name falls back to the Standard style
// read from the file, and then to the database's current text style.
AcDbObjectId Builder::styleFor(TagRange body)
{
    std::wstring name = textOr(body, 7, L"Standard");
    auto it = m_styles.find(ZDb::fold(name));
    if (it != m_styles.end())
        return it->second;
    it = m_styles.find(L"standard");
    return it != m_styles.end() ? it->second : m_db->textstyle();
}

// Pairs BLOCK_RECORD entries with BLOCK definitions by folded name, so a block present in only one
// of the two still gets a record. Definitions are built in the order their names are first seen:
// records first, then blocks.
void Builder::blockRecords()
{
    struct Def
    {
        std::wstring name;
        const Entity* record = nullptr; // BLOCK_RECORD entry
        const Block* block = nullptr;   // BLOCK ... ENDBLK
    };
    std::vector<Def> defs;
    std::unordered_map<std::wstring, size_t> byName;
    // The returned reference must be used before def is called again, because push_back may move
    // the vector.
    auto def = [&](const std::wstring& name) -> Def& {
        std::wstring key = ZDb::fold(name);
        auto it = byName.find(key);
        if (it != byName.end())
            return defs[it->second];
        byName[key] = defs.size();
        defs.push_back({name});
        return defs.back();
    };
    for (const Entity& e : table("BLOCK_RECORD")) {
        if (e.type != "BLOCK_RECORD")
            continue;
        const std::wstring name = textOr(e.body(), 2, L"");
        if (name.empty())
            m_leftOut.add(describe(e), "left out: a block record without a name");
        else
            def(name).record = &e;
    }
    for (const Block& b : m_parsed.blocks) {
        std::wstring name = textOr(b.begin.body(), 2, L"");
        if (name.empty())
            m_parser.fail(b.begin.line, "a block definition without a name");
        Def& d = def(name);
        if (d.block)
            m_parser.fail(b.begin.line,
                          "block \"" + zhost::wideToUtf8(name) + "\" is defined twice");
        d.block = &b;
    }

    const ZDb::DbImpl& impl = ZDb::impl(m_db);
    Opened<AcDbBlockTable> blockTable;
    if (m_db->getBlockTable(blockTable.p, AcDb::kForWrite) != Acad::eOk)
        m_parser.fail(0, "cannot open the block table");
    for (const Def& d : defs) {
        std::wstring key = ZDb::fold(d.name);
        AcDbObjectId id;
        // The spaces map onto the database's own records, in either spelling. Their origin is
        // never set from the file.
        if (key == L"*model_space" || key == L"$model_space") {
            id = impl.modelSpace;
        } else if (key == L"*paper_space" || key == L"$paper_space") {
            id = impl.paperSpace;
        } else if (!ZDb::validSymbolName(d.name.c_str())) {
            // Anonymous blocks ("*D1" of a dimension, "*U2"), other layouts: no command could
            // make such a name, but the drawing keeps them under it.
            auto* rec = new AcDbBlockTableRecord;
            // ZDb::addRecord takes names that validSymbolName rejects.
            ZDb::addRecord(blockTable.p, rec, d.name);
            id = rec->objectId();
        } else {
            auto rec = std::make_unique<AcDbBlockTableRecord>();
            rec->setName(d.name.c_str());
            // Unlike a layer or a style, a block that cannot be added stops the read.
            if (blockTable->add(id, rec.get()) != Acad::eOk)
                m_parser.fail(d.block ? d.block->begin.line : 0,
                              "block \"" + zhost::wideToUtf8(d.name) + "\" cannot be added");
            rec.release()->close();
        }
        m_blocks[key] = id;
        Opened<AcDbBlockTableRecord> rec;
        if (acdbOpenObject(rec.p, id, AcDb::kForWrite) != Acad::eOk)
            continue;
        if (d.block && id != impl.modelSpace && id != impl.paperSpace)
            rec->setOrigin(pointOr(d.block->begin.body(), 10, AcGePoint3d::kOrigin));
        if (d.record) {
            setXData(rec.p, *d.record);
            noteHandle(*d.record, id);
            keepGroups(id, *d.record, false);
        }
        if (d.block) {
            noteHandle(d.block->begin, id);
            keepGroups(id, d.block->begin, false);
            keepGroups(id, d.block->end, false);
            // The BLOCK handle was already checked by noteHandle. The ENDBLK handle has no
            // noteHandle of its own, so it is checked here. The pair is kept when either handle is
            // nonzero.
            unsigned long long begin = 0, end = 0;
            if (!parseHandle(ownHandle(d.block->begin.body()), begin))
                begin = 0;
            if (!parseHandle(ownHandle(d.block->end.body()), end) || end == 0) {
                checkOwnHandle(describe(d.block->end), ownHandle(d.block->end.body()));
                end = 0;
            }
            if (begin != 0 || end != 0)
                m_kept.blockEnds[id] = {begin, end};
        }
        // The BLOCK's extended data is set after the record's.
        if (d.block)
            setXData(rec.p, d.block->begin);
    }
}

} // namespace zhost::dxfread

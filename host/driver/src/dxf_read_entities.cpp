// Reading ASCII DXF: the entities the host models.
#include "dxf_read.h"

#include <algorithm>
#include <set>

namespace zhost::dxfread {

void Builder::common(AcDbEntity* ent, const Entity& e)
{
    const TagRange& b = e.body();
    if (const Tag* tc = find(b, 420)) {
        // Programs that read no true colours see the index beside it, as before.
        const Tag* ci = find(b, 62);
        ent->setColor(trueColour(*tc, ci ? std::labs(integer(*ci)) : 256));
    } else if (const Tag* ci = find(b, 62)) {
        long index = std::labs(integer(*ci));
        if (index <= 256)
            ent->setColorIndex(static_cast<Adesk::UInt16>(index));
    }
    std::wstring linetype = textOr(b, 6, L"");
    if (!linetype.empty())
        ent->setLinetype(linetype.c_str());
    long weight = intOr(b, 370, AcDb::kLnWtByLayer);
    if (validLineWeight(weight))
        ent->setLineWeight(static_cast<AcDb::LineWeight>(weight));
    if (intOr(b, 60, 0) != 0)
        ent->setVisibility(AcDb::kInvisible);
}

// Layer and extended data, once the entity is in the database (and open for write).
void Builder::finish(AcDbEntity* ent, const Entity& e)
{
    // The layer defaults to "0", and it is set only here because this runs after the entity is in
    // the database.
    ent->setLayer(layerFor(textOr(e.body(), 8, L"0")), false, true);
    setXData(ent, e);
    if (e.embeddedObject)
        m_leftOut.add(describe(e), "its embedded object (group 101) is left out");
}

// Group 280 of an attribute (definition): the lock flag; from AutoCAD 2010 on a version number
// comes first.
bool Builder::lockFlag(TagRange body) const
{
    // Every 280 in the body is collected in order, because which one carries the flag depends on
    // the file's version.
    std::vector<const Tag*> values;
    for (const Tag& t : body)
        if (t.code == 280)
            values.push_back(&t);
    // The versions are compared as strings. For "AC1024" and later the first 280 is the version
    // number and the second is the flag: values 0 then 1 mean locked. Older files take the last
    // 280.
    if (m_version >= "AC1024")
        return values.size() >= 2 && integer(*values[1]) != 0;
    return !values.empty() && integer(*values.back()) != 0;
}

// The tag values are decoded together with the file's code page. Whatever string view the decoder
// passes to the callback is handed on to m_parser.giveBack.
std::string Builder::utf8Text(const std::vector<const Tag*>& tags) const
{
    std::vector<std::string_view> pieces;
    pieces.reserve(tags.size());
    for (const Tag* t : tags)
        pieces.push_back(t->value());
    return zhost::dxfDecodeToUtf8(pieces, m_codepage,
                                  [&](std::string_view read) { m_parser.giveBack(read); });
}

// TEXT, ATTDEF and attributes all use this. With attribute set, the vertical mode is read from 74
// rather than 73.
void Builder::textFields(AcDbText* t, const Entity& e, bool attribute)
{
    const TagRange& b = e.body();
    // m_spelled is set from this entity before its text is decoded and taken.
    m_spelled = spelledAsRead(e);
    AcGePoint3d position = pointOr(b, 10, AcGePoint3d::kOrigin);
    t->setPosition(position);
    const Tag* value = find(b, 1);
    ZDb::takeTextUtf8(t, value ? utf8Text({value}) : std::string());
    // A missing height gives 2.5. A zero or negative height leaves the object's own height in
    // place.
    double height = realOr(b, 40, 2.5);
    if (height > 0)
        t->setHeight(height);
    // DXF stores angles in degrees, and the object wants radians.
    t->setRotation(realOr(b, 50, 0.0) * kDegToRad);
    double factor = realOr(b, 41, 1.0);
    if (factor > 0)
        t->setWidthFactor(factor);
    t->setTextStyle(styleFor(b));
    long h = intOr(b, 72, 0);
    long v = intOr(b, attribute ? 74 : 73, 0);
    // Out-of-range modes become 0, so 72=7 gives horizontal mode 0.
    t->setHorizontalMode(static_cast<AcDb::TextHorzMode>(h >= 0 && h <= 5 ? h : 0));
    t->setVerticalMode(static_cast<AcDb::TextVertMode>(v >= 0 && v <= 3 ? v : 0));
    // Without group 11, the alignment point equals the position.
    t->setAlignmentPoint(pointOr(b, 11, position));
}

// Builds a detached entity by DXF type. Entities placed beyond model space, and unknown types, are
// kept as foreign entities. Every result then gets colour, linetype, weight and visibility from
// common(); layer and extended data wait for finish() once fill() has appended it.
std::unique_ptr<AcDbEntity> Builder::make(const Entity& e)
{
    const TagRange& b = e.body();
    std::unique_ptr<AcDbEntity> ent;
    if (placedBeyondModel(e)) {
        ent = makeForeign(e); // kept as read, drawn where it stands
    } else if (e.type == "LINE") {
        ent = std::make_unique<AcDbLine>(pointOr(b, 10, AcGePoint3d::kOrigin),
                                         pointOr(b, 11, AcGePoint3d::kOrigin));
    } else if (e.type == "LWPOLYLINE") {
        auto pl = std::make_unique<AcDbPolyline>();
        struct V
        {
            // A width of -1 marks "not given", so the constant width in group 43 applies instead.
            double x = 0, y = 0, bulge = 0, w0 = -1, w1 = -1;
        };
        std::vector<V> vs;
        double constant = realOr(b, 43, 0.0);
        // Each 10 starts a vertex, and 20, 40, 41 and 42 fill the latest one. Codes seen before
        // the first 10 are dropped. For example, 10,20,42,10,20 yields two vertices, the first
        // with a bulge.
        for (const Tag& t : b) {
            switch (t.code) {
            case 10:
                vs.emplace_back();
                vs.back().x = real(t);
                break;
            case 20:
                if (!vs.empty())
                    vs.back().y = real(t);
                break;
            case 40:
                if (!vs.empty())
                    vs.back().w0 = real(t);
                break;
            case 41:
                if (!vs.empty())
                    vs.back().w1 = real(t);
                break;
            case 42:
                if (!vs.empty())
                    vs.back().bulge = real(t);
                break;
            default:
                break;
            }
        }
        for (const V& v : vs)
            pl->addVertexAt(pl->numVerts(), AcGePoint2d(v.x, v.y), v.bulge,
                            v.w0 >= 0 ? v.w0 : constant, v.w1 >= 0 ? v.w1 : constant);
        // Bit 1 of group 70 marks a closed polyline.
        pl->setClosed((intOr(b, 70, 0) & 1) != 0);
        pl->setElevation(realOr(b, 38, 0.0));
        ent = std::move(pl);
    } else if (e.type == "CIRCLE") {
        // Groups 210/220/230 give the extrusion direction, defaulting to +Z. A zero vector is
        // replaced so that normalize has a direction.
        AcGeVector3d n(realOr(b, 210, 0.0), realOr(b, 220, 0.0), realOr(b, 230, 1.0));
        if (n.isZeroLength())
            n = AcGeVector3d::kZAxis;
        n.normalize();
        AcGePoint3d c = pointOr(b, 10, AcGePoint3d::kOrigin);
        // When the normal is +Z the circle's coordinate system is the world, so the centre is used
        // unchanged.
        if (!(n.x == 0.0 && n.y == 0.0 && n.z > 0.0)) {
            // From the circle's own coordinate system to the world.
            const double limit = 1.0 / 64.0;
            // This is the DXF arbitrary axis rule. For n=(0,0,-1), both |x| and |y| are under
            // 1/64, so ax=Y×n=(-1,0,0) and ay=n×ax=(0,1,0). A centre of (2,3,4) therefore becomes
            // (-2,3,-4) in world coordinates.
            AcGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
                                  ? AcGeVector3d::kYAxis.crossProduct(n)
                                  : AcGeVector3d::kZAxis.crossProduct(n);
            ax.normalize();
            AcGeVector3d ay = n.crossProduct(ax).normal();
            c = AcGePoint3d::kOrigin + ax * c.x + ay * c.y + n * c.z;
        }
        double r = realOr(b, 40, 1.0);
        // A zero or negative radius becomes 1.
        ent = std::make_unique<AcDbCircle>(c, n, r > 0 ? r : 1.0);
    } else if (e.type == "TEXT") {
        auto t = std::make_unique<AcDbText>();
        textFields(t.get(), e, false);
        ent = std::move(t);
    } else if (e.type == "ATTDEF") {
        auto d = std::make_unique<AcDbAttributeDefinition>();
        textFields(d.get(), e, true);
        d->setTag(textOr(b, 2, L"").c_str());
        d->setPrompt(textOr(b, 3, L"").c_str());
        long flags = intOr(b, 70, 0);
        d->setInvisible((flags & 1) != 0);
        d->setConstant((flags & 2) != 0);
        d->setVerifiable((flags & 4) != 0);
        d->setPreset((flags & 8) != 0);
        long length = intOr(b, 73, 0);
        // A field length outside 0..65535 becomes 0 instead of wrapping in the cast.
        d->setFieldLength(static_cast<Adesk::UInt16>(length >= 0 && length <= 0xFFFF ? length : 0));
        d->setLockPositionInBlock(lockFlag(b));
        ent = std::move(d);
    } else if (e.type == "MTEXT") {
        auto mt = std::make_unique<AcDbMText>();
        m_spelled = spelledAsRead(e);
        mt->setLocation(pointOr(b, 10, AcGePoint3d::kOrigin));
        // The pieces (3) joined, then the last (1), as UTF-8 (a long text is held so until it is
        // asked for).
        std::vector<const Tag*> pieces;
        // All 3 pieces are taken in order, and the single 1 goes last. So 3:"ab", 3:"cd", 1:"ef"
        // gives "abcdef".
        for (const Tag& t : b)
            if (t.code == 3)
                pieces.push_back(&t);
        if (const Tag* last = find(b, 1))
            pieces.push_back(last);
        ZDb::takeContentsUtf8(mt.get(), utf8Text(pieces));
        double height = realOr(b, 40, 2.5);
        if (height > 0)
            mt->setTextHeight(height);
        double width = realOr(b, 41, 0.0);
        // A width of 0 is accepted, and only a negative width is skipped.
        if (width >= 0)
            mt->setWidth(width);
        // Attachment values outside 1..9 fall back to 1.
        long attach = intOr(b, 71, 1);
        mt->setAttachment(
            static_cast<AcDbMText::AttachmentPoint>(attach >= 1 && attach <= 9 ? attach : 1));
        // An explicit angle in 50 wins. Otherwise the direction vector 11/21 gives the angle, so
        // 11=0 and 21=1 give π/2.
        if (find(b, 50))
            mt->setRotation(realOr(b, 50, 0.0) * kDegToRad);
        else if (find(b, 11))
            mt->setRotation(std::atan2(realOr(b, 21, 0.0), realOr(b, 11, 1.0)));
        mt->setTextStyle(styleFor(b));
        ent = std::move(mt);
    } else if (e.type == "INSERT") {
        std::wstring name = textOr(b, 2, L"");
        // Block names are matched in folded form, the same form m_blocks is keyed by.
        std::wstring key = ZDb::fold(name);
        auto it = m_blocks.find(key);
        if (it == m_blocks.end())
            m_parser.fail(e.line, "a reference to block \"" + zhost::wideToUtf8(name)
                                      + "\", which the file does not define");
        auto ref =
            std::make_unique<AcDbBlockReference>(pointOr(b, 10, AcGePoint3d::kOrigin), it->second);
        // A zero scale on an axis becomes 1. A negative scale is kept as given.
        double sx = realOr(b, 41, 1.0), sy = realOr(b, 42, 1.0), sz = realOr(b, 43, 1.0);
        ref->setScaleFactors(
            AcGeScale3d(sx != 0 ? sx : 1.0, sy != 0 ? sy : 1.0, sz != 0 ? sz : 1.0));
        ref->setRotation(realOr(b, 50, 0.0) * kDegToRad);
        ent = std::move(ref);
    } else {
        ent = makeForeign(e); // kinds the host does not model: kept as read
    }
    common(ent.get(), e);
    return ent;
}

namespace {

// True when any group of the foreign entity, or of any of its parts, is a handle.
bool hasLinks(const zhost::ForeignEntity* e)
{
    const auto link = [](const zhost::ForeignGroupView& g) { return g.isHandle; };
    return std::any_of(e->groups().begin(), e->groups().end(), link)
           || std::any_of(e->parts().begin(), e->parts().end(), [&](const zhost::ForeignRecord& p) {
                  return std::any_of(p.groups.begin(), p.groups.end(), link);
              });
}

} // namespace

// An onlySpace below zero takes every entity; otherwise 0 means model space (group 67 absent or 0)
// and 1 means paper space. The block is opened for write only when at least one entity qualifies.
void Builder::fill(AcDbObjectId spaceId, const std::vector<Entity>& entities, int onlySpace)
{
    const auto inSpace = [&](const Entity& e) {
        return onlySpace < 0 || (intOr(e.body(), 67, 0) != 0 ? 1 : 0) == onlySpace;
    };
    if (std::none_of(entities.begin(), entities.end(), inSpace))
        return;
    Opened<AcDbBlockTableRecord> space;
    if (acdbOpenObject(space.p, spaceId, AcDb::kForWrite) != Acad::eOk)
        m_parser.fail(0, "cannot open a block for writing");
    // For each entity the steps run in order: build, append, finish, note its handle, keep its
    // groups, queue foreign links, take its SEQEND, then add its attributes.
    for (const Entity& entity : entities) {
        if (!inSpace(entity))
            continue;
        const Entity* e = &entity;
        std::unique_ptr<AcDbEntity> ent = make(*e);
        if (!ent)
            continue;
        Acad::ErrorStatus es = space->appendAcDbEntity(ent.get());
        // A self-reference gets its own message before the general failure.
        if (es == Acad::eSelfReference)
            m_parser.fail(e->line, "a block that contains a reference to itself");
        if (es != Acad::eOk)
            m_parser.fail(e->line, std::string(e->type) + " cannot be added to the drawing");
        // Once appended, the entity is released from the unique_ptr and held through Opened from
        // here on.
        Opened<AcDbEntity> added;
        added.p = ent.release();
        finish(added.p, *e);
        noteHandle(*e, added->objectId());
        const auto* foreign = zhost::ForeignEntity::cast(added.p);
        keepGroups(added->objectId(), *e, foreign != nullptr);
        // This stores a pointer into entities, so that vector must stay alive and unchanged until
        // the links are resolved.
        if (foreign && hasLinks(foreign))
            m_foreign.emplace_back(added->objectId(), e); // its links are resolved at the end
        // A SEQEND is found by the line of the entity it ends. A nonzero handle of its own is
        // kept; any other handle goes to checkOwnHandle.
        if (const auto seqEnd = m_parsed.seqEnds.find(e->line); seqEnd != m_parsed.seqEnds.end()) {
            unsigned long long h = 0;
            const std::string own = ownHandle(seqEnd->second.body());
            if (parseHandle(own, h) && h != 0)
                m_kept.seqEnds.emplace(added->objectId(), h);
            else
                checkOwnHandle(describe(seqEnd->second), own);
            keepGroups(added->objectId(), seqEnd->second, false, e);
        }
        auto* ref = AcDbBlockReference::cast(added.p);
        if (!ref)
            continue;
        // The reference's attributes are the parts partFirst to partFirst+partCount-1.
        for (uint32_t k = 0; k < e->partCount; ++k) {
            const Entity& a = m_parsed.parts[e->partFirst + k];
            auto att = std::make_unique<AcDbAttribute>();
            const TagRange& ab = a.body();
            long flags = intOr(ab, 70, 0);
            {
                // Constant, verifiable and preset come only from a definition.
                AcDbAttributeDefinition flagsFrom;
                // A temporary definition carries the flags, because an attribute takes them only
                // through setAttributeFromBlock. The identity matrix moves nothing, and textFields
                // then sets position and text.
                flagsFrom.setInvisible((flags & 1) != 0);
                flagsFrom.setConstant((flags & 2) != 0);
                flagsFrom.setVerifiable((flags & 4) != 0);
                flagsFrom.setPreset((flags & 8) != 0);
                flagsFrom.setLockPositionInBlock(lockFlag(ab));
                att->setAttributeFromBlock(&flagsFrom, AcGeMatrix3d::kIdentity);
            }
            textFields(att.get(), a, true);
            att->setTag(textOr(ab, 2, L"").c_str());
            // common() runs before the append, and finish() runs after it, matching the order used
            // for entities.
            common(att.get(), a);
            if (ref->appendAttribute(att.get()) != Acad::eOk)
                m_parser.fail(a.line, "an attribute cannot be added to its reference");
            Opened<AcDbAttribute> addedAtt;
            addedAtt.p = att.release();
            finish(addedAtt.p, a);
            noteHandle(a, addedAtt->objectId());
            keepGroups(addedAtt->objectId(), a, false);
        }
    }
}

// Refuses a block that reaches itself through its references, in one walk over every block
// (a check per appended reference would make large drawings quadratic).
void Builder::checkReferenceCycles()
{
    // An edge is one INSERT: the folded block name it names, and its line for the error.
    struct Edge
    {
        std::wstring to;
        int line;
    };
    std::unordered_map<std::wstring, std::vector<Edge>> edges;
    const auto addInserts = [&](const std::wstring& from, const Entity& e) {
        if (e.type == "INSERT")
            edges[from].push_back({ZDb::fold(textOr(e.body(), 2, L"")), e.line});
    };
    // The names $model_space and $paper_space are mapped to the * forms, so these blocks and the
    // top-level entities share one node.
    for (const Block& b : m_parsed.blocks) {
        const std::wstring key = ZDb::fold(textOr(b.begin.body(), 2, L""));
        for (const Entity& e : b.entities)
            addInserts(key == L"$model_space"   ? L"*model_space"
                       : key == L"$paper_space" ? L"*paper_space"
                                                : key,
                       e);
    }
    // Top-level entities hang from *paper_space when group 67 is nonzero, and from *model_space
    // otherwise.
    for (const Entity& e : m_parsed.entities)
        addInserts(intOr(e.body(), 67, 0) != 0 ? L"*paper_space" : L"*model_space", e);
    // Targets are mapped the same way, so an INSERT naming $model_space reaches the *model_space
    // node.
    for (auto& from : edges)
        for (Edge& edge : from.second)
            if (edge.to == L"$model_space")
                edge.to = L"*model_space";
            else if (edge.to == L"$paper_space")
                edge.to = L"*paper_space";

    // Depth-first with an explicit stack: 1 on the path, 2 done.
    std::unordered_map<std::wstring, int> state;
    // State 0 means unvisited. state[] inserts 0 for a name not seen before.
    for (const auto& root : edges) {
        if (state[root.first] != 0)
            continue;
        // Each stack entry is a node, held through a pointer to its key in edges, plus the index
        // of its next edge to follow.
        std::vector<std::pair<const std::wstring*, size_t>> path{{&root.first, 0}};
        state[root.first] = 1;
        while (!path.empty()) {
            auto& [node, next] = path.back();
            const auto found = edges.find(*node);
            // A node with no outgoing edges, or with every edge followed, is finished and popped.
            if (found == edges.end() || next >= found->second.size()) {
                state[*node] = 2;
                path.pop_back();
                continue;
            }
            const Edge& edge = found->second[next++];
            int& seen = state[edge.to];
            // An edge back to a node still on the path closes a cycle. With A→B and B→A, the walk
            // marks A, then B, and B's edge to A fails at B's INSERT line.
            if (seen == 1)
                m_parser.fail(edge.line, "a block that contains a reference to itself");
            if (seen == 0) {
                seen = 1;
                // A target that inserts nothing is finished at once, without being pushed.
                const auto target = edges.find(edge.to);
                if (target != edges.end())
                    path.push_back({&target->first, 0});
                else
                    seen = 2;
            }
        }
    }
}

} // namespace zhost::dxfread

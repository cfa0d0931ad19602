// Writing ASCII DXF: the entities.
#include "dxf_write.h"

#include <algorithm>
#include <cstdint>

namespace zhost::dxfwrite {

// Opens an entity record: its kept groups are begun, then type, handle, the kept reactor and
// dictionary links, owner and the common AcDbEntity properties. Defaults (model space, ByLayer
// linetype and line weight, visible) are left out. The kept groups stay open so the subclass
// markers and keptValue() calls of the caller still see them.
void Writer::entityHead(const char* type, const AcDbEntity* e, unsigned long long h,
                        unsigned long long owner, bool paper)
{
    // Must come before any tag, so that keptHead(), marker() and keptValue() work on this entity's
    // kept groups rather than the previous object's.
    beginKept(e->objectId());
    tag(0, type);
    handle(5, h);
    keptHead();
    handle(330, owner);
    marker("AcDbEntity");
    if (paper)
        integer(67, 1);
    str(8, e->layer().wstring());
    if (e->linetype() != L"ByLayer")
        str(6, e->linetype().wstring());
    colour(e->color(), false, false);
    if (e->lineWeight() != AcDb::kLnWtByLayer)
        integer(370, static_cast<int>(e->lineWeight()));
    if (e->visibility() == AcDb::kInvisible)
        integer(60, 1);
}

// Shared by TEXT, ATTDEF and ATTRIB: insertion point, height, string, rotation, width factor,
// style, horizontal mode and alignment point, each left out where it holds the default.
void Writer::textBody(const AcDbText* t)
{
    marker("AcDbText");
    // A text placed by its alignment point keeps the insertion point read with it while that
    // point stays where it was read.
    const std::string* read[6];
    int k = 0;
    // Takes the read point values here, before anything else can take them, so endKept() will not
    // write them again.
    for (int code : {10, 20, 30, 11, 21, 31})
        read[k++] = keptValue(code, true);
    const AcGePoint3d align = t->alignmentPoint();
    const auto same = [](const std::string* value, double v) {
        return value && std::strtod(value->c_str(), nullptr) == v;
    };
    // Example: read 10=1.0, 20=1.0, 11=5.0, 21=2.0 and no 31, with the alignment point still
    // (5,2,0): the read 10/20 go out and 30 becomes "0.0". Move the alignment point to (6,2,0) and
    // position() is written instead. The comparison is exact after strtod.
    if (!t->isDefaultAlignment() && read[0] && read[1] && same(read[3], align.x)
        && same(read[4], align.y) && (read[5] ? same(read[5], align.z) : align.z == 0.0)) {
        tag(10, *read[0]);
        tag(20, *read[1]);
        tag(30, read[2] ? *read[2] : "0.0");
    } else {
        point(10, t->position());
    }
    real(40, t->height());
    // A long text the file gave goes out as it is held, never made wide.
    const std::shared_ptr<const std::string> held = ZDb::heldUtf8(t);
    // The lambda runs only when a kept spelling exists, so the UTF-8 conversion is skipped for
    // texts the file did not give.
    if (const std::string* spelled = spelledAsRead(
            1, [&] { return held ? *held : zhost::wideToUtf8(t->textString().wstring()); }))
        tag(1, *spelled);
    else if (held)
        encodedTag(1, *held);
    else
        str(1, t->textString().wstring());
    if (t->rotation() != 0.0)
        angle(50, t->rotation());
    if (t->widthFactor() != 1.0)
        real(41, t->widthFactor());
    // A missing or erased style record is written as Standard.
    str(7, recordName(t->textStyle(), L"Standard"));
    if (t->horizontalMode() != AcDb::kTextLeft)
        integer(72, static_cast<int>(t->horizontalMode()));
    // The kept 11/21/31 values are taken so endKept() does not write them beside the point written
    // here.
    if (!t->isDefaultAlignment()) {
        for (int code : {11, 21, 31})
            keptValue(code); // an alignment point read with the text before it was aligned
        point(11, t->alignmentPoint());
    }
}

// The kept value is taken even when it no longer decodes to now(), so a stale spelling is dropped
// rather than written by endKept(). now() is called only when a kept value exists.
const std::string* Writer::spelledAsRead(int code, const std::function<std::string()>& now)
{
    const std::string* spelled = keptValue(code, true);
    return spelled && zhost::dxfDecodeUtf8(*spelled) == now() ? spelled : nullptr;
}

void Writer::textString(int code, const std::wstring& value)
{
    if (const std::string* spelled = spelledAsRead(code, [&] { return zhost::wideToUtf8(value); }))
        tag(code, *spelled);
    else
        str(code, value);
}

// Groups kept as read go out as they came, links under the handles of this file.
void Writer::foreignGroups(const std::vector<zhost::ForeignGroup>& groups)
{
    for (const zhost::ForeignGroup& g : groups)
        foreignGroup(g);
}

void Writer::foreignGroups(const zhost::ForeignGroups& groups)
{
    for (const zhost::ForeignGroupView g : groups)
        foreignGroup(g);
}

void Writer::foreignGroup(const zhost::ForeignGroupView& g)
{
    // Link groups are rewritten under this file's handles, 0 when the target is gone; other groups
    // are copied verbatim.
    if (g.isHandle)
        handle(g.code, linkTarget(g));
    else
        tag(g.code, g.value);
}

// Carets and control characters count as 2, since the file spells each as a caret pair. A whole
// character goes into one piece, so a pair is never split. Example: 249 plain characters then '^'
// gives 251 > 250, so the 249 go out as a 3 group and the caret starts the last piece. 300 plain
// characters give 250 as 3, then 50 as 1. Empty input gives one empty 1 group.
void Writer::contentsPieces(std::string_view utf8)
{
    size_t start = 0, chars = 0;
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        const char32_t c = zhost::nextUtf8(utf8, i);
        const size_t width = c == U'^' || c < 0x20 ? 2 : 1;
        if (chars + width > 250) {
            encodedTag(3, utf8.substr(start, at - start));
            start = at;
            chars = 0;
        }
        chars += width;
    }
    encodedTag(1, utf8.substr(std::min(start, utf8.size())));
}

// Closes the run of records that follow an entity (attributes, vertices).
// Its own properties as read (colour, linetype, a layer of its own), else those of what it
// closes.
void Writer::seqEnd(const AcDbEntity* e, unsigned long long owner, bool paper)
{
    // SEQEND's kept groups and handle are held under the id of the entity it closes.
    const auto groups = m_kept.seqEndGroups.find(e->objectId());
    beginKept(groups == m_kept.seqEndGroups.end() ? nullptr : &groups->second);
    tag(0, "SEQEND");
    const auto kept = m_kept.seqEnds.find(e->objectId());
    handle(5, keptHandle(kept != m_kept.seqEnds.end() ? kept->second : 0));
    keptHead();
    handle(330, owner);
    marker("AcDbEntity");
    // A SEQEND read from the file keeps its own space flag: it gets 67 only when it was read with
    // one, never from paper.
    const bool read = kept != m_kept.seqEnds.end() || groups != m_kept.seqEndGroups.end();
    if (const std::string* space = keptValue(67))
        tag(67, *space);
    else if (paper && !read)
        integer(67, 1);
    if (const std::string* layer = keptValue(8))
        tag(8, *layer);
    else
        str(8, e->layer().wstring());
    // Writes the remaining kept groups, such as a colour or linetype the SEQEND was read with.
    endKept();
}

// Attribute definitions and attributes are tested before AcDbText, so any that AcDbText::cast
// would also accept take their own branch. Branches that return write their extended data
// themselves, or none, and skip the xdata(e) at the end.
void Writer::entity(const AcDbEntity* e, unsigned long long owner, bool paper)
{
    unsigned long long h = handleOf(e->objectId());
    if (auto* line = AcDbLine::cast(e)) {
        entityHead("LINE", e, h, owner, paper);
        marker("AcDbLine");
        point(10, line->startPoint());
        point(11, line->endPoint());
    } else if (auto* pl = AcDbPolyline::cast(e)) {
        entityHead("LWPOLYLINE", e, h, owner, paper);
        marker("AcDbPolyline");
        unsigned int n = pl->numVerts();
        integer(90, n);
        // Only the closed bit comes from the database; the other bits of 70 stay as read.
        flags(70, pl->isClosed() ? 1 : 0, 1);
        if (pl->elevation() != 0.0)
            real(38, pl->elevation());
        // One width for every segment goes out as the constant width, as CAD programs write it.
        bool widths = false;
        bool constant = true;
        double first = 0, ignored = 0;
        if (n > 0)
            pl->getWidthsAt(0, first, ignored);
        for (unsigned int i = 0; i < n; ++i) {
            double w0 = 0, w1 = 0;
            pl->getWidthsAt(i, w0, w1);
            widths = widths || w0 != 0.0 || w1 != 0.0;
            constant = constant && w0 == first && w1 == first;
        }
        // Examples: every vertex (0.5,0.5) gives 43 0.5 and no per-vertex widths. All zero, or no
        // vertices, gives 43 0.0. A taper (0,1) leaves constant false, so each vertex gets 40/41.
        if (constant) {
            real(43, first);
            widths = false;
        }
        for (unsigned int i = 0; i < n; ++i) {
            AcGePoint2d p;
            double bulge = 0, w0 = 0, w1 = 0;
            pl->getPointAt(i, p);
            pl->getBulgeAt(i, bulge);
            pl->getWidthsAt(i, w0, w1);
            real(10, p.x);
            real(20, p.y);
            if (widths) {
                real(40, w0);
                real(41, w1);
            }
            if (bulge != 0.0)
                real(42, bulge);
        }
    } else if (auto* c = AcDbCircle::cast(e)) {
        entityHead("CIRCLE", e, h, owner, paper);
        marker("AcDbCircle");
        AcGeVector3d n = c->normal();
        AcGePoint3d center = c->center();
        // A non-Z normal needs the centre projected onto the OCS axes (ax, ay, n), and only then
        // is the extrusion 210 written.
        if (isZAxis(n)) {
            point(10, center);
        } else {
            // The centre goes in the circle's own coordinate system.
            AcGeVector3d ax = ocsXAxis(n);
            AcGeVector3d ay = n.crossProduct(ax).normal();
            AcGeVector3d v = center.asVector();
            point(10, v.dotProduct(ax), v.dotProduct(ay), v.dotProduct(n));
        }
        real(40, c->radius());
        if (!isZAxis(n))
            point(210, n.x, n.y, n.z);
    } else if (auto* def = AcDbAttributeDefinition::cast(e)) {
        entityHead("ATTDEF", e, h, owner, paper);
        textBody(def);
        marker("AcDbAttributeDefinition");
        // The version codes have the same length, so string order matches version order.
        if (m_version >= "AC1024")
            integer(280, 0); // the version of the record, before the lock flag
        textString(3, def->prompt().wstring());
        textString(2, def->tag().wstring());
        // Bits: 1 invisible, 2 constant, 4 verify, 8 preset.
        integer(70, (def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0)
                        | (def->isVerifiable() ? 4 : 0) | (def->isPreset() ? 8 : 0));
        if (def->fieldLength() != 0)
            integer(73, def->fieldLength());
        if (def->verticalMode() != AcDb::kTextBase)
            integer(74, static_cast<int>(def->verticalMode()));
        integer(280, def->lockPositionInBlock() ? 1 : 0);
    } else if (AcDbAttribute::cast(e)) {
        // Written after their INSERT, under the reference's handle.
        return; // attributes go with their reference
    } else if (auto* text = AcDbText::cast(e)) {
        entityHead("TEXT", e, h, owner, paper);
        textBody(text);
        marker("AcDbText");
        if (text->verticalMode() != AcDb::kTextBase)
            integer(73, static_cast<int>(text->verticalMode()));
    } else if (auto* mt = AcDbMText::cast(e)) {
        entityHead("MTEXT", e, h, owner, paper);
        marker("AcDbMText");
        point(10, mt->location());
        real(40, mt->textHeight());
        // No width (no wrapping) goes out as read: as 0 or not at all.
        if (keptValue(41, true) || mt->width() != 0.0)
            real(41, mt->width());
        integer(71, static_cast<int>(mt->attachment()));
        keptOr(72, "1");
        // Pieces spelled otherwise by the file go back as read while they read the same.
        std::vector<const std::string*> pieces;
        // All read 3 pieces and the 1 group are taken. Joined and decoded, they are compared with
        // the current contents; on a mismatch the contents are split anew by contentsPieces().
        while (const std::string* piece = keptValue(3, true))
            pieces.push_back(piece);
        const std::string* last = keptValue(1, true);
        const std::shared_ptr<const std::string> held = ZDb::heldUtf8(mt);
        if (last) {
            std::string joined;
            for (const std::string* piece : pieces)
                joined += *piece;
            joined += *last;
            if (zhost::dxfDecodeUtf8(std::move(joined))
                != (held ? *held : zhost::wideToUtf8(mt->contents().wstring())))
                last = nullptr;
        }
        if (last) {
            for (const std::string* piece : pieces)
                tag(3, *piece);
            tag(1, *last);
        } else if (held) {
            contentsPieces(*held);
        } else {
            contentsPieces(zhost::wideToUtf8(mt->contents().wstring()));
        }
        str(7, recordName(mt->textStyle(), L"Standard"));
        // 11 was read as a direction, so the rotation goes out as a unit vector in the XY plane.
        // The read 21/31 are taken so they are not written again.
        if (keptValue(11)) {
            // Read as a direction: written as one.
            keptValue(21);
            keptValue(31);
            point(11, std::cos(mt->rotation()), std::sin(mt->rotation()), 0.0);
        } else if (mt->rotation() != 0.0) {
            angle(50, mt->rotation());
        }
        keptOr(73, "1");
        keptOr(44, "1.0");
    } else if (auto* ref = AcDbBlockReference::cast(e)) {
        // Erased attributes are dropped. The 66 flag, the ATTRIB records and SEQEND appear only
        // when some remain.
        std::vector<const AcDbAttribute*> atts;
        for (const AcDbAttribute* att : ZDb::attributes(ref))
            if (!att->isErased())
                atts.push_back(att);
        entityHead("INSERT", e, h, owner, paper);
        marker("AcDbBlockReference");
        if (!atts.empty())
            integer(66, 1);
        str(2, recordName(ref->blockTableRecord(), L""));
        point(10, ref->position());
        AcGeScale3d s = ref->scaleFactors();
        if (s.sx != 1.0)
            real(41, s.sx);
        if (s.sy != 1.0)
            real(42, s.sy);
        if (s.sz != 1.0)
            real(43, s.sz);
        if (ref->rotation() != 0.0)
            angle(50, ref->rotation());
        // The INSERT's extended data must precede its ATTRIB records, which follow in the same
        // run.
        xdata(e);
        if (atts.empty())
            return;
        for (const AcDbAttribute* att : atts) {
            // Each ATTRIB is owned by the INSERT's handle, not by the block the INSERT is in.
            entityHead("ATTRIB", att, handleOf(att->objectId()), h, paper);
            textBody(att);
            marker("AcDbAttribute");
            if (m_version >= "AC1024")
                integer(280, 0);
            textString(2, att->tag().wstring());
            integer(70, (att->isInvisible() ? 1 : 0) | (att->isConstant() ? 2 : 0)
                            | (att->isVerifiable() ? 4 : 0) | (att->isPreset() ? 8 : 0));
            if (att->verticalMode() != AcDb::kTextBase)
                integer(74, static_cast<int>(att->verticalMode()));
            integer(280, att->lockPositionInBlock() ? 1 : 0);
            xdata(att);
        }
        seqEnd(e, h, paper);
        return;
    } else if (auto* foreign = zhost::ForeignEntity::cast(e)) {
        // The foreign entity's type and groups go out as read, with links remapped by
        // foreignGroups().
        entityHead(std::string(foreign->dxfType()).c_str(), e, h, owner, paper);
        foreignGroups(foreign->groups());
        xdata(e);
        // An old-style polyline's vertices follow it, closed by SEQEND.
        if (foreign->parts().empty() && foreign->dxfType() != "POLYLINE")
            return;
        for (const zhost::ForeignRecord& part : foreign->parts()) {
            tag(0, part.type());
            // Each part keeps its file handle unless another record already took it.
            handle(5, partHandle(part.handle));
            handle(330, h);
            foreignGroups(part.groups);
        }
        seqEnd(e, h, paper);
        return;
    } else {
        return; // no other kinds exist in the stand-in
    }
    xdata(e);
}

} // namespace zhost::dxfwrite

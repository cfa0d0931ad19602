// The stable text dump of a drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "db_internal.h"
#include "zhost.h"
#include "zhost_foreign.h"

namespace {

// Fixed four decimals keep the dump stable from run to run. A value that rounds to negative zero,
// such as -0.00003, prints as 0.0000 rather than -0.0000.
std::string num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s(buf);
    if (s == "-0.0000")
        s = "0.0000";
    return s;
}

// Each coordinate goes through num, for example (1.0000,-2.5000,0.0000); pt2 does the same for 2D
// points.
std::string pt(const AcGePoint3d& p)
{
    return "(" + num(p.x) + "," + num(p.y) + "," + num(p.z) + ")";
}

std::string pt2(const AcGePoint2d& p)
{
    return "(" + num(p.x) + "," + num(p.y) + ")";
}

// A quoted text with \ " and control characters escaped.
std::string quote(const std::wstring& text)
{
    std::string out = "\"";
    for (ACHAR c : text) {
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == L'\n') {
            out += "\\n";
        } else if (c == L'\t') {
            out += "\\t";
        } else if (c >= 0 && c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += zhost::wideToUtf8(std::wstring(1, c));
        }
    }
    return out + "\"";
}

// Checks run in this order: ByLayer, ByBlock, true colour as rgb(r,g,b), and anything else prints
// its colour index as a bare number.
std::string colour(const AcCmColor& c)
{
    if (c.isByLayer())
        return "ByLayer";
    if (c.isByBlock())
        return "ByBlock";
    if (c.isByColor())
        return "rgb(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + ","
               + std::to_string(c.blue()) + ")";
    return std::to_string(c.colorIndex());
}

std::string recordName(AcDbObjectId id)
{
    // An id that finds no symbol table record prints as none; otherwise the record's name is
    // printed quoted.
    auto* rec = AcDbSymbolTableRecord::cast(ZDb::lookup(id));
    return rec ? quote(ZDb::name(rec)) : std::string("none");
}

std::string justification(const AcDbText* t)
{
    static const char* horz[] = {"left", "center", "right", "aligned", "middle", "fit"};
    static const char* vert[] = {"base", "bottom", "middle", "top"};
    int h = t->horizontalMode(), v = t->verticalMode();
    // Modes outside the tables print as "?". The vertical part is appended only when it is not the
    // baseline, so h=1 v=3 gives center/top, while h=2 on the baseline gives just right.
    std::string s = h >= 0 && h <= 5 ? horz[h] : "?";
    if (v != AcDb::kTextBase)
        s += std::string("/") + (v >= 0 && v <= 3 ? vert[v] : "?");
    return s;
}

// The layer is always shown. Colour, linetype, lineweight and invisibility appear only when they
// differ from ByLayer or visible, so an entity with default properties shows only its layer.
std::string commonProps(const AcDbEntity* e)
{
    std::string s = " layer=" + quote(e->layer().wstring());
    if (!e->color().isByLayer())
        s += " color=" + colour(e->color());
    if (e->linetype() != L"ByLayer")
        s += " linetype=" + quote(e->linetype().wstring());
    if (e->lineWeight() != AcDb::kLnWtByLayer)
        s += " lineweight=" + std::to_string(static_cast<int>(e->lineWeight()));
    if (e->visibility() == AcDb::kInvisible)
        s += " invisible";
    return s;
}

std::string textProps(const AcDbText* t)
{
    std::string s = " text=" + quote(t->textString().wstring()) + " at " + pt(t->position())
                    + " h=" + num(t->height());
    // Justification and alignment point appear only for a non-default alignment, rotation only
    // when not 0 and width factor only when not 1; the style is always shown.
    if (!t->isDefaultAlignment())
        s += " just=" + justification(t) + " align=" + pt(t->alignmentPoint());
    if (t->rotation() != 0.0)
        s += " rot=" + num(t->rotation());
    if (t->widthFactor() != 1.0)
        s += " wf=" + num(t->widthFactor());
    s += " style=" + recordName(t->textStyle());
    return s;
}

// Each application-name group starts a new line, made of the indent and then xdata "APP":, and the
// groups after it are appended as " code=value". A line is written out when the next application
// begins and once after the chain ends. The chain that xData() returned is released with
// acutRelRb.
std::string xdataLines(const AcDbObject* obj, const std::string& indent)
{
    std::string out;
    resbuf* all = obj->xData();
    std::string line;
    for (resbuf* rb = all; rb; rb = rb->rbnext) {
        if (rb->restype == AcDb::kDxfRegAppName) {
            if (!line.empty())
                out += line + "\n";
            line = indent + "xdata " + quote(rb->resval.rstring ? rb->resval.rstring : L"") + ":";
            continue;
        }
        line += " " + std::to_string(rb->restype) + "=";
        switch (zhost::rbKind(rb->restype)) {
        case zhost::RbKind::kString:
            if (rb->restype == 1005) {
                // A link shows what it leads to: handles differ from run to run.
                const AcDbObject* target = zhost::xdataLinkTarget(rb->resval.rstring);
                // When the target is erased or not found, the output depends on whether the handle
                // names a record kept as read: it shows ->kept record if so, else ->none.
                line += target && !target->isErased()
                            ? "->" + zhost::wideToUtf8(target->isA()->name())
                        : zhost::keptRecordLinkHandle(rb->resval.rstring).empty()
                            ? std::string("->none")
                            : std::string("->kept record");
                break;
            }
            line += quote(rb->resval.rstring ? rb->resval.rstring : L"");
            break;
        case zhost::RbKind::kReal:
            line += num(rb->resval.rreal);
            break;
        case zhost::RbKind::kPoint:
            line +=
                pt(AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]));
            break;
        case zhost::RbKind::kShort:
            line += std::to_string(rb->resval.rint);
            break;
        case zhost::RbKind::kLong:
            line += std::to_string(rb->resval.rlong);
            break;
        case zhost::RbKind::kInt64:
            line += std::to_string(rb->resval.mnInt64);
            break;
        default:
            line += "?";
            break;
        }
    }
    if (!line.empty())
        out += line + "\n";
    if (all)
        acutRelRb(all);
    return out;
}

// Builds the entity's own line, then its extended data two spaces deeper. For a block reference it
// then adds each attribute that is not erased, also two spaces deeper, through this same function.
std::string entityLines(const AcDbEntity* e, const std::string& indent)
{
    std::string s = indent;
    // The first matching cast decides the kind. Attribute definitions and attributes are also
    // AcDbText, as their use with textProps and justification shows, so they are tested before
    // TEXT and get their own ATTDEF and ATTRIB lines.
    if (auto* line = AcDbLine::cast(e)) {
        s += "LINE" + commonProps(e) + " " + pt(line->startPoint()) + "-" + pt(line->endPoint());
    } else if (auto* pl = AcDbPolyline::cast(e)) {
        s += "LWPOLYLINE" + commonProps(e) + (pl->isClosed() ? " closed" : " open");
        if (pl->elevation() != 0.0)
            s += " elevation=" + num(pl->elevation());
        s += " [";
        // Each vertex prints as its point, then a bulge and widths only when non-zero, then a
        // closing ';', for example [(0.0000,0.0000); (5.0000,0.0000) b=1.0000;].
        for (unsigned int i = 0; i < pl->numVerts(); ++i) {
            AcGePoint2d p;
            double b = 0, w0 = 0, w1 = 0;
            pl->getPointAt(i, p);
            pl->getBulgeAt(i, b);
            pl->getWidthsAt(i, w0, w1);
            s += (i ? " " : "") + pt2(p);
            if (b != 0.0)
                s += " b=" + num(b);
            if (w0 != 0.0 || w1 != 0.0)
                s += " w=" + num(w0) + "/" + num(w1);
            s += ";";
        }
        s += "]";
    } else if (auto* c = AcDbCircle::cast(e)) {
        s += "CIRCLE" + commonProps(e) + " center=" + pt(c->center()) + " r=" + num(c->radius());
    } else if (auto* def = AcDbAttributeDefinition::cast(e)) {
        s += "ATTDEF tag=" + quote(def->tagConst()) + commonProps(e) + textProps(def);
        if (!def->prompt().isEmpty())
            s += " prompt=" + quote(def->promptConst());
        if (def->isConstant())
            s += " constant";
        if (def->isInvisible())
            s += " invisible-flag";
        if (def->isVerifiable())
            s += " verifiable";
        if (def->isPreset())
            s += " preset";
        if (def->lockPositionInBlock())
            s += " locked";
    } else if (auto* att = AcDbAttribute::cast(e)) {
        s += "ATTRIB " + quote(att->tagConst()) + "=" + quote(att->textStringConst())
             + commonProps(e) + " at " + pt(att->position()) + " h=" + num(att->height());
        if (!att->isDefaultAlignment())
            s += " just=" + justification(att) + " align=" + pt(att->alignmentPoint());
        if (att->rotation() != 0.0)
            s += " rot=" + num(att->rotation());
        if (att->isInvisible())
            s += " invisible-flag";
        if (att->lockPositionInBlock())
            s += " locked";
    } else if (auto* text = AcDbText::cast(e)) {
        s += "TEXT" + commonProps(e) + textProps(text);
    } else if (auto* mt = AcDbMText::cast(e)) {
        s += "MTEXT" + commonProps(e) + " contents=" + quote(mt->contentsConst()) + " at "
             + pt(mt->location()) + " h=" + num(mt->textHeight()) + " width=" + num(mt->width())
             + " attach=" + std::to_string(static_cast<int>(mt->attachment()));
        if (mt->rotation() != 0.0)
            s += " rot=" + num(mt->rotation());
        s += " style=" + recordName(mt->textStyle());
    } else if (auto* ref = AcDbBlockReference::cast(e)) {
        AcGeScale3d sc = ref->scaleFactors();
        s += "INSERT block=" + recordName(ref->blockTableRecord()) + commonProps(e) + " at "
             + pt(ref->position());
        // A scale of 1 on every axis is left out.
        if (sc != AcGeScale3d(1.0))
            s += " scale=(" + num(sc.sx) + "," + num(sc.sy) + "," + num(sc.sz) + ")";
        if (ref->rotation() != 0.0)
            s += " rot=" + num(ref->rotation());
    } else if (auto* foreign = zhost::ForeignEntity::cast(e)) {
        // Kept as read: its kind, what it carries and where it lies.
        s += std::string(foreign->dxfType()) + commonProps(e) + " kept as read ("
             + std::to_string(foreign->groups().size()) + " groups";
        // The part count is labelled with the type of the first part only.
        if (!foreign->parts().empty())
            s += ", " + std::to_string(foreign->parts().size()) + " "
                 + std::string(foreign->parts().front().type()) + " records";
        s += ")";
        AcDbExtents ext;
        // Extents appear only when the entity can compute them.
        if (e->getGeomExtents(ext) == Acad::eOk)
            s += " extents " + pt(ext.minPoint()) + "-" + pt(ext.maxPoint());
    } else {
        // Any other kind prints its class name and its common properties.
        s += zhost::wideToUtf8(e->isA()->name()) + commonProps(e);
    }
    s += "\n";
    s += xdataLines(e, indent + "  ");
    if (auto* ref = AcDbBlockReference::cast(e))
        for (const AcDbAttribute* att : ZDb::attributes(ref))
            if (!att->isErased())
                s += entityLines(att, indent + "  ");
    return s;
}

// Collects every block definition reachable from a space through references that are not erased,
// following nested definitions. A definition already in used is not visited again, so shared and
// self-referencing definitions end the recursion.
void collectBlocks(AcDbObjectId spaceId, std::set<AcDbObjectId>& used)
{
    auto* space = AcDbBlockTableRecord::cast(ZDb::lookup(spaceId));
    if (!space)
        return;
    for (AcDbObjectId id : ZDb::entities(space)) {
        auto* ref = AcDbBlockReference::cast(ZDb::lookup(id));
        if (!ref || ref->isErased())
            continue;
        if (used.insert(ref->blockTableRecord()).second)
            collectBlocks(ref->blockTableRecord(), used);
    }
}

// Gives the entity lines of a block record in stored order, skipping erased entities and ids that
// find no entity.
std::string spaceLines(const AcDbBlockTableRecord* space, const std::string& indent)
{
    std::string s;
    for (AcDbObjectId id : ZDb::entities(space)) {
        auto* e = AcDbEntity::cast(ZDb::lookup(id));
        if (e && !e->isErased())
            s += entityLines(e, indent);
    }
    return s;
}

} // namespace

std::string zhost::dumpDatabase(AcDbDatabase* db)
{
    // A null database gives the single line "no database" rather than an empty dump.
    if (!db)
        return "no database\n";
    const ZDb::DbImpl& d = ZDb::impl(db);
    std::string out;

    // Gives the non-erased records of one symbol table, sorted by case-folded name, with the exact
    // name breaking ties. For example, "Wall" and "wall" fold alike and then sort by their exact
    // names, so "Wall" comes first.
    auto sortedRecords = [](AcDbObjectId tableId) {
        std::vector<AcDbSymbolTableRecord*> recs;
        auto* table = AcDbSymbolTable::cast(ZDb::lookup(tableId));
        for (AcDbObjectId id : *ZDb::index(table).ids) {
            auto* rec = AcDbSymbolTableRecord::cast(ZDb::lookup(id));
            if (rec && !rec->isErased())
                recs.push_back(rec);
        }
        std::stable_sort(recs.begin(), recs.end(), [](auto* a, auto* b) {
            std::wstring fa = ZDb::fold(ZDb::name(a)), fb = ZDb::fold(ZDb::name(b));
            return fa != fb ? fa < fb : ZDb::name(a) < ZDb::name(b);
        });
        return recs;
    };

    out += "LAYERS\n";
    for (AcDbSymbolTableRecord* r : sortedRecords(d.layerTable)) {
        auto* layer = AcDbLayerTableRecord::cast(r);
        // Each layer line spells out every property, and the current layer carries a trailing
        // current.
        out += "  LAYER " + quote(ZDb::name(layer)) + " color=" + colour(layer->color())
               + " linetype=" + quote(layer->linetypeName().wstring())
               + " lineweight=" + std::to_string(static_cast<int>(layer->lineWeight()))
               + (layer->isOff() ? " off" : " on") + (layer->isFrozen() ? " frozen" : " thawed")
               + (layer->isLocked() ? " locked" : " unlocked")
               + (layer->objectId() == d.clayer ? " current" : "") + "\n";
    }

    // The used set must be filled from both spaces before the BLOCKS loop filters on it.
    std::set<AcDbObjectId> used;
    collectBlocks(d.modelSpace, used);
    collectBlocks(d.paperSpace, used);
    out += "BLOCKS\n";
    for (AcDbSymbolTableRecord* r : sortedRecords(d.blockTable)) {
        if (!used.count(r->objectId()))
            continue;
        auto* block = AcDbBlockTableRecord::cast(r);
        out += "  BLOCK " + quote(ZDb::name(block)) + " origin=" + pt(block->origin()) + "\n";
        out += xdataLines(block, "    ");
        out += spaceLines(block, "    ");
    }

    // The MODEL SPACE heading is written even when model space is empty.
    out += "MODEL SPACE\n";
    if (auto* model = AcDbBlockTableRecord::cast(ZDb::lookup(d.modelSpace)))
        out += spaceLines(model, "  ");
    // Paper space only when something is drawn there, so most dumps stay short.
    if (auto* paper = AcDbBlockTableRecord::cast(ZDb::lookup(d.paperSpace))) {
        std::string lines = spaceLines(paper, "  ");
        if (!lines.empty())
            out += "PAPER SPACE\n" + lines;
    }
    return out;
}

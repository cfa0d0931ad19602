// Reading ASCII DXF: entities and records kept as read.
#include "dxf_read.h"

#include <set>

#include "dxf_foreign.h"

namespace zhost::dxfread {

void Builder::noteHandle(const std::vector<Tag>& body, AcDbObjectId id)
{
    for (const Tag& t : body)
        if (t.code == 5 || t.code == 105) {
            unsigned long long h = 0;
            if (parseHandle(t.value, h) && h != 0) {
                m_byHandle.emplace(h, id);
                m_kept.handles.emplace(id, h);
            }
            return;
        }
}

std::vector<zhost::ForeignGroup> Builder::foreignGroups(const std::vector<Tag>& tags,
                                                        bool withoutHead) const
{
    // The common part runs to the first subclass marker after AcDbEntity (a file without
    // markers: each common group once).
    std::set<int> taken;
    bool head = true;
    std::vector<zhost::ForeignGroup> out;
    out.reserve(tags.size());
    for (const Tag& t : tags) {
        if (t.code == 100 && trim(t.value) != "AcDbEntity")
            head = false;
        if (head) {
            const bool own = t.code == 5 || t.code == 105 || t.code == 330;
            const bool common = t.code == 8 || t.code == 6 || t.code == 62 || t.code == 420
                                || t.code == 370 || t.code == 60 || t.code == 67
                                || (t.code == 100 && trim(t.value) == "AcDbEntity");
            if ((own || (withoutHead && common)) && taken.insert(t.code).second)
                continue;
        }
        out.push_back(foreignGroup(t));
    }
    return out;
}

zhost::ForeignGroup Builder::foreignGroup(const Tag& t) const
{
    zhost::ForeignGroup g;
    g.code = t.code;
    if (zhost::isHandleCode(t.code) && t.code != 1005) {
        g.isHandle = true;
        g.value = trim(t.value);
    } else if (zhost::rbKind(t.code) == zhost::RbKind::kString) {
        g.value = zhost::dxfEncodeString(text(t));
    } else {
        g.value = trim(t.value);
    }
    return g;
}

std::unique_ptr<AcDbEntity> Builder::makeForeign(const Entity& e)
{
    std::vector<zhost::ForeignGroup> groups = foreignGroups(e.body, true);
    std::vector<zhost::ForeignPart> parts;
    for (const Entity& part : e.attributes) {
        std::vector<Tag> all = part.body;
        all.insert(all.end(), part.xdata.begin(), part.xdata.end());
        const Tag* own = find(part.body, 5);
        parts.push_back({part.type, foreignGroups(all, false), own ? trim(own->value) : ""});
    }
    // A dimension shows its block, which is built by now (blocks come before the spaces).
    auto blockOutline = [this](const std::string& name, zhost::Segments& out) {
        auto it = m_blocks.find(ZDb::fold(zhost::dxfDecodeString(name, zhost::DxfCodepage::kUtf8)));
        if (it == m_blocks.end())
            return;
        auto* block = AcDbBlockTableRecord::cast(ZDb::lookup(it->second));
        if (!block)
            return;
        for (AcDbObjectId id : ZDb::entities(block))
            if (auto* ent = AcDbEntity::cast(ZDb::lookup(id)); ent && ZDb::drawnInBlock(ent))
                zhost::entityOutline(ent, out);
    };
    zhost::Segments outline =
        placedBeyondModel(e) ? placedOutline(e, groups, blockOutline)
                             : zhost::detail::foreignOutline(e.type, groups, parts, blockOutline);
    return std::make_unique<zhost::ForeignEntity>(e.type, std::move(groups), std::move(parts),
                                                  std::move(outline));
}

void Builder::resolveForeignHandles()
{
    for (const auto& [id, e] : m_foreign) {
        Opened<zhost::ForeignEntity> ent;
        if (acdbOpenObject(ent.p, id, AcDb::kForWrite) != Acad::eOk)
            continue;
        ent->resolveHandles([&, entity = e](const std::string& value) {
            unsigned long long h = 0;
            if (!parseHandle(value, h) || h == 0)
                return AcDbObjectId::kNull;
            auto it = m_byHandle.find(h);
            if (it != m_byHandle.end())
                return it->second;
            if (m_objectHandles.count(h))
                return AcDbObjectId::kNull; // an object kept as read: written as it was
            m_leftOut.add(describe(*entity) + ", link to handle " + shortValue(value),
                          "a link to an object the host does not keep is written as no link");
            return AcDbObjectId::kNull;
        });
    }
}

void Builder::resolveXDataLinks()
{
    for (const auto& [id, e] : m_xdataLinks) {
        Opened<AcDbObject> obj;
        if (acdbOpenObject(obj.p, id, AcDb::kForWrite) != Acad::eOk)
            continue;
        std::unique_ptr<resbuf, int (*)(resbuf*)> chain(obj->xData(), acutRelRb);
        for (resbuf* rb = chain.get(); rb; rb = rb->rbnext) {
            if (rb->restype != 1005 || !rb->resval.rstring)
                continue;
            const std::string value = zhost::wideToUtf8(rb->resval.rstring);
            unsigned long long h = 0;
            AcDbObjectId target;
            if (parseHandle(value, h) && h != 0) {
                auto it = m_byHandle.find(h);
                if (it != m_byHandle.end())
                    target = it->second;
                else
                    m_leftOut.add(describe(*e) + ", link to handle " + shortValue(value),
                                  "a link to an object the host does not keep is written as "
                                  "no link");
            }
            // The drawing's own handle of the target (its asOldId), 0 for none.
            char buf[32];
            auto res = std::to_chars(buf, buf + sizeof buf,
                                     static_cast<unsigned long long>(target.asOldId()), 16);
            const std::wstring handle = zhost::utf8ToWide(std::string(buf, res.ptr));
            delete[] rb->resval.rstring;
            acutNewString(handle.c_str(), rb->resval.rstring);
        }
        obj->setXData(chain.get());
    }
}

void Builder::foreignTableRecords()
{
    std::vector<zhost::ForeignPart>& kept = zhost::foreignTableRecords(m_db);
    for (const char* name : {"VPORT", "LTYPE", "VIEW", "UCS", "DIMSTYLE"})
        for (const Entity& e : table(name)) {
            if (e.type != name)
                continue;
            std::vector<Tag> all = e.body;
            all.insert(all.end(), e.xdata.begin(), e.xdata.end());
            zhost::ForeignPart part{e.type, foreignGroups(all, false), std::string()};
            for (const Tag& t : e.body)
                if (t.code == 5 || t.code == 105) {
                    part.handle = trim(t.value);
                    break;
                }
            for (zhost::ForeignGroup& g : part.groups) {
                unsigned long long h = 0;
                if (g.code == 1001
                    && ensureApp(zhost::dxfDecodeString(g.value, zhost::DxfCodepage::kUtf8))
                           .isNull())
                    m_leftOut.add(describe(e), "its extended data names an application the host "
                                               "cannot register (written as read)");
                if (!g.isHandle || !parseHandle(g.value, h))
                    continue;
                // Styles and blocks are objects of the drawing; links to other kept records
                // (a dimension style's linetypes) keep the handle and are matched on writing.
                auto it = m_byHandle.find(h);
                if (it != m_byHandle.end())
                    g.target = it->second;
            }
            kept.push_back(std::move(part));
        }
}

} // namespace zhost::dxfread

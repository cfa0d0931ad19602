// Result buffers: nodes from new, strings from new ACHAR[] (adsrb.h).
#include <cstdarg>
#include <cstring>
#include <cwchar>

#include "db_internal.h"

namespace zhost {

// Maps a type code to the kind of value its node holds. The kind decides which union member is
// used, how many bytes the node costs, and whether a string must be copied and freed. The named RT
// codes are checked first, then numeric ranges. Any code not covered yields kUnsupported, which
// acutBuildList and setXData reject.
RbKind rbKind(int t)
{
    switch (t) {
    case RTNONE:
    case RTVOID:
    case RTLB:
    case RTLE:
    case RTDOTE:
    case RTNIL:
    case RTT:
    case RTNORM:
        return RbKind::kNone;
    case RTREAL:
    case RTANG:
    case RTORINT:
        return RbKind::kReal;
    case RTPOINT:
    case RT3DPOINT:
        return RbKind::kPoint;
    case RTSHORT:
        return RbKind::kShort;
    case RTLONG:
        return RbKind::kLong;
    case RTSTR:
    case RTDXF0:
        return RbKind::kString;
    case RTENAME:
    case RTPICKS:
        return RbKind::kName;
    default:
        break;
    }
    if (t >= 0 && t <= 9)
        return RbKind::kString;
    if (t >= 10 && t <= 18)
        return RbKind::kPoint;
    if (t >= 38 && t <= 59)
        return RbKind::kReal;
    if (t >= 60 && t <= 79)
        return RbKind::kShort;
    if (t >= 90 && t <= 99)
        return RbKind::kLong;
    if (t == 100 || t == 102 || t == 105)
        return RbKind::kString;
    if (t >= 110 && t <= 112)
        return RbKind::kPoint;
    if (t >= 140 && t <= 149)
        return RbKind::kReal;
    if (t >= 160 && t <= 169)
        return RbKind::kInt64;
    if (t >= 170 && t <= 179)
        return RbKind::kShort;
    if (t == 210)
        return RbKind::kPoint;
    if (t >= 270 && t <= 299)
        return RbKind::kShort;
    if (t >= 300 && t <= 369)
        return RbKind::kString;
    if (t >= 370 && t <= 389)
        return RbKind::kShort;
    if (t >= 390 && t <= 399)
        return RbKind::kString;
    if (t >= 400 && t <= 409)
        return RbKind::kShort;
    if (t >= 410 && t <= 419)
        return RbKind::kString;
    if (t >= 420 && t <= 429)
        return RbKind::kLong;
    if (t >= 430 && t <= 439)
        return RbKind::kString;
    if (t >= 440 && t <= 459)
        return RbKind::kLong;
    if (t >= 460 && t <= 469)
        return RbKind::kReal;
    if (t >= 470 && t <= 481)
        return RbKind::kString;
    if (t == 999)
        return RbKind::kString;
    if (t >= 1000 && t <= 1009 && t != 1004)
        return RbKind::kString;
    if (t >= 1010 && t <= 1013)
        return RbKind::kPoint;
    if (t >= 1040 && t <= 1042)
        return RbKind::kReal;
    if (t == 1070)
        return RbKind::kShort;
    if (t == 1071)
        return RbKind::kLong;
    return RbKind::kUnsupported;
}

namespace {
ACHAR* copyString(const ACHAR* s)
{
    // A null string is copied as an empty one, so the result is never null; it is freed with
    // delete[].
    if (!s)
        s = L"";
    size_t n = std::wcslen(s);
    auto* r = new ACHAR[n + 1];
    std::wmemcpy(r, s, n + 1);
    return r;
}
} // namespace

// Nodes come from acutNewRb, so they count toward the live total. The value is copied bitwise,
// then string kinds get their own copy, and a null string stays null. An empty chain gives null.
resbuf* copyRb(const resbuf* chain)
{
    resbuf* head = nullptr;
    resbuf** tail = &head;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
        resbuf* node = acutNewRb(rb->restype);
        node->resval = rb->resval;
        if (rbKind(rb->restype) == RbKind::kString)
            node->resval.rstring = rb->resval.rstring ? copyString(rb->resval.rstring) : nullptr;
        *tail = node;
        tail = &node->rbnext;
    }
    return head;
}

namespace {

// Live node count: acutNewRb adds one per node and acutRelRb takes one away per node freed, so a
// nonzero value after cleanup means some chains were never released.
long& liveNodes()
{
    static long count = 0;
    return count;
}

} // namespace

long liveResultBufferCount()
{
    return liveNodes();
}

} // namespace zhost

resbuf* acutNewRb(int type)
{
    ++zhost::liveNodes();
    auto* rb = new resbuf;
    // The node is zeroed so its link and value start empty; the type is narrowed to short.
    std::memset(rb, 0, sizeof(resbuf));
    rb->restype = static_cast<short>(type);
    return rb;
}

int acutRelRb(resbuf* chain)
{
    // Frees the whole chain, including the text of each string-kind node. A null chain returns
    // RTERROR and frees nothing.
    if (!chain)
        return RTERROR;
    while (chain) {
        resbuf* next = chain->rbnext;
        if (zhost::rbKind(chain->restype) == zhost::RbKind::kString)
            delete[] chain->resval.rstring;
        delete chain;
        --zhost::liveNodes();
        chain = next;
    }
    return RTNORM;
}

resbuf* acutBuildList(int rtype, ...)
{
    va_list ap;
    va_start(ap, rtype);
    resbuf* head = nullptr;
    resbuf** tail = &head;
    int code = rtype;
    // Arguments come in pairs of a type code and its value, ended by RTNONE or 0. A code of
    // unsupported kind frees everything built so far and returns null without reading further
    // arguments. Kinds that carry no value, such as RTLB, take no argument.
    while (code != RTNONE && code != 0) {
        zhost::RbKind kind = zhost::rbKind(code);
        if (kind == zhost::RbKind::kUnsupported) {
            acutRelRb(head);
            head = nullptr;
            break;
        }
        resbuf* node = acutNewRb(code);
        switch (kind) {
        case zhost::RbKind::kString: {
            // Strings are copied, with null taken as empty, so the list never points into the
            // caller's memory.
            const ACHAR* s = va_arg(ap, const ACHAR*);
            ACHAR* copy = nullptr;
            acutNewString(s ? s : L"", copy);
            node->resval.rstring = copy;
        } break;
        case zhost::RbKind::kReal:
            node->resval.rreal = va_arg(ap, double);
            break;
        case zhost::RbKind::kPoint: {
            const ads_real* p = va_arg(ap, const ads_real*);
            if (p) {
                node->resval.rpoint[0] = p[0];
                node->resval.rpoint[1] = p[1];
                // RTPOINT reads two coordinates and sets the third to zero; a null array leaves
                // the zeroed point.
                node->resval.rpoint[2] = code == RTPOINT ? 0.0 : p[2];
            }
            break;
        }
        case zhost::RbKind::kShort:
            node->resval.rint = static_cast<short>(va_arg(ap, int));
            break;
        case zhost::RbKind::kLong:
            // Long values are read as int, the type an int-sized variadic argument is passed as.
            node->resval.rlong = static_cast<Adesk::Int32>(va_arg(ap, int));
            break;
        case zhost::RbKind::kInt64:
            node->resval.mnInt64 = va_arg(ap, Adesk::Int64);
            break;
        case zhost::RbKind::kName: {
            const Adesk::IntDbId* n = va_arg(ap, const Adesk::IntDbId*);
            if (n) {
                node->resval.rlname[0] = n[0];
                node->resval.rlname[1] = n[1];
            }
            break;
        }
        default:
            break;
        }
        *tail = node;
        tail = &node->rbnext;
        code = va_arg(ap, int);
    }
    va_end(ap);
    return head;
}

int acutNewString(const ACHAR* input, ACHAR*& output)
{
    // On null input, output becomes null and RTERROR is returned. Otherwise output is a new copy
    // that the caller frees with acutDelString.
    if (!input) {
        output = nullptr;
        return RTERROR;
    }
    size_t n = std::wcslen(input);
    output = new ACHAR[n + 1];
    std::wmemcpy(output, input, n + 1);
    return RTNORM;
}

void acutDelString(ACHAR*& str)
{
    delete[] str;
    str = nullptr;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name ent)
{
    id = AcDbObjectId::kNull;
    // Only the first word carries the handle. The second must be zero and the handle must be
    // registered; otherwise id stays null and eInvalidAdsName is returned.
    if (!ent || ent[0] == 0)
        return Acad::eInvalidAdsName;
    AcDbObjectId candidate;
    candidate.setFromOldId(ent[0]);
    if (ent[1] != 0 || !ZDb::lookup(candidate))
        return Acad::eInvalidAdsName;
    id = candidate;
    return Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& ent, AcDbObjectId id)
{
    // The name is cleared first, so a null id leaves both words zero.
    ent[0] = 0;
    ent[1] = 0;
    if (id.isNull())
        return Acad::eNullObjectId;
    ent[0] = id.asOldId();
    return Acad::eOk;
}

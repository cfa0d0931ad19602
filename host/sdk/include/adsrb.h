// Result buffers, ADS types and result codes of the host stand-in.
//
// Memory: every node comes from `new resbuf` and every string in a node from
// `new ACHAR[n]`; acutRelRb frees nodes with `delete` and strings with `delete[]`.
// A caller who puts a string into a node made by acutNewRb must allocate it with
// `new ACHAR[]` (acutNewString does that) and must not free it itself.
#pragma once

#include "adesk.h"

class AcDbObjectId;
namespace Acad {
enum ErrorStatus : int;
}

typedef double ads_real;
typedef ads_real ads_point[3];
typedef ads_real ads_matrix[4][4];
// An entity or selection-set name: two opaque cells. For an entity name made by
// acdbGetAdsName, cell 0 is the object's AcDbObjectId::asOldId() and cell 1 is 0.
typedef Adesk::IntDbId ads_name[2];

// Result and type codes.
constexpr int RTNONE = 5000; // no result / end of an argument list
constexpr int RTREAL = 5001;
constexpr int RTPOINT = 5002; // 2D point
constexpr int RTSHORT = 5003;
constexpr int RTANG = 5004;
constexpr int RTSTR = 5005;
constexpr int RTENAME = 5006;
constexpr int RTPICKS = 5007;
constexpr int RTORINT = 5008;
constexpr int RT3DPOINT = 5009;
constexpr int RTLONG = 5010;
constexpr int RTVOID = 5014;
constexpr int RTLB = 5016;
constexpr int RTLE = 5017;
constexpr int RTDOTE = 5018;
constexpr int RTNIL = 5019;
constexpr int RTDXF0 = 5020; // entity type name in a selection filter
constexpr int RTT = 5021;
constexpr int RTRESBUF = 5023;
constexpr int RTNORM = 5100; // success
constexpr int RTERROR = -5001;
constexpr int RTCAN = -5002; // cancelled (Escape)
constexpr int RTREJ = -5003;
constexpr int RTFAIL = -5004;
constexpr int RTKWORD = -5005;
constexpr int RTINPUTTRUNCATED = -5008;

union ads_u_val
{
    ads_real rreal;
    ads_point rpoint;
    short rint;
    Adesk::Int32 rlong;
    Adesk::Int64 mnInt64;
    ACHAR* rstring;
    ads_name rlname;
};

struct resbuf
{
    resbuf* rbnext;
    short restype;
    ads_u_val resval;
};

// One zeroed node (rbnext null, value zero) of the given type.
resbuf* acutNewRb(int type);
// Frees every node of the chain and each node's string. Returns RTNORM (RTERROR for null).
int acutRelRb(resbuf* chain);
// Builds a chain from (code, value) pairs ended by RTNONE (or 0). Strings (RTSTR, RTDXF0 and
// string group codes such as 0..9, 1000..1005) take const ACHAR* and are copied; reals
// (RTREAL, RTANG, 10xx/40..59/140..149/1040..1042 ...) take double; points (RTPOINT,
// RT3DPOINT, 10..17, 1010..1013) take const ads_real*; shorts (RTSHORT, 60..79, 1070 ...) take
// int; longs (RTLONG, 90..99, 1071) take Adesk::Int32; names (RTENAME, RTPICKS) take a
// const Adesk::IntDbId*; RTLB, RTLE, RTDOTE, RTNIL, RTT, RTVOID take nothing.
// An unknown code gives null (nothing is leaked).
resbuf* acutBuildList(int rtype, ...);

// Strings handed to and from the host: allocated with new ACHAR[], freed with delete[].
int acutNewString(const ACHAR* input, ACHAR*& output);
void acutDelString(ACHAR*& str);

// Entity names <-> object ids. acdbGetObjectId: eInvalidAdsName when the name names no
// object of a live database. acdbGetAdsName: eNullObjectId for the null id.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name ent);
Acad::ErrorStatus acdbGetAdsName(ads_name& ent, AcDbObjectId id);

namespace zhost {
// Kind of value a code carries in a node, by the result-type codes above and the DXF group
// code ranges.
enum class RbKind { kNone, kString, kReal, kPoint, kShort, kLong, kInt64, kName, kUnsupported };
RbKind rbKind(int restype);
// A deep copy of a chain (strings copied).
resbuf* copyRb(const resbuf* chain);
} // namespace zhost

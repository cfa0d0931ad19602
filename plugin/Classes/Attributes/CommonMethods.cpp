/*
 * Shared helpers for the plugin's drawing code. They build attribute definitions, open model
 * space, find an unused block name, add attributes to a reference from its definition, and edit
 * rack location strings. They also format connector data, convert text among UTF-8, wide strings,
 * QString and AcString, and run interactive selections. The selection functions build a type
 * filter, call acedSSGet, release the filter and set, and turn members into object ids through
 * idsOfSet. Malformed text becomes U+FFFD instead of causing a failure.
 */
#include "Classes/Attributes/CommonMethods.h"

#include <QMessageBox>

#include "aced.h"
#include "adsrb.h"

#include "Classes/HostObjects/BlockRecords.h"

#include <cstdint>
#include <cwchar>
#include <memory>

namespace {

// U+FFFD, written in place of any byte sequence or code unit that does not form a valid character.
constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(std::uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(std::uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Encodes one code point in one to four bytes; WstringToUtf8 replaces anything above 0x10FFFF
// before calling. Example: 0x20AC is below 0x10000, so it becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Returns a new definition that the caller owns. Centred definitions are locked in the block and
// centre-aligned; the others are right-aligned. Both align on point.
AcDbAttributeDefinition* makeAttributeDefinition(const AcGePoint3d& point, const std::string& layer,
                                                 const std::string& tag, const std::string& text,
                                                 double height, bool invisible, bool centred)
{
    auto* def = new AcDbAttributeDefinition();
    def->setTag(CommonMethods::Utf8ToWstring(tag).c_str());
    def->setLayer(CommonMethods::Utf8ToWstring(layer).c_str(), true, false);
    def->setTextString(CommonMethods::Utf8ToWstring(text).c_str());
    def->setHeight(height);
    def->setVisibility(invisible ? AcDb::kInvisible : AcDb::kVisible, true);
    if (centred)
        def->setLockPositionInBlock(true);
    def->setHorizontalMode(centred ? AcDb::kTextCenter : AcDb::kTextRight);
    def->setAlignmentPoint(point);
    return def;
}

// The one-element filter {RTDXF0, type}; the caller releases it.
resbuf* typeFilter(const ACHAR* type)
{
    return acutBuildList(RTDXF0, type, RTNONE);
}

// Ids of every member of a selection set; members without an id are reported by index.
std::vector<AcDbObjectId> idsOfSet(const ads_name ss, bool reportFailures)
{
    std::vector<AcDbObjectId> ids;
    Adesk::Int32 length = 0;
    acedSSLength(ss, &length);
    for (Adesk::Int32 i = 0; i < length; ++i) {
        ads_name ent;
        AcDbObjectId id;
        // A member is kept only when both its entity name and its object id can be had. Otherwise
        // it is skipped, and reported only when reportFailures is set.
        if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) {
            ids.push_back(id);
        } else if (reportFailures) {
            acutPrintf(L"\nFailed to get ObjectId for item %ld.\n", long(i));
        }
    }
    return ids;
}

// Runs one selection and collects ids the way the polyline and object selections do.
std::vector<AcDbObjectId> selectMany(const ACHAR* mode, const void* prompts, const ACHAR* type,
                                     const ACHAR* emptyMessage)
{
    resbuf* filter = type ? typeFilter(type) : nullptr;
    ads_name ss = {0, 0};
    const int rc = acedSSGet(mode, prompts, nullptr, filter, ss);
    // The filter is released on every path, right after acedSSGet returns.
    if (filter)
        acutRelRb(filter);
    // The set is freed only on paths after a successful selection.
    if (rc != RTNORM) {
        acutPrintf(L"\nNothing selected.\n");
        return {};
    }
    Adesk::Int32 length = 0;
    acedSSLength(ss, &length);
    // An empty set is freed and reported with the caller's message. Otherwise the set is freed
    // once the ids are copied.
    if (length <= 0) {
        acedSSFree(ss);
        acutPrintf(emptyMessage);
        return {};
    }
    std::vector<AcDbObjectId> ids = idsOfSet(ss, true);
    acedSSFree(ss);
    return ids;
}

} // namespace

AcDbAttributeDefinition* CommonMethods::AttributeAdd(const AcGePoint3d& point,
                                                     const std::string& layer,
                                                     const std::string& tag,
                                                     const std::string& text, double height,
                                                     bool invisible)
{
    // Centred variant: position locked in the block, text centre-aligned.
    return makeAttributeDefinition(point, layer, tag, text, height, invisible, true);
}

AcDbAttributeDefinition* CommonMethods::AttributeAddRight(const AcGePoint3d& point,
                                                          const std::string& layer,
                                                          const std::string& tag,
                                                          const std::string& text, double height,
                                                          bool invisible)
{
    return makeAttributeDefinition(point, layer, tag, text, height, invisible, false);
}

Acad::ErrorStatus CommonMethods::GetModelSpace(zenta::OpenedObject<AcDbBlockTableRecord>& space,
                                               AcDbDatabase* database, AcDb::OpenMode mode)
{
    // Whatever space held is closed first, so after a failure space holds nothing.
    space.close();
    if (!database)
        return Acad::eNoDatabase;
    zenta::OpenedObject<AcDbBlockTable> table;
    // The table is only read, whatever mode the caller wants for model space; only the record is
    // handed to space.
    Acad::ErrorStatus es = database->getBlockTable(table.slot(), AcDb::kForRead);
    if (es != Acad::eOk)
        return es;
    AcDbBlockTableRecord* record = nullptr;
    es = table->getAt(ACDB_MODEL_SPACE, record, mode);
    if (es == Acad::eOk)
        space.slot() = record;
    return es;
}

AcDbBlockTableRecord* CommonMethods::CreateUniqueBlock(AcDbDatabase* /*database*/, QString baseName,
                                                       AcDbBlockTable* table,
                                                       unsigned long long* next)
{
    if (!table)
        return nullptr;
    // Names are base, an underscore and a decimal number: base Rack gives Rack_1, Rack_2 and so
    // on.
    const std::wstring base = Utf8ToWstring(baseName.toStdString() + "_");
    // Every failure closes table before returning null. On success, the table is left open for the
    // caller along with the new record.
    const auto refuse = [table]() -> AcDbBlockTableRecord* {
        table->close();
        return nullptr;
    };
    // The table holds no more names than records, so one of count + 1 numbers is free whenever
    // the numbers give names the table tells apart. The records are counted only for a search
    // that goes on: counting walks the whole table.
    const unsigned long long first = next && *next > 0 ? *next : 1;
    // Example: with next unset, first is 1. If Rack_1 to Rack_64 are taken, the records are
    // counted once at n 65; say there are 80, making bound 81. The search then gives up when n
    // reaches 82.
    constexpr unsigned long long kTriesBeforeCounting = 64;
    unsigned long long bound = 0;
    unsigned long long taken = 0;
    std::wstring name;
    for (unsigned long long n = first;; ++n) {
        if (n - first == kTriesBeforeCounting) {
            bound = 1;
            AcDbSymbolTableIterator* raw = nullptr;
            if (table->newIterator(raw) == Acad::eOk && raw) {
                std::unique_ptr<AcDbSymbolTableIterator> it(raw);
                for (; !it->done(); it->step())
                    ++bound;
            }
        }
        if (bound > 0 && n - first >= bound)
            return refuse();
        name = base + std::to_wstring(n);
        // The table stores a name up to its first NUL: a base holding one would give the same
        // stored name for every number.
        if (std::wcslen(name.c_str()) != name.size())
            return refuse();
        if (!table->has(name.c_str())) {
            taken = n;
            break;
        }
    }

    auto* record = new AcDbBlockTableRecord();
    // A name the host refuses fails here or at the add; either way the record never lands.
    Acad::ErrorStatus es = record->setName(name.c_str());
    if (es == Acad::eOk)
        es = table->add(record);
    if (es != Acad::eOk) {
        delete record;
        return refuse();
    }
    // next moves past the number used, so the caller's next search skips names already taken.
    if (next)
        *next = taken + 1;
    return record;
}

Acad::ErrorStatus CommonMethods::UpdateAttributes(std::vector<std::wstring> tags,
                                                  AcDbBlockReference* reference,
                                                  AcDbBlockTableRecord* /*space*/,
                                                  AcDbObjectId blockDefinitionId)
{
    // A null reference touches nothing. A failed open of the definition returns that status.
    if (!reference)
        return Acad::eNullObjectPointer;
    AcDbBlockTableRecord* rawDefinition = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(rawDefinition, blockDefinitionId, AcDb::kForRead);
    if (es != Acad::eOk)
        return es;
    zenta::OpenedObject<AcDbBlockTableRecord> definition(rawDefinition);

    // Already open for write when it comes from the jig; both answers are fine.
    reference->upgradeOpen();

    // Each attribute definition whose tag is listed gets one new attribute, placed by the
    // reference's block transform. Other entities and unlisted tags are ignored. The status
    // returned is the walk's, not that of any one append.
    es = zenta::ForEachEntity(definition.get(), AcDb::kForRead, [&](AcDbEntity* entity) {
        auto* def = AcDbAttributeDefinition::cast(entity);
        if (!def)
            return;
        // A definition without a tag compares as the empty string.
        const std::wstring tag = def->tagConst() ? def->tagConst() : L"";
        for (const std::wstring& wanted : tags) {
            if (wanted != tag)
                continue;
            auto* attribute = new AcDbAttribute();
            attribute->setAttributeFromBlock(def, reference->blockTransform());
            attribute->setLockPositionInBlock(true);
            // A failed append leaves the attribute with this code, which deletes it and moves on
            // to the next definition.
            if (reference->appendAttribute(attribute) != Acad::eOk) {
                delete attribute;
                break;
            }
            zenta::OpenedObject<AcDbAttribute> appended(attribute);
            break; // one attribute per definition, even when a tag is listed twice
        }
    });
    return es;
}

bool CommonMethods::LocationInRack(const QString& location, const QString& rack)
{
    // Example: rack R1 matches R1 and R1, U5 but not R10, because a longer location must go on
    // with a comma and a space.
    return location == rack || location.startsWith(rack + QStringLiteral(", "));
}

QString CommonMethods::MoveLocationToRack(const QString& location, const QString& oldRack,
                                          const QString& newRack)
{
    // Replaces the first oldRack.size() characters with newRack, so location must begin with
    // oldRack, as LocationInRack checks. Example: R1, U5 moved from R1 to R12 gives R12, U5.
    return newRack + location.mid(oldRack.size());
}

void CommonMethods::WarnDuplicate(const QString& what)
{
    QMessageBox::warning(nullptr, QStringLiteral("Duplicate element"),
                         what + QStringLiteral(" already exists. Operation stopped"),
                         QMessageBox::Ok);
}

AcString CommonMethods::MakeXDataString(const ConnectorInfo& info)
{
    // Fields are joined by bars, with an empty field between port and location:
    // sys|con|port||loc|model.
    std::wstring s;
    s += info.sysname.kwszPtr();
    s += L"|";
    s += info.connector.kwszPtr();
    s += L"|";
    s += info.port.kwszPtr();
    s += L"||";
    s += info.location.kwszPtr();
    s += L"|";
    s += info.model.kwszPtr();
    return AcString(s.c_str());
}

std::wstring CommonMethods::Utf8ToWstring(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = static_cast<unsigned char>(text[i]);
        // ASCII bytes map straight to one wchar_t.
        if (b0 < 0x80) {
            out += wchar_t(b0);
            ++i;
            continue;
        }
        int need = 0;
        std::uint32_t cp = 0;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        // The lead byte sets how many continuation bytes follow and the allowed range of the first
        // one.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            cp = b0 & 0x0F;
            if (b0 == 0xE0)
                lo = 0xA0; // no overlong forms
            if (b0 == 0xED)
                hi = 0x9F; // no encoded surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            cp = b0 & 0x07;
            if (b0 == 0xF0)
                lo = 0x90;
            if (b0 == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            // Bytes 80 to C1 and F5 to FF cannot start a sequence, so each one alone becomes one
            // U+FFFD.
            out += wchar_t(kReplacement);
            ++i;
            continue;
        }
        // One U+FFFD per maximal ill-formed subpart; decoding resumes at the offending byte.
        std::size_t j = i + 1;
        bool ok = true;
        // Example: E2 82 AC builds cp as 0x02, then 0x82, then 0x20AC. A bad byte stops the loop
        // with j on it: in E0 80, 80 is below the A0 that E0 needs, so one U+FFFD is written and
        // 80 is decoded next, giving a second one.
        for (int k = 0; k < need; ++k, ++j) {
            // At the input's end, j equals n, so a truncated tail such as a final E2 82 gives a
            // single U+FFFD.
            if (j >= n) {
                ok = false;
                break;
            }
            const unsigned char b = static_cast<unsigned char>(text[j]);
            if (b < lo || b > hi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
            // Only the first continuation byte has a narrowed range; later ones allow the full 80
            // to BF.
            lo = 0x80;
            hi = 0xBF;
        }
        out += ok ? wchar_t(cp) : wchar_t(kReplacement);
        i = j;
    }
    return out;
}

std::string CommonMethods::WstringToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(text[i]);
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600, written as four bytes.
        if (isHighSurrogate(c) && i + 1 < text.size()
            && isLowSurrogate(static_cast<std::uint32_t>(text[i + 1]))) {
            const std::uint32_t low = static_cast<std::uint32_t>(text[i + 1]);
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c) || c > 0x10FFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::wstring CommonMethods::QStringToWstring(const QString& text)
{
    std::wstring out;
    out.reserve(std::size_t(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Surrogates are handled as in WstringToUtf8: a valid pair is combined and a lone half
        // becomes U+FFFD.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += wchar_t(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else if (c.isSurrogate()) {
            out += wchar_t(kReplacement);
        } else {
            out += wchar_t(c.unicode());
        }
    }
    return out;
}

std::vector<wchar_t> CommonMethods::QStringToWCharBuffer(const QString& text)
{
    const std::wstring wide = QStringToWstring(text);
    std::vector<wchar_t> buffer(wide.begin(), wide.end());
    // The trailing NUL lets data() be passed where a C wide string is wanted.
    buffer.push_back(L'\0');
    return buffer;
}

AcString CommonMethods::formatQStringToAcString(const QString& text)
{
    return AcString(QStringToWstring(text).c_str());
}

AcString CommonMethods::formatStringToAcString(const QList<QString>& parts)
{
    QString joined;
    // Parts are joined with no separator.
    for (const QString& part : parts)
        joined += part;
    return formatQStringToAcString(joined);
}

std::string CommonMethods::AcStringToStdString(const AcString& text)
{
    const ACHAR* p = text.kwszPtr();
    // A null pointer from kwszPtr gives an empty string.
    if (!p)
        return std::string();
    return WstringToUtf8(std::wstring(p));
}

AcDbObjectId CommonMethods::SelectSingleBlockReference()
{
    // acedSSGet takes the select and remove prompts as a pair; only the first holds text.
    const ACHAR* prompts[2] = {L"\nSelect a block reference", L""};
    resbuf* filter = typeFilter(L"INSERT");
    ads_name ss = {0, 0};
    const int rc = acedSSGet(L"_+.:S:$", prompts, nullptr, filter, ss);
    acutRelRb(filter);
    if (rc != RTNORM) {
        acutPrintf(L"\nNothing selected.\n");
        return AcDbObjectId();
    }
    Adesk::Int32 length = 0;
    acedSSLength(ss, &length);
    // Anything other than exactly one member is refused, and the set is freed on each path.
    if (length != 1) {
        acedSSFree(ss);
        acutPrintf(L"\nPlease select only one BlockReference.\n");
        return AcDbObjectId();
    }
    ads_name ent = {0, 0};
    const int nameRc = acedSSName(ss, 0, ent);
    // The set is freed as soon as the name is read, before the id lookup that may still fail.
    acedSSFree(ss);
    AcDbObjectId id;
    if (nameRc != RTNORM || acdbGetObjectId(id, ent) != Acad::eOk) {
        acutPrintf(L"\nFailed to get ObjectId.\n");
        return AcDbObjectId();
    }
    return id;
}

std::vector<AcDbObjectId> CommonMethods::SelectMultipleBlockReferences()
{
    resbuf* filter = typeFilter(L"INSERT");
    ads_name ss = {0, 0};
    // No mode or prompts are given, and only INSERT entities pass the filter. An empty set, or
    // members without an id, give a shorter list with no message.
    const int rc = acedSSGet(nullptr, nullptr, nullptr, filter, ss);
    acutRelRb(filter);
    if (rc != RTNORM) {
        acutPrintf(L"\nNothing selected.\n");
        return {};
    }
    std::vector<AcDbObjectId> ids = idsOfSet(ss, false);
    acedSSFree(ss);
    return ids;
}

std::vector<AcDbObjectId> CommonMethods::SelectSinglePolyline()
{
    static const ACHAR* prompts[2] = {L"\nSelect the reference polyline", L""};
    // The result is a vector even for a single pick; it is empty when nothing usable was picked.
    return selectMany(L"_+.:S:$", prompts, L"LWPOLYLINE", L"\nNo polylines selected.\n");
}

std::vector<AcDbObjectId> CommonMethods::SelectMultiplePolylines()
{
    return selectMany(L"_:S", nullptr, L"LWPOLYLINE", L"\nNo polylines selected.\n");
}

std::vector<AcDbObjectId> CommonMethods::SelectMultipleObjects()
{
    // Same path as the polyline selection, but with no type filter, so any entity may be picked.
    return selectMany(L"_:S", nullptr, nullptr, L"\nNo objects selected.\n");
}

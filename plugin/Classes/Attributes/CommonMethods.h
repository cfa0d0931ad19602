#pragma once

#include <QList>
#include <QString>

#include <string>
#include <vector>

#include "acdb.h"
#include "acstring.h"
#include "dbents.h"
#include "gegeom.h"

#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Records/ConnectorInfo.h"

// Helpers every drawing routine shares: attribute definitions, model space, unique block
// names, attribute copies, the cable end string, text conversions and selections.
//
// Wide strings hold one Unicode code point per element (wchar_t is 32 bits). Every conversion
// here round-trips all of Unicode and none of them throws: bad UTF-8 and lone UTF-16
// surrogate halves become U+FFFD.
class CommonMethods
{
public:
    CommonMethods() = delete;

    // The list write-backs take this in place of a new name or number to keep the old one.
    static constexpr const char* SysnameNotChanged = "zenta_sysname_not_changed";

    // A location belongs to a rack when it is the rack's name or starts with the name and ", "
    // (rack + ", Unit " + n + ", " + view); "R10, ..." is not in rack "R1".
    static bool LocationInRack(const QString& location, const QString& rack);
    // The location moved to the renamed rack: only the leading rack name changes.
    static QString MoveLocationToRack(const QString& location, const QString& oldRack,
                                      const QString& newRack);

    // The box that stops a run at a name the drawing already holds; what names it, as in
    // "The sysname CAM1" or "The cable number C7".
    static void WarnDuplicate(const QString& what);

    // A new centred attribute definition, position locked; owned by the caller.
    static AcDbAttributeDefinition* AttributeAdd(const AcGePoint3d& point, const std::string& layer,
                                                 const std::string& tag, const std::string& text,
                                                 double height, bool invisible);
    // As AttributeAdd, right-justified and without the position lock.
    static AcDbAttributeDefinition*
    AttributeAddRight(const AcGePoint3d& point, const std::string& layer, const std::string& tag,
                      const std::string& text, double height, bool invisible);

    // "*Model_Space" of the database, open in the given mode and closed by the guard; the
    // block table is closed again before this returns. On failure the guard holds nothing.
    static Acad::ErrorStatus GetModelSpace(zenta::OpenedObject<AcDbBlockTableRecord>& space,
                                           AcDbDatabase* database, AcDb::OpenMode mode);

    // A new record named baseName + "_" + the first free number from 1, added to the table
    // (open for write) and returned open. On a refused add, a base the table cannot store as
    // given (one holding U+0000) or no free number among the first count + 1, nothing is added,
    // the caller's table is CLOSED and null is returned.
    // `next`, when given, holds the number the search starts from, and afterwards the one after
    // the number taken: a caller that adds several records of one base while no other record
    // goes (the units of one placement) passes the same counter, starting at 1, so each unit
    // does not search again through the numbers the earlier ones took.
    static AcDbBlockTableRecord* CreateUniqueBlock(AcDbDatabase* database, QString baseName,
                                                   AcDbBlockTable* table,
                                                   unsigned long long* next = nullptr);

    // Appends to the reference one attribute per definition of the block whose tag is listed.
    static Acad::ErrorStatus UpdateAttributes(std::vector<std::wstring> tags,
                                              AcDbBlockReference* reference,
                                              AcDbBlockTableRecord* space,
                                              AcDbObjectId blockDefinitionId);

    // "sysname|connector|port||location|model".
    static AcString MakeXDataString(const ConnectorInfo& info);

    // The one UTF-8 decoder of the plug-in (layers and builders use it too).
    static std::wstring Utf8ToWstring(const std::string& text);
    // The matching encoder: surrogate pairs are joined, other non-code-points give U+FFFD.
    static std::string WstringToUtf8(const std::wstring& text);
    // Toolkit string to code points; surrogate pairs are combined.
    static std::wstring QStringToWstring(const QString& text);
    // Code points followed by a terminating 0, for host calls taking a wide pointer.
    static std::vector<wchar_t> QStringToWCharBuffer(const QString& text);
    static AcString formatQStringToAcString(const QString& text);
    static AcString formatStringToAcString(const QList<QString>& parts);
    static std::string AcStringToStdString(const AcString& text);

    // Selections; each prints its own message on failure.
    static AcDbObjectId SelectSingleBlockReference();
    static std::vector<AcDbObjectId> SelectMultipleBlockReferences();
    static std::vector<AcDbObjectId> SelectSinglePolyline();
    static std::vector<AcDbObjectId> SelectMultiplePolylines();
    static std::vector<AcDbObjectId> SelectMultipleObjects();
};

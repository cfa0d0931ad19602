// The cable list as the plug-in reads it from the working drawing, and cable-number texts made
// directly in it, for the cable and label tests. Header only: the support library does not link the
// plug-in, the test executables do.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/CableList/CableListMethods.h"

namespace zentatest {

inline QList<CableItem> cableList()
{
    QMap<QString, CableListMethods::CablePlacement> placements;
    return CableListMethods::GetCableList(placements);
}

inline std::vector<std::string> cableNumbers()
{
    std::vector<std::string> numbers;
    for (const CableItem& cable : cableList())
        numbers.push_back(cable.CableNumber.toStdString());
    return numbers;
}

// A cable-number text at (x, y) showing `contents` with report data number, out end, in end.
inline AcDbObjectId addCableText(const std::wstring& contents, double x, double y,
                                 const std::wstring& number, const std::wstring& outEnd,
                                 const std::wstring& inEnd)
{
    const AcDbObjectId id = StaticGeometry::AddMText(AcGePoint2d(x, y), AcString(contents));
    EXPECT_FALSE(id.isNull());
    XDataClass xdata;
    EXPECT_EQ(xdata.AttachXDataToObject(id, AcString(number), AcString(outEnd), AcString(inEnd),
                                        AcString(L"QORMMarkCablesReport")),
              Acad::eOk);
    return id;
}

} // namespace zentatest

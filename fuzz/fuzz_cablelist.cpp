// The cable list's readers on cable-number texts with arbitrary report data: two texts, the
// first with the fuzz chain, the second with the chain of the input's second half, then the
// list read back.
#include "Classes/CableList/CableListMethods.h"
#include "common.h"
#include "dbents.h"
#include "xdata.h"

#include <QMap>

namespace {
AcDbObjectId g_texts[2];

AcDbObjectId appendText(const ACHAR* contents)
{
    auto* text = new AcDbMText;
    text->setContents(contents);
    return fuzzsupport::appendToModelSpace(text);
}

void setChain(const AcDbObjectId& id, const uint8_t* data, size_t size)
{
    resbuf* chain = fuzzsupport::chainFromBytes(L"QORMMarkCablesReport", data, size);
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) == Acad::eOk) {
        entity->setXData(chain);
        entity->close();
    }
    acutRelRb(chain);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    acdbRegApp(L"QORMMarkCablesReport");
    g_texts[0] = appendText(L"C1");
    g_texts[1] = appendText(L"C2");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setChain(g_texts[0], data, size);
    setChain(g_texts[1], data + size / 2, size - size / 2);
    QMap<QString, CableListMethods::CablePlacement> placements;
    CableListMethods::GetCableList(placements);
    fuzzsupport::abortIfObjectsOpen();
    return 0;
}

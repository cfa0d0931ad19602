/*
 * Walks the current drawing's model space once, under a document write lock, and sorts entities
 * into the snapshot's three lists: block references, multiline texts carrying marker or report
 * data, and any entity with marker data. Nothing is changed, and a missing document or model space
 * gives an empty snapshot.
 */
#include "Classes/Schemes/EditSnapshot.h"

#include "Classes/Attributes/BlockAttributes.h"
#include "Classes/Attributes/CommonMethods.h"
#include "Classes/CableList/CableReportData.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Platform/WideText.h"

EditSnapshot EditSnapshot::Read()
{
    EditSnapshot snapshot;
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return snapshot;
    zenta::DocumentWriteLock lock(document);
    zenta::OpenedObject<AcDbBlockTableRecord> space;
    if (CommonMethods::GetModelSpace(space, document->database(), AcDb::kForRead) != Acad::eOk)
        return snapshot;
    // Sized as the last one: most often the same drawing is edited again.
    static std::size_t lastBlocks = 0;
    static std::size_t lastTexts = 0;
    snapshot.blocks.reserve(lastBlocks);
    snapshot.texts.reserve(lastTexts);
    // One reader is shared by every block reference and read again for each one before its
    // identity and tags are taken.
    BlockAttributes attributes;
    zenta::ForEachEntity(space.get(), AcDb::kForRead, [&](AcDbEntity* entity) {
        const AcDbObjectId id = entity->objectId();
        // A block reference is not skipped after this: the marker check below runs on it too, so a
        // block with marker data also lands in markers.
        if (auto* reference = AcDbBlockReference::cast(entity)) {
            attributes.read(reference);
            Block block;
            block.id = id;
            block.identity = EquipmentListMethods::IdentifyBlock(attributes);
            block.hasLocation = attributes.has(L"LOCATION");
            block.hasIp = attributes.has(L"IP");
            snapshot.blocks.push_back(std::move(block));
        }
        // Asked of every entity, not only texts; a value means marker data, which may hold no
        // numbers.
        std::optional<std::vector<std::wstring>> numbers = CableReportData::MarkerNumbersOf(entity);
        const AcDbMText* mtext = AcDbMText::cast(entity);
        if (mtext) {
            Text text;
            text.marker = numbers.has_value();
            text.storedNumber = CableReportData::StoredNumberOf(entity);
            // A multiline text with neither marker nor report data is left out.
            if (text.marker || text.storedNumber) {
                text.id = id;
                if (text.marker) {
                    text.contents = mtext->contentsConst();
                    // markerNumber stays empty when the marker data holds no numbers.
                    if (!numbers->empty())
                        text.markerNumber = WideText(numbers->front());
                }
                if (text.storedNumber)
                    text.row = CableReportData::ReportRowOf(entity);
                snapshot.texts.push_back(std::move(text));
            }
        }
        // Any kind of entity with marker data lands here, a marker text included, so such a text
        // is in both texts and markers.
        if (numbers)
            snapshot.markers.push_back(Marker{id, std::move(*numbers)});
    });
    // Kept for the next Read's reserve.
    lastBlocks = snapshot.blocks.size();
    lastTexts = snapshot.texts.size();
    return snapshot;
}

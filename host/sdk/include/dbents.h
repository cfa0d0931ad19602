// Entities of the host stand-in.
//
// The one text metric (used for extents, positions, outlines and MText sizes everywhere):
// - a character is 0.6 x height x width factor wide (every code point counts one character;
//   in multiline text, format codes take no width);
// - a line is 1.0 x height high, and lines are 0.667 x height apart (so n lines are
//   n + 0.667 (n - 1) heights high);
// - in multiline text "\P" (and a line feed) breaks a line; with a width set (> 0), a line
//   longer than the width wraps at blanks.
//
// Position of a single-line text (AcDbText, AcDbAttributeDefinition, AcDbAttribute): for
// left-justified text on the base line (kTextLeft, kTextBase, and kTextAlign / kTextFit) the
// position is the stored one. For any other justification position() is derived from the
// alignment point, measured on the text string (for an attribute definition, its default
// text) with w = its width and h = its height:
//   kTextCenter: x - w/2    kTextRight: x - w    kTextMid: x - w/2 and y - h/2
//   kTextVertMid: y - h/2   kTextTop: y - h      (kTextBase, kTextBottom: y unchanged)
// the offset being turned by the text's rotation. setPosition() of such a text is kept but
// position() always gives the derived point. The text's box is w x h from its position,
// along its rotation; empty text has no extents (eInvalidExtents).
//
// Multiline text: the box is actualWidth() x actualHeight(), placed so that its attachment
// point (kTopLeft ... kBottomRight) lies at the location, turned by the rotation.
#pragma once

#include <memory>
#include <string>

#include "acdb.h"

// Base of every entity. A new entity lies on the working database's current layer ("0" when
// there is no working database), colour and linetype by layer, lineweight by layer, visible.
class AcDbEntity : public AcDbObject
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbEntity)
public:
    ~AcDbEntity() override;

    // The block table record that owns the entity (null when in no database).
    AcDbObjectId blockId() const { return ownerId(); }

    // The layer name (a copy).
    AcString layer() const { return AcString(m_layer); }
    // The layer record in the entity's database (or, in no database, the working database);
    // null when none.
    AcDbObjectId layerId() const;
    // eKeyNotFound when the layer does not exist (or is erased) in the entity's database, or
    // for an entity in no database, the working database (eNoDatabase when there is none);
    // a hidden layer is refused the same way unless allowHiddenLayer. On failure the entity
    // keeps its layer. doSubents changes nothing more (a reference's attributes keep theirs).
    Acad::ErrorStatus setLayer(const ACHAR* layerName, Adesk::Boolean doSubents = true,
                               bool allowHiddenLayer = false);
    Acad::ErrorStatus setLayer(AcDbObjectId layerId, Adesk::Boolean doSubents = true,
                               bool allowHiddenLayer = false);

    AcCmColor color() const { return m_color; }
    Adesk::UInt16 colorIndex() const { return m_color.colorIndex(); }
    Acad::ErrorStatus setColor(const AcCmColor& color, Adesk::Boolean doSubents = true);
    Acad::ErrorStatus setColorIndex(Adesk::UInt16 index, Adesk::Boolean doSubents = true);
    AcString linetype() const { return AcString(m_linetype.empty() ? L"ByLayer" : m_linetype); }
    Acad::ErrorStatus setLinetype(const ACHAR* name, Adesk::Boolean doSubents = true);
    AcDb::Visibility visibility() const { return m_visibility; }
    Acad::ErrorStatus setVisibility(AcDb::Visibility visibility, Adesk::Boolean doSubents = true);
    AcDb::LineWeight lineWeight() const { return m_lineWeight; }
    Acad::ErrorStatus setLineWeight(AcDb::LineWeight weight, Adesk::Boolean doSubents = true);
    // Layer, colour, linetype, lineweight and visibility of another entity.
    Acad::ErrorStatus setPropertiesFrom(const AcDbEntity* other, Adesk::Boolean doSubents = true);
    // Current layer and (for texts) current text style of db (null: the entity's database, or
    // the working database).
    Acad::ErrorStatus setDatabaseDefaults(AcDbDatabase* db = nullptr);

    // New entities in no database, owned by the caller (delete each). Block references: see
    // AcDbBlockReference. Polylines: one AcDbLine per straight segment (eNotApplicable when a
    // segment is an arc). Others: eNotApplicable.
    virtual Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const;
    // World extents. eInvalidExtents when the entity has none (empty text, empty definition).
    virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
    // Transforms by translation, rotation about Z and uniform scale (mirroring allowed);
    // eCannotScaleNonUniformly for other matrices.
    virtual Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform);
    // A transformed copy in no database.
    Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const;

    // The points where the other entity (a line, polyline or circle) crosses the box of this
    // entity's extents (in the XY plane; the other's elevation gives Z), neither operand
    // extended whatever the type says. The points come in order along the other entity from
    // its first vertex (its start point), with no point twice (a crossing at a corner, or at a
    // vertex on the box, comes once); where the other runs along an edge, both ends of that
    // stretch come. Arcs (bulges, circles) are followed as chords of at most 1/32 turn.
    // eNullEntityPointer for null, eNotApplicable for an entity of another kind, eOk with no
    // points when this entity has no extents.
    Acad::ErrorStatus boundingBoxIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                               AcGePoint3dArray& points,
                                               Adesk::GsMarker thisGsMarker = 0,
                                               Adesk::GsMarker otherGsMarker = 0) const;

protected:
    AcDbEntity();
    AcDbEntity(const AcDbEntity& other);

    // Stand-in: extents of the entity as transformed by m (m = translation, rotation about Z,
    // uniform scale), without changing it. Default: getGeomExtents with its box transformed.
    virtual Acad::ErrorStatus zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const;
    // Stand-in: world segments of what is drawn, transformed by m.
    virtual void zOutline(const AcGeMatrix3d& m,
                          std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& segments) const;
    void zOnAddedToDatabase() override;
    std::wstring zDescribe() const override;

private:
    friend struct ZDb;
    std::wstring m_layer;
    AcCmColor m_color;
    // Empty for "ByLayer", which most entities have: too long to be held in the string itself.
    std::wstring m_linetype;
    AcDb::LineWeight m_lineWeight = AcDb::kLnWtByLayer;
    AcDb::Visibility m_visibility = AcDb::kVisible;
};

// A line (DXF "LINE").
class AcDbLine : public AcDbEntity
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbLine)
public:
    AcDbLine();
    AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end);
    ~AcDbLine() override;
    AcRxObject* clone() const override;

    AcGePoint3d startPoint() const { return m_start; }
    AcGePoint3d endPoint() const { return m_end; }
    Acad::ErrorStatus setStartPoint(const AcGePoint3d& p);
    Acad::ErrorStatus setEndPoint(const AcGePoint3d& p);
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const
    {
        p = m_start;
        return Acad::eOk;
    }
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const
    {
        p = m_end;
        return Acad::eOk;
    }
    AcGeVector3d normal() const { return AcGeVector3d::kZAxis; }

    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    Acad::ErrorStatus zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const override;
    void zOutline(const AcGeMatrix3d& m,
                  std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& segments) const override;

private:
    AcGePoint3d m_start;
    AcGePoint3d m_end;
};

// A lightweight polyline (DXF "LWPOLYLINE") in the plane z = elevation. Each vertex carries
// the bulge and the start and end widths of the segment that starts at it; in a closed
// polyline those of the last vertex belong to the closing segment. A negative width given to
// addVertexAt means "default" and is stored as 0.
class AcDbPolyline : public AcDbEntity
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbPolyline)
public:
    AcDbPolyline();
    explicit AcDbPolyline(unsigned int numVerts);
    ~AcDbPolyline() override;
    AcRxObject* clone() const override;

    unsigned int numVerts() const { return static_cast<unsigned int>(m_vertices.size()); }
    Adesk::Boolean isClosed() const { return m_closed; }
    void setClosed(Adesk::Boolean closed);
    double elevation() const { return m_elevation; }
    void setElevation(double elevation);
    AcGeVector3d normal() const { return AcGeVector3d::kZAxis; }

    // index may be numVerts() (append); larger: eInvalidIndex.
    Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.0,
                                  double startWidth = -1.0, double endWidth = -1.0);
    Acad::ErrorStatus removeVertexAt(unsigned int index);
    // eInvalidIndex for an index past the last vertex.
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;
    Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
    Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
    Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
    Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
    Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);

    // Parameter j is vertex j; a closed polyline reaches vertex 0 again at numVerts().
    // Between vertices the parameter runs along the segment (its arc for a bulge).
    Acad::ErrorStatus getStartParam(double& param) const;
    Acad::ErrorStatus getEndParam(double& param) const;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& pt) const;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& pt) const;
    // eInvalidInput outside [start, end] or for a polyline without vertices.
    Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& pt) const;

    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    Acad::ErrorStatus zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const override;
    void zOutline(const AcGeMatrix3d& m,
                  std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& segments) const override;

private:
    friend struct ZDb;
    struct Vertex
    {
        AcGePoint2d point;
        double bulge;
        double startWidth;
        double endWidth;
    };
    std::vector<Vertex> m_vertices;
    bool m_closed = false;
    double m_elevation = 0.0;
};

// A circle (DXF "CIRCLE").
class AcDbCircle : public AcDbEntity
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbCircle)
public:
    AcDbCircle();
    AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
    ~AcDbCircle() override;
    AcRxObject* clone() const override;

    AcGePoint3d center() const { return m_center; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& center);
    double radius() const { return m_radius; }
    // eInvalidInput for a radius that is not positive.
    Acad::ErrorStatus setRadius(double radius);
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);

    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    Acad::ErrorStatus zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const override;
    void zOutline(const AcGeMatrix3d& m,
                  std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& segments) const override;

private:
    AcGePoint3d m_center;
    AcGeVector3d m_normal = AcGeVector3d::kZAxis;
    double m_radius = 1.0;
};

// Single-line text (DXF "TEXT"); base of attribute definitions and attributes. Defaults:
// empty text, height 2.5, width factor 1, rotation 0, left / base line, the current text
// style (set when it joins a database, if none was set).
class AcDbText : public AcDbEntity
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbText)
public:
    AcDbText();
    AcDbText(const AcGePoint3d& position, const ACHAR* text,
             AcDbObjectId style = AcDbObjectId::kNull, double height = 0.0, double rotation = 0.0);
    ~AcDbText() override;
    AcRxObject* clone() const override;

    // See the top of this file for how position() follows the justification.
    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& position);
    AcGePoint3d alignmentPoint() const { return m_alignment; }
    Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& point);
    // True for left / base line (the alignment point is not used).
    Adesk::Boolean isDefaultAlignment() const;
    // Kept for the host's signature; position() is always up to date.
    Acad::ErrorStatus adjustAlignment(const AcDbDatabase* db = nullptr);

    AcGeVector3d normal() const { return AcGeVector3d::kZAxis; }
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double angle);
    double height() const { return m_height; }
    // eInvalidInput for a height that is not positive.
    Acad::ErrorStatus setHeight(double height);
    double widthFactor() const { return m_widthFactor; }
    Acad::ErrorStatus setWidthFactor(double factor);

    // textString(): a copy; textStringConst(): a pointer into the object.
    AcString textString() const { return AcString(wideText()); }
    Acad::ErrorStatus textString(AcString& text) const;
    const ACHAR* textStringConst() const { return wideText().c_str(); }
    Acad::ErrorStatus setTextString(const ACHAR* text);

    AcDbObjectId textStyle() const { return m_style; }
    Acad::ErrorStatus setTextStyle(AcDbObjectId style);

    AcDb::TextHorzMode horizontalMode() const { return m_horzMode; }
    Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode mode);
    AcDb::TextVertMode verticalMode() const { return m_vertMode; }
    Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode mode);
    AcDb::TextHorzMode justification() const { return m_horzMode; }

    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    Acad::ErrorStatus zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const override;
    void zOutline(const AcGeMatrix3d& m,
                  std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& segments) const override;
    void zOnAddedToDatabase() override;
    // The four corners of the text's box (none for empty text).
    bool zCorners(AcGePoint3d corners[4]) const;

private:
    friend struct ZDb;
    // The text; one a file gave at length is held as UTF-8 (a quarter of its wide form) until
    // it is first asked for.
    const std::wstring& wideText() const;
    // Its width by the host's text rule, from the text as held.
    double shownWidth() const;

    AcGePoint3d m_position;
    AcGePoint3d m_alignment;
    mutable std::wstring m_text;
    mutable std::shared_ptr<const std::string> m_utf8Text;
    double m_height = 2.5;
    double m_widthFactor = 1.0;
    double m_rotation = 0.0;
    AcDbObjectId m_style;
    AcDb::TextHorzMode m_horzMode = AcDb::kTextLeft;
    AcDb::TextVertMode m_vertMode = AcDb::kTextBase;
};

// An attribute definition of a block (DXF "ATTDEF"). The text string is the default value.
// Defaults: empty tag and prompt, not constant, not preset, not verifiable, not invisible,
// position not locked.
class AcDbAttributeDefinition : public AcDbText
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbAttributeDefinition)
public:
    AcDbAttributeDefinition();
    AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                            const ACHAR* prompt, AcDbObjectId style = AcDbObjectId::kNull);
    ~AcDbAttributeDefinition() override;
    AcRxObject* clone() const override;

    AcString prompt() const { return AcString(m_prompt); }
    const ACHAR* promptConst() const { return m_prompt.c_str(); }
    Acad::ErrorStatus setPrompt(const ACHAR* prompt);
    AcString tag() const { return AcString(m_tag); }
    const ACHAR* tagConst() const { return m_tag.c_str(); }
    Acad::ErrorStatus setTag(const ACHAR* tag);
    // The attribute flag (the entity's visibility is separate; either hides it).
    bool isInvisible() const { return m_invisible; }
    Acad::ErrorStatus setInvisible(bool invisible);
    bool isConstant() const { return m_constant; }
    Acad::ErrorStatus setConstant(bool constant);
    bool isVerifiable() const { return m_verifiable; }
    Acad::ErrorStatus setVerifiable(bool verifiable);
    bool isPreset() const { return m_preset; }
    Acad::ErrorStatus setPreset(bool preset);
    Adesk::UInt16 fieldLength() const { return m_fieldLength; }
    Acad::ErrorStatus setFieldLength(Adesk::UInt16 length);
    bool lockPositionInBlock() const { return m_lockPosition; }
    Acad::ErrorStatus setLockPositionInBlock(bool locked);
    bool isMTextAttributeDefinition() const { return false; }

protected:
    std::wstring zDescribe() const override;

private:
    friend struct ZDb;
    std::wstring m_tag;
    std::wstring m_prompt;
    bool m_invisible = false;
    bool m_constant = false;
    bool m_verifiable = false;
    bool m_preset = false;
    bool m_lockPosition = false;
    Adesk::UInt16 m_fieldLength = 0;
};

// An attribute of a block reference (DXF "ATTRIB"). It belongs to the reference it is
// appended to.
class AcDbAttribute : public AcDbText
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbAttribute)
public:
    AcDbAttribute();
    AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                  AcDbObjectId style = AcDbObjectId::kNull);
    ~AcDbAttribute() override;
    AcRxObject* clone() const override;

    AcString tag() const { return AcString(m_tag); }
    const ACHAR* tagConst() const { return m_tag.c_str(); }
    Acad::ErrorStatus setTag(const ACHAR* tag);
    bool isInvisible() const { return m_invisible; }
    Acad::ErrorStatus setInvisible(bool invisible);
    bool isConstant() const { return m_constant; }
    bool isVerifiable() const { return m_verifiable; }
    bool isPreset() const { return m_preset; }
    bool lockPositionInBlock() const { return m_lockPosition; }
    Acad::ErrorStatus setLockPositionInBlock(bool locked);
    bool isMTextAttribute() const { return false; }

    // Copies the definition's tag, default text, height, width factor, layer, colour,
    // linetype, lineweight, justification, text style, entity visibility, invisible flag and
    // position lock, and places the position and alignment point by blockTransform (the
    // rotation and height follow the matrix's rotation and scale). eNullObjectPointer for a
    // null definition.
    Acad::ErrorStatus setAttributeFromBlock(const AcDbAttributeDefinition* definition,
                                            const AcGeMatrix3d& blockTransform);

protected:
    std::wstring zDescribe() const override;

private:
    friend struct ZDb;
    std::wstring m_tag;
    bool m_invisible = false;
    bool m_constant = false;
    bool m_verifiable = false;
    bool m_preset = false;
    bool m_lockPosition = false;
};

// Multiline text (DXF "MTEXT"). Defaults: empty contents, height 2.5, width 0 (no wrapping),
// attachment kTopLeft, rotation 0, the current text style when it joins a database.
class AcDbMText : public AcDbEntity
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbMText)
public:
    enum AttachmentPoint {
        kTopLeft = 1,
        kTopCenter = 2,
        kTopRight = 3,
        kMiddleLeft = 4,
        kMiddleCenter = 5,
        kMiddleRight = 6,
        kBottomLeft = 7,
        kBottomCenter = 8,
        kBottomRight = 9
    };

    AcDbMText();
    ~AcDbMText() override;
    AcRxObject* clone() const override;

    AcGePoint3d location() const { return m_location; }
    Acad::ErrorStatus setLocation(const AcGePoint3d& location);
    // The raw contents, format codes included (a copy / a pointer into the object).
    AcString contents() const { return AcString(wideContents()); }
    const ACHAR* contentsConst() const { return wideContents().c_str(); }
    Acad::ErrorStatus setContents(const ACHAR* contents);
    // The contents without format codes, lines joined by "\n" as broken by "\P".
    AcString text() const;
    double textHeight() const { return m_height; }
    Acad::ErrorStatus setTextHeight(double height);
    double width() const { return m_width; }
    Acad::ErrorStatus setWidth(double width);
    AttachmentPoint attachment() const { return m_attachment; }
    Acad::ErrorStatus setAttachment(AttachmentPoint attachment);
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double angle);
    AcDbObjectId textStyle() const { return m_style; }
    Acad::ErrorStatus setTextStyle(AcDbObjectId style);
    AcGeVector3d normal() const { return AcGeVector3d::kZAxis; }

    // By the text metric; they work on texts in no database too.
    double actualWidth() const;
    double actualHeight() const;

    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    Acad::ErrorStatus zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const override;
    void zOutline(const AcGeMatrix3d& m,
                  std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& segments) const override;
    void zOnAddedToDatabase() override;
    bool zCorners(AcGePoint3d corners[4]) const;

private:
    friend struct ZDb;
    AcGePoint3d m_location;
    // As AcDbText's text.
    const std::wstring& wideContents() const;

    mutable std::wstring m_contents;
    mutable std::shared_ptr<const std::string> m_utf8Contents;
    double m_height = 2.5;
    double m_width = 0.0;
    double m_rotation = 0.0;
    AttachmentPoint m_attachment = kTopLeft;
    AcDbObjectId m_style;
};

class AcDbObjectIterator;

// A block reference (DXF "INSERT"): position, scale (1 by default) and rotation (0) about Z.
// blockTransform() = translation(position) x rotation x scale x translation(-origin of the
// definition).
//
// explode(): new copies, in no database, of the definition's entities that are not erased, in
// definition order, transformed by blockTransform(): every attribute definition (constant or
// not) included, the reference's own attributes never; a nested reference comes back as one
// reference (one level). The caller deletes them. Under unequal scales lines and straight
// polylines follow the transform exactly, texts keep their letters' shape (insertion and
// alignment points moved, height and width factor following the transform across and along
// the base line), nested references combine their scales; eCannotScaleNonUniformly when an
// entity would have to become another kind (a circle, an arc segment, a turned nested
// reference); eKeyNotFound when the definition cannot be found.
//
// getGeomExtents(): the definition's entities (nested references included, attribute
// definitions only when constant, invisible entities never) transformed by blockTransform(),
// together with the reference's visible attributes; eInvalidExtents when that is nothing.
//
// transformBy() moves (turns, scales) the reference's attributes with it; erase() erases them.
// setPosition() moves the reference alone, as in the host (the jig places references that have
// no attributes yet).
class AcDbBlockReference : public AcDbEntity
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbBlockReference)
public:
    AcDbBlockReference();
    AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);
    ~AcDbBlockReference() override;
    AcRxObject* clone() const override;

    AcDbObjectId blockTableRecord() const { return m_block; }
    Acad::ErrorStatus setBlockTableRecord(AcDbObjectId blockTableRecord);
    AcGePoint3d position() const { return m_position; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& position);
    AcGeScale3d scaleFactors() const { return m_scale; }
    Acad::ErrorStatus setScaleFactors(const AcGeScale3d& scale);
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double angle);
    AcGeVector3d normal() const { return AcGeVector3d::kZAxis; }
    AcGeMatrix3d blockTransform() const;

    // The reference must be writable (open for write, or in no database); the attribute
    // must be new and belong to no reference. On eOk the attribute belongs to the reference;
    // when the reference is in a database the attribute joins it and stays open for write (the
    // caller closes it). On failure the attribute stays with the caller (eNullObjectPointer,
    // eAlreadyInDb, eNotOpenForWrite).
    Acad::ErrorStatus appendAttribute(AcDbAttribute* attribute);
    Acad::ErrorStatus appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute);
    // The attributes in the order appended (erased ones skipped); never null; the caller
    // deletes it. It stays usable after the reference is closed.
    AcDbObjectIterator* attributeIterator() const;

    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    Acad::ErrorStatus zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const override;
    void zOutline(const AcGeMatrix3d& m,
                  std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& segments) const override;
    void zOnErase(bool erasing) override;
    void zOnAddedToDatabase() override;
    std::wstring zDescribe() const override;

private:
    friend struct ZDb;
    AcGePoint3d m_position;
    AcGeScale3d m_scale;
    double m_rotation = 0.0;
    AcDbObjectId m_block;
    // Owned while the reference is in no database; owned by the database afterwards.
    std::vector<AcDbAttribute*> m_attributes;
};

// Walks a block reference's attributes.
class AcDbObjectIterator
{
public:
    ~AcDbObjectIterator();
    void start(bool atEnd = false);
    bool done() const;
    void step(bool backwards = false, bool skipDeleted = true);
    // The attribute's id (null for the attributes of a reference in no database).
    AcDbObjectId objectId() const;
    // The attribute itself, not opened (valid while its database or reference lives).
    AcDbEntity* entity() const;
    bool seek(AcDbObjectId id);

private:
    friend struct ZDb;
    friend class AcDbBlockReference;
    AcDbObjectIterator() = default;
    std::vector<AcDbObjectId> m_ids;
    std::vector<AcDbEntity*> m_entities;
    long m_pos = 0;
};

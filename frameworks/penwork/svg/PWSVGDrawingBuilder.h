#pragma once

#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGLinkedPictures.h"
#include "frameworks/penwork/svg/PWSVGPathsAhead.h"
#include "frameworks/penwork/svg/PWSVGProperties.h"
#include "frameworks/penwork/svg/PWSVGStyleSheet.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <memory>
#include <optional>

class PWDrawableObject;
class PWDrawing;
class PWFill;

namespace Geom {
class PathVector;
}

namespace pwsvg {
struct Style;
struct Paint;
struct ContextSpace;
} // namespace pwsvg

// Turns a parsed SVG document into a drawing of editable objects: shapes and paths with their
// fills and strokes in drawing coordinates (every transform applied), groups, text shapes and
// image shapes. One instance builds one drawing.
class PWSVGDrawingBuilder {
public:
    // Bounds that keep a hostile document from taking unbounded time or memory: objects made
    // (use elements can multiply them), elements visited, nested use, and path data per
    // element.
    static constexpr int kMaxObjects = 250000;
    static constexpr int kMaxVisits = 1000000;
    static constexpr int kMaxUseDepth = 32;
    // Elements are built this many levels deep at most, the levels of the elements uses show
    // counted where they are shown (each level may make a level of groups): past it the document
    // is refused as the level is reached. Groups nest no deeper than a drawing may hold them.
    static constexpr int kMaxBuildDepth = 1000;
    // Uses may multiply a document's elements into at most this many steps per element written,
    // plus a free allowance: far beyond what symbols, patterns and grids drawn with uses need,
    // yet a few kilobytes of uses nested in uses can no longer demand a million steps.
    static constexpr int kMaxStepsPerElement = 512;
    static constexpr int kFreeSteps = 10000;
    static constexpr qsizetype kMaxPathDataChars = 8 * 1024 * 1024;
    // The pieces of geometry (path elements, characters of text) the build may make: a free
    // allowance and so many for each character of geometry written (path data, point lists,
    // text) and each element. Uses and markers repeat what they show, so a few kilobytes
    // could otherwise draw a path of thousands of pieces at each of thousands of places.
    static constexpr qint64 kFreePieces = 1000000;
    static constexpr qint64 kPiecesPerWrittenCharacter = 4;
    // A character of text is laid out and outlined: it costs as much as this many path elements.
    static constexpr qint64 kPiecesPerCharacterOfText = 4;
    // The characters one text element may hold (its tspans and trefs with it); the rest is
    // left out. A long line is made of text shapes of at most kMaxCharactersPerTextShape
    // characters each, so that a part of it is laid out and drawn on its own.
    static constexpr qint64 kMaxTextCharacters = qint64(1) << 20;
    static constexpr qsizetype kMaxCharactersPerTextShape = 2048;
    // Clip paths and masks used within the content of clip paths and masks, each use building
    // its content (and drawing it apart) again: so many in a document, past which the content
    // they would clip is drawn without them.
    static constexpr int kMaxNestedClips = 500;
    // The largest coordinate read, in user units and in the drawing: a thousand kilometres of
    // points, far beyond any drawing, yet small enough for lib2geom to convert arcs exactly.
    // A drawing's side is bounded by it too: a large page costs nothing until it is drawn, and
    // exports bound their pixels themselves.
    static constexpr double kMaxCoordinate = 1e9;

    // The builder takes the document: elements it is done with are let go as it goes, so that
    // the document and the drawing made of it are not both held whole at once.
    explicit PWSVGDrawingBuilder(std::unique_ptr<PWSVGElement> root);
    // A builder of a document others share (an SVG picture shown many times): it lets nothing go.
    explicit PWSVGDrawingBuilder(std::shared_ptr<PWSVGElement> sharedRoot);
    ~PWSVGDrawingBuilder();

    // Pictures nested in pictures (an SVG image showing an SVG image ...) are drawn this deep,
    // and SVG pictures are made at most so many times in one build (links to a file cost one
    // read however often they repeat).
    static constexpr int kMaxImageNesting = 4;
    static constexpr int kMaxPictureDocuments = 10000;

    // The folder of the document's file: images it links to by a relative path are read from
    // there, and those it links to by an absolute path or a file URL from this machine (never
    // from the network). Without one, only images written into the document (data: URIs) are
    // drawn.
    void setBaseFolder(const QString& folder);

    // Refuses a document that would take more than kMaxVisits steps before making anything.
    pf::Ref<PWDrawing> build(pf::Error* error);

    // At least as many steps as the build takes (elements visited, each use instancing its
    // target again); kMaxVisits + 1 for any document that would take more.
    // The elements of the tree below and with `element`, as written in the document.
    static qint64 elementCount(const PWSVGElement& element);
    // The elements of the tree below and with `element`, and the characters of the geometry
    // they write: what the build may make kPiecesPerWrittenCharacter pieces for each of.
    static qint64 writtenGeometry(const PWSVGElement& element);
    qint64 stepsToDraw() const;
    // The steps the build has taken so far.
    int stepsTaken() const { return m_visits; }
    // The styles worked out so far (one element's style from its parent's each).
    qint64 stylesComputed() const { return m_stylesComputed; }

private:
    // Objects made, each with its logical bounds once they are known. Only grouping needs
    // them: an object is measured when it joins a group, and a group keeps the bounds it was
    // made with, so that a group of groups measures nothing again.
    struct Objects {
        QList<pf::Ref<PWDrawableObject>> objects;
        QList<std::optional<QRectF>> logicalBounds;
        // The drawing-space extent of hidden shapes among them (visibility), which draw
        // nothing but count towards a bounding box.
        QRectF hiddenBounds;
        // The bounding box of the element that made them, in its own user space, where its
        // builder knows it better than the objects' drawn bounds tell (a text's glyph cells).
        std::optional<QRectF> elementBox;

        void append(const pf::Ref<PWDrawableObject>& object, std::optional<QRectF> bounds = std::nullopt)
        {
            objects.append(object);
            logicalBounds.append(bounds);
        }
        qsizetype size() const { return objects.size(); }
        QRectF boundsAt(qsizetype i) const;
    };

    void collect(const PWSVGElement& element);
    // At least as many elements as the build would visit for `element` with `useStack` open
    // (display and sizes aside), by the build's own rules for uses; saturates just past
    // kMaxVisits. Counts that hold wherever the element is reached are kept in `counts`; one
    // that a use stopped by `useStack` made smaller is worked out again at each place.
    using VisitCounts = QHash<const PWSVGElement*, qint64>;
    qint64 expandedVisits(const PWSVGElement& element, QList<const PWSVGElement*>& useStack, VisitCounts& counts,
                          bool* holdsEverywhere) const;
    // Adds to m_pictureSteps the steps of the elements that the feImages of `element`'s filter
    // show, each the first time it is met.
    void countPictureSteps(const PWSVGElement& element, VisitCounts& counts) const;
    // The element `use` instances, or null when it can never draw one: none, itself, or an
    // element holding the use.
    const PWSVGElement* useTarget(const PWSVGElement& use) const;
    // True when `use`, with `useStack` open, would instance again what is being instanced or
    // nest too deep; it then draws nothing.
    static bool isStoppedByOpenUses(const PWSVGElement& use, const PWSVGElement& target,
                                    const QList<const PWSVGElement*>& useStack);
    // The page, the transform from the root's user space and whether the content sizes the
    // page; `drawsNothing` for a root whose width or height is zero or negative.
    bool rootGeometry(QSizeF* drawingSize, QTransform* rootTransform, bool* sizeFromContent, bool* drawsNothing);

    pwsvg::Style computeStyle(const PWSVGElement& element, const pwsvg::Style& parent) const;
    // The properties `element` declares, each name once with the value that wins the cascade.
    PWSVGProperties declaredProperties(const PWSVGElement& element) const;

    // Appends what `element` draws to `out`; false once a bound is passed (m_error says why).
    bool buildElement(const PWSVGElement& element, const pwsvg::Style& parentStyle, const QTransform& parentCTM,
                      double opacityAbove, Objects& out);
    bool buildChildren(const PWSVGElement& element, const pwsvg::Style& style, const QTransform& ctm, double opacity,
                       bool firstOnly, Objects& out);
    bool buildUse(const PWSVGElement& use, const pwsvg::Style& style, const QTransform& ctm, double opacity,
                  Objects& out);
    // The children of a nested svg or an instanced symbol in `viewport` (parent user space),
    // through the element's viewBox, cut off at the viewport unless overflow shows.
    bool buildViewport(const PWSVGElement& element, const pwsvg::Style& style, const QTransform& ctm, double opacity,
                       const QRectF& viewport, Objects& out);
    bool buildShape(const PWSVGElement& element, const pwsvg::Style& style, const QTransform& ctm, double opacity,
                    Objects& out);
    bool buildText(const PWSVGElement& element, const pwsvg::Style& style, const QTransform& ctm, double opacity,
                   Objects& out);
    // Images (PWSVGDrawingBuilder-Images.cpp): bitmaps as image shapes, SVG pictures as the
    // objects they draw, each cut off at its viewport.
    bool buildImage(const PWSVGElement& element, const QTransform& ctm, double opacity, bool smooth, Objects& out);
    // The regular file on this machine that an href names, relative to the base folder; empty
    // for other links, and for any without a base folder.
    QString linkedImagePath(const QString& href) const;
    // The bytes of the picture an href names (a data: URI, or a file linkedImagePath allows,
    // read once per build); empty for none. `file` is the file's path, empty for a data: URI.
    QByteArray imageDataForHref(const QString& href, QString* file);
    // The objects of the SVG document `data` placed in `viewport` (user space through `ctm`);
    // false only once a bound of this build is passed.
    // `file` is the picture's own, empty for one written into the document.
    bool buildNestedDocument(const QByteArray& data, const QString& file, const PWSVGElement& image,
                             const QRectF& viewport, const QTransform& ctm, double opacity, Objects& out);
    // `objects` cut off at `frame` (user space through `ctm`) where they reach beyond it.
    bool appendFramed(Objects& objects, const QRectF& frame, const QTransform& ctm, Objects& out);
    void buildRootChildren(const QTransform& ctm, double opacity, Objects& objects);
    bool addObject(const pf::Ref<PWDrawableObject>& object, Objects& out);
    // What `element` draws, its clip path and mask aside.
    bool buildElementContent(const PWSVGElement& element, const pwsvg::Style& style, const QTransform& ctm,
                             double opacity, Objects& out);

    // Clip paths and masks (PWSVGDrawingBuilder-Clipping.cpp). `content` is what `element`
    // draws; it goes to `out` shown through the element's clip path and mask.
    bool appendClipped(const PWSVGElement& element, const pwsvg::Style& style, const QTransform& ctm, Objects& content,
                       Objects& out);
    // The object whose coverage a clipPath element lets through for an element of user-space
    // bounds `bbox` drawn through `ctm`; null when it lets nothing through.
    pf::Ref<PWDrawableObject> clipObject(const PWSVGElement& clipPath, const QRectF& bbox, const QTransform& ctm);
    // Takes one use of a clip path or mask within clip path or mask content (see
    // kMaxNestedClips); false when none is left.
    bool takeNestedClip();
    int m_nestedClips = 0;
    // The same for a mask element, with the kind of clip it is (coverage or luminance).
    pf::Ref<PWDrawableObject> maskObject(const PWSVGElement& mask, const QRectF& bbox, const QTransform& ctm,
                                         int* kind);
    // Markers (PWSVGDrawingBuilder-Markers.cpp): the marker objects at the vertices of
    // `paths` (user space of an element drawn through `ctm`) as `style` asks for them.
    bool buildMarkers(const Geom::PathVector& paths, const pwsvg::Style& style, const QTransform& ctm, double opacity,
                      Objects& out);
    // One marker's content (of style `markerStyle`) placed at `vertex`, turned by `angle`
    // (radians).
    bool buildMarker(const PWSVGElement& marker, const pwsvg::Style& markerStyle, const QPointF& vertex, double angle,
                     const pwsvg::Style& style, const QTransform& ctm, double opacity, Objects& out);
    // Gradients (PWSVGDrawingBuilder-PaintServers.cpp): the colour `paint` gives what carries one
    // colour only (a gradient's middle colour; invalid for none), and the fill it gives an
    // object of user-space bounds `bbox` drawn through `ctm` with drawing-space bounds `area`.
    QColor colourForPaint(const pwsvg::Paint& paint, double opacity) const;
    pf::Ref<PWFill> gradientFill(const pwsvg::Paint& paint, double opacity, const QRectF& bbox, const QTransform& ctm,
                                 const QRectF& area) const;
    // Patterns (PWSVGDrawingBuilder-Patterns.cpp): whether `paint` refers to a pattern, and
    // the fill it gives an object of user-space bounds `bbox` drawn through `ctm` with
    // drawing-space bounds `area` (the fallback, or null for none, when it cannot be used).
    bool isPatternPaint(const pwsvg::Paint& paint) const;
    // The bounding box of `objects` in the user space `ctm` draws, as a context element's
    // space for the gradients and patterns its context paints show; none when it is empty.
    static std::optional<pwsvg::ContextSpace> contextSpaceOf(const Objects& objects, const QTransform& ctm);
    pf::Ref<PWFill> patternFill(const pwsvg::Paint& paint, double opacity, const QRectF& bbox, const QTransform& ctm,
                                const QRectF& area);
    // The objects a pattern's content made, by the element holding the content, each with the
    // transform it was built through (a few kept for each).
    struct PatternContent {
        QTransform transform;
        QList<pf::Ref<PWDrawableObject>> objects;
    };
    static constexpr qsizetype kMaxPatternContentsPerElement = 16;
    QHash<const PWSVGElement*, QList<PatternContent>> m_patternContents;
    // Filters (PWSVGDrawingBuilder-Filters.cpp): the chain the `filter` property value of an
    // element of `style` asks for, with the feImage pictures it needs; empty for no filter,
    // nullopt when the element is not drawn at all (it refers to nothing that filters).
    std::optional<pf::svgfilter::Chain> filterChain(const QString& value, const pwsvg::Style& style,
                                                    QMap<int, pf::svgfilter::PlacedImage>& images);
    // A <filter> element, with what it takes from those its href names, as the engine reads it;
    // its feImage pictures go to `images` from index `firstIndex` on.
    pf::svgfilter::Element filterElement(const PWSVGElement& filter, int firstIndex,
                                         QMap<int, pf::svgfilter::PlacedImage>& images);
    pf::svgfilter::Element primitiveElement(const PWSVGElement& primitive, bool boundingBoxUnits, double fontSize,
                                            int index, QMap<int, pf::svgfilter::PlacedImage>& images);
    // The picture feImage shows for `href`: a file's, or the element it names drawn in the
    // filtered element's user space; null for none.
    std::optional<pf::svgfilter::PlacedImage> feImagePicture(const PWSVGElement& feImage);
    // `target` drawn into a picture, within the import's budget for such pictures.
    std::optional<pf::svgfilter::PlacedImage> drawnElementPicture(const PWSVGElement& target);
    // `content` drawn through `chain` (user space through `ctm`) goes to `out`.
    bool appendFiltered(const pf::svgfilter::Chain& chain, const QMap<int, pf::svgfilter::PlacedImage>& images,
                        const pwsvg::Style& style, const QTransform& ctm, Objects& content, Objects& out);
    // The computed style of `element` where it stands in the document; kept for each element
    // it is asked of (and its ancestors) while no context element is open.
    pwsvg::Style inheritedStyle(const PWSVGElement& element) const;
    mutable QHash<const PWSVGElement*, std::shared_ptr<const pwsvg::Style>> m_inheritedStyles;
    // Forgets what was worked out for elements, before they are let go.
    void forgetElements();
    // The element `id` names when it is a `name` element that is not in use already; else null.
    const PWSVGElement* referencedElement(const QString& id, const char* name) const;
    bool fail(int code, const QString& reason);
    // Logs `message` once in this build, however often a limit is met.
    void warnOnce(const QString& message);
    QSet<QString> m_warnings;

    // Several objects as one group, one object itself, none as nothing.
    void appendGrouped(const Objects& objects, Objects& out);

    double length(const PWSVGElement& element, const QString& key, int axis, double fontSize,
                  double fallback = 0.0) const;

    std::shared_ptr<PWSVGElement> m_document;
    const PWSVGElement& m_root;
    // False for a document others share: its elements are kept.
    bool m_letsElementsGo = true;
    // The children of the root that hold an element with an id: something may still refer to
    // them after they are built, so they are kept to the end.
    QSet<const PWSVGElement*> m_referable;
    PWSVGPathsAhead m_pathsAhead;
    PWSVGStyleSheet m_sheet;
    QHash<QString, const PWSVGElement*> m_ids;
    QSizeF m_viewport;
    QList<const PWSVGElement*> m_useStack;
    // Clip paths, masks and markers being built, so that one referring to itself is cut off.
    QList<const PWSVGElement*> m_referenceStack;
    // Above zero while a clip path's children are built: they draw their outlines only.
    int m_clipContent = 0;
    // The style of the context element (a marked shape, or a use) while its markers' or its
    // instanced content is built; context-fill and context-stroke take its paints.
    const pwsvg::Style* m_context = nullptr;
    // Where the context element's gradients and patterns lie, once known; and how many context
    // paints have taken one so far (a use whose content takes none is not measured).
    std::shared_ptr<const pwsvg::ContextSpace> m_contextSpace;
    mutable int m_contextServerPaints = 0;
    // Where linked images are looked for.
    QString m_baseFolder;
    // What the linked pictures of one build share, nested pictures included.
    std::shared_ptr<PWSVGLinkedPictures> m_pictures = std::make_shared<PWSVGLinkedPictures>();
    // The pictures of elements feImages show, each drawn once; and how many references were
    // cut off because what they named was open already (a picture made while one was cut off
    // depends on where it was made, and is not kept).
    QHash<const PWSVGElement*, std::optional<pf::svgfilter::PlacedImage>> m_elementPictures;
    mutable int m_openReferencesMet = 0;
    // Whether any feImage shows an element of the document, and the elements such feImages
    // show that the up-front count has counted (once each, as each is drawn once).
    bool m_hasElementPictures = false;
    mutable QSet<const PWSVGElement*> m_countedPictures;
    mutable qint64 m_pictureSteps = 0;
    // The files of the SVG pictures this one is drawn within: one showing itself is cut off.
    QStringList m_openPictures;
    int m_imageDepth = 0;
    int m_objectCount = 0;
    int m_visits = 0;
    int m_buildDepth = 0;
    mutable qint64 m_stylesComputed = 0;
    // Pieces of geometry made so far, and how many the build may make.
    qint64 m_piecesMade = 0;
    qint64 m_piecesAllowed = kFreePieces;
    // Takes `count` pieces from the allowance; fails the build once it is spent.
    bool spendPieces(qint64 count);
    pf::Error m_error;
    bool m_failed = false;
};

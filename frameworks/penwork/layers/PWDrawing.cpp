/*
 * PWDrawing is the root layer group of a document, holding the page size and margins, the paper
 * colour, units, grid type, active layer, snapping flags, string metadata, an undo manager and an
 * image data manager. Most setters drop invalid or unchanged values, register the old value with
 * the drawing's own undo manager, store the new one under its observed key and then ask the
 * controllers to redraw. Layers are reached by walking the group tree, and an active layer must
 * belong to this drawing. Controllers and the delegate are held by raw pointer beside a liveness
 * token, so dead ones are skipped. Archiving writes these fields after the layer group's own, and
 * reading checks lengths and the active layer before keeping them.
 */
#include "frameworks/penwork/layers/PWDrawing.h"

#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWIsometricGridLayer.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RememberedCast.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"

#include <QMutex>
#include <QSet>
#include <functional>

#include <cmath>

namespace {

// Archive keys shared by encodeWithCoder and initWithCoder; a value written under one spelling is
// only found again under the same spelling.
const QString kSizeKey = QStringLiteral("pw_drawing_size");
const QString kMarginLeftKey = QStringLiteral("pw_drawing_marginLeft");
const QString kMarginTopKey = QStringLiteral("pw_drawing_marginTop");
const QString kMarginRightKey = QStringLiteral("pw_drawing_marginRight");
const QString kMarginBottomKey = QStringLiteral("pw_drawing_marginBottom");
const QString kPaperColourKey = QStringLiteral("pw_drawing_paperColour");
const QString kPaperPrintedKey = QStringLiteral("pw_drawing_paperColourIsPrinted");
const QString kUnitsKey = QStringLiteral("pw_drawing_units");
const QString kGridTypeKey = QStringLiteral("pw_drawing_gridType");
const QString kActiveLayerKey = QStringLiteral("pw_drawing_activeLayer");
const QString kSnapsToGridKey = QStringLiteral("pw_drawing_snapsToGrid");
const QString kSnapsToGuidesKey = QStringLiteral("pw_drawing_snapsToGuides");
const QString kMetadataKey = QStringLiteral("pw_drawing_metadata");
const QString kImagesKey = QStringLiteral("pw_drawing_images");

// User-defaults key read by snapToGridOnGridVisible; when it is set, snapToGrid leaves points
// alone while the grid layer is hidden.
const QString kSnapToGridOnGridVisibleDefault = QStringLiteral("kPWDrawingSnapToGridOnGridVisible");

// A4 portrait.
const QSizeF kDefaultSize(595.2755905511812, 841.8897637795276);

// Zero is accepted, but negative, infinite and NaN values fail (NaN fails isfinite), so
// setDrawingSize, setMargins and initWithCoder all reject them.
bool isValidLength(double value)
{
    return std::isfinite(value) && value >= 0.0;
}

// A function-local static is built on first use, and C++ makes that start-up thread-safe; it
// guards the one dearchiving helper class name shared by every drawing.
QMutex& classSettingsMutex()
{
    static QMutex mutex;
    return mutex;
}

// Process-wide and empty until set; read and written only while classSettingsMutex is held.
QString& dearchivingHelperClassName()
{
    static QString name;
    return name;
}

// Lowercases kPWDrawingDimensionsInfoKey and appends the suffix; drawingInfo, setDrawingInfo and
// defaultDrawingInfo all build their width and height keys here, so the keys they use stay
// identical.
QString dimensionKey(const QString& suffix)
{
    return kPWDrawingDimensionsInfoKey.toLower() + suffix;
}

} // namespace

// Reflection table. keyPathsAffecting makes observers of interior hear a change to the size or any
// margin, and observers of the three units-derived values hear a change of units.
PF_DEFINE_CLASS(PWDrawing, PWLayerGroup)
{
    b.protocol(pf::kCodingProtocol);
    b.property("drawingSize", &PWDrawing::drawingSize, &PWDrawing::setDrawingSize);
    b.property("leftMargin", &PWDrawing::leftMargin);
    b.property("topMargin", &PWDrawing::topMargin);
    b.property("rightMargin", &PWDrawing::rightMargin);
    b.property("bottomMargin", &PWDrawing::bottomMargin);
    b.property("interior", &PWDrawing::interior);
    b.keyPathsAffecting("interior", {"drawingSize", "leftMargin", "topMargin", "rightMargin", "bottomMargin"});
    // The colour crosses reflection as an object variant: an invalid colour reads as a null
    // QVariant, and a null or non-colour value written sets an invalid colour, which
    // drawPaperInContext does not paint and encodeWithCoder does not write.
    b.property("paperColour", std::function<QVariant(const PWDrawing&)>([](const PWDrawing& drawing) {
                   const pf::Color colour = drawing.paperColour();
                   return colour.isValid() ? pf::toVariant(std::make_shared<pf::Color>(colour)) : QVariant();
               }),
               std::function<void(PWDrawing&, const QVariant&)>([](PWDrawing& drawing, const QVariant& value) {
                   auto colour = pf::objectCast<pf::Color>(value);
                   drawing.setPaperColour(colour ? *colour : pf::Color());
               }));
    b.property("paperColourIsPrinted", &PWDrawing::paperColourIsPrinted, &PWDrawing::setPaperColourIsPrinted);
    b.property("units", &PWDrawing::units, &PWDrawing::setUnits);
    b.property("unitToPointsConversionFactor", &PWDrawing::unitToPointsConversionFactor);
    b.property("drawingUnits", &PWDrawing::drawingUnits);
    b.property("abbreviatedDrawingUnits", &PWDrawing::abbreviatedDrawingUnits);
    for (const char* key : {"unitToPointsConversionFactor", "drawingUnits", "abbreviatedDrawingUnits"})
        b.keyPathsAffecting(key, {"units"});
    b.property("gridType", &PWDrawing::gridType, &PWDrawing::setGridType);
    b.property("gridLayer", &PWDrawing::gridLayer);
    b.property("guideLayer", &PWDrawing::guideLayer);
    // The cast picks the one-argument setActiveLayer, which registers no undo; the two-argument
    // form is exposed separately as setActiveLayer:withUndo:.
    b.property("activeLayer", &PWDrawing::activeLayer,
               static_cast<void (PWDrawing::*)(const pf::Ref<PWLayer>&)>(&PWDrawing::setActiveLayer));
    b.property("snapsToGrid", &PWDrawing::snapsToGrid, &PWDrawing::setSnapsToGrid);
    b.property("snapsToGuides", &PWDrawing::snapsToGuides, &PWDrawing::setSnapsToGuides);
    b.property("drawingInfo", &PWDrawing::drawingInfo, &PWDrawing::setDrawingInfo);
    b.property("dynamicQualityModulationEnabled", &PWDrawing::dynamicQualityModulationEnabled,
               &PWDrawing::setDynamicQualityModulationEnabled);
    b.property("owner", &PWDrawing::owner);
    b.property("controllers", &PWDrawing::controllerViews);
    b.property("delegateConvertedDisplayUnits", &PWDrawing::delegateConvertedDisplayUnits);
    b.property("delegateConvertedDisplayMultiplier", &PWDrawing::delegateConvertedDisplayMultiplier);
    b.method("setActiveLayer:withUndo:",
             static_cast<void (PWDrawing::*)(const pf::Ref<PWLayer>&, bool)>(&PWDrawing::setActiveLayer));
    b.method("setMarginsLeft:top:right:bottom:", &PWDrawing::setMargins);
    b.method("stringForKey:", &PWDrawing::stringForKey);
    b.method("setString:forKey:", &PWDrawing::setStringForKey);
    b.method("convertLength:", &PWDrawing::convertLength);
    b.method("uniqueLayerNameForName:", &PWDrawing::uniqueLayerNameForName);
    b.method("showAll", &PWDrawing::showAll);
    b.method("hideAllExcept:", &PWDrawing::hideAllExcept);
    b.method("snapToGrid:withControlFlag:", &PWDrawing::snapToGrid);
    b.method("snapToGuides:", &PWDrawing::snapToGuides);
    b.classMethod("penworkVersionString",
                  [](const pf::Class&, const QVariantList&) { return QVariant(PWDrawing::penworkVersionString()); });
    b.classMethod("abbreviationForDrawingUnits:", [](const pf::Class&, const QVariantList& arguments) {
        return QVariant(PWDrawing::abbreviationForDrawingUnits(arguments.value(0).toString()));
    });
    b.classMethod("defaultDrawingInfo",
                  [](const pf::Class&, const QVariantList&) { return QVariant(PWDrawing::defaultDrawingInfo()); });
}

// A bare drawing starts in points with its own undo and image managers; defaultDrawing switches to
// centimetres and adds layers.
PWDrawing::PWDrawing()
    : m_size(kDefaultSize), m_units(RVUnitLength::points()), m_undoManager(std::make_shared<RVUndoManager>()),
      m_imageManager(std::make_shared<PWImageDataManager>())
{
}

PWDrawing::~PWDrawing() = default;

pf::Ref<PWDrawing> PWDrawing::defaultDrawing()
{
    auto drawing = std::make_shared<PWDrawing>();
    // Undo registration is off for the lifetime of noUndo, so none of this setup lands on the new
    // drawing's undo stack.
    pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
    drawing->setUnits(RVUnitLength::centimeters());
    auto grid = std::make_shared<PWGridLayer>();
    grid->setLayerName(QStringLiteral("Grid"));
    // Layers are added grid first, then the object layer, then the guides.
    drawing->addLayer(grid);
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    layer->setLayerName(QStringLiteral("Layer 1"));
    drawing->addLayer(layer);
    auto guides = std::make_shared<PWGuideLayer>();
    guides->setLayerName(QStringLiteral("Guides"));
    drawing->addLayer(guides);
    guides->setGuideDeletionRect(drawing->interior());
    // Done last because setActiveLayer raises for a layer that is not yet in the drawing.
    drawing->setActiveLayer(layer);
    return drawing;
}

bool PWDrawing::snapToGridOnGridVisible()
{
    return pf::UserDefaults::standard().boolForKey(kSnapToGridOnGridVisibleDefault);
}

void PWDrawing::setSnapToGridOnGridVisible(bool snapOnlyWhenVisible)
{
    pf::UserDefaults::standard().setBool(snapOnlyWhenVisible, kSnapToGridOnGridVisibleDefault);
}

QString PWDrawing::dearchivingHelperClass()
{
    QMutexLocker lock(&classSettingsMutex());
    return dearchivingHelperClassName();
}

void PWDrawing::setDearchivingHelperClass(const QString& className)
{
    QMutexLocker lock(&classSettingsMutex());
    dearchivingHelperClassName() = className;
}

QString PWDrawing::penworkVersionString()
{
    return QStringLiteral("1.0");
}

// A name RVUnitLength does not know comes back unchanged rather than empty.
QString PWDrawing::abbreviationForDrawingUnits(const QString& units)
{
    auto unit = RVUnitLength::unitWithName(units);
    return unit ? unit->symbol() : units;
}

// The drawing is its own drawing, so a lookup that climbs to the root ends here.
PWDrawing* PWDrawing::drawing() const
{
    return const_cast<PWDrawing*>(this);
}

// Page ----------------------------------------------------------------------------------------

void PWDrawing::setDrawingSize(const QSizeF& size)
{
    // Rejected and unchanged sizes return before any undo is registered. Undo calls
    // setDrawingSize: with the old size, which runs the same checks and registers the redo.
    if (!isValidLength(size.width()) || !isValidLength(size.height()) || size == m_size)
        return;
    m_undoManager->registerUndo(this, QStringLiteral("setDrawingSize:"), QVariant(m_size));
    setObservedValue(m_size, size, QStringLiteral("drawingSize"));
    setNeedsDisplay(true);
}

void PWDrawing::setMargins(double left, double top, double right, double bottom)
{
    // One invalid margin rejects the whole call; none of the four is changed.
    for (double margin : {left, top, right, bottom})
        if (!isValidLength(margin))
            return;
    const Margins old = m_margins;
    if (old.left == left && old.top == top && old.right == right && old.bottom == bottom)
        return;
    // Undo puts all four margins back in a single call, and so registers a single redo.
    m_undoManager->registerUndo(this, [this, old] { setMargins(old.left, old.top, old.right, old.bottom); });
    // All four will-change calls come before the store and the did-change calls follow in reverse
    // order, so the notifications nest, and observers of interior see the four margins change
    // together.
    const QStringList keys{"leftMargin", "topMargin", "rightMargin", "bottomMargin"};
    for (const QString& key : keys)
        willChangeValueForKey(key);
    m_margins = {left, top, right, bottom};
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        didChangeValueForKey(*it);
    setNeedsDisplay(true);
}

QRectF PWDrawing::interior() const
{
    // Clamped at zero: on a page 100 wide with left and right margins of 60, the interior starts
    // at x 60 with width 0.
    const double width = std::max(0.0, m_size.width() - m_margins.left - m_margins.right);
    const double height = std::max(0.0, m_size.height() - m_margins.top - m_margins.bottom);
    return QRectF(m_margins.left, m_margins.top, width, height);
}

void PWDrawing::setPaperColour(const pf::Color& colour)
{
    // An unchanged colour registers nothing. The undo lambda captures this, so it restores the
    // colour through the same setter.
    if (colour == m_paperColour)
        return;
    const pf::Color old = m_paperColour;
    m_undoManager->registerUndo(this, [this, old] { setPaperColour(old); });
    setObservedValue(m_paperColour, colour, QStringLiteral("paperColour"));
    setNeedsDisplay(true);
}

void PWDrawing::setPaperColourIsPrinted(bool printed)
{
    if (printed == m_paperColourIsPrinted)
        return;
    // No setNeedsDisplay here: on screen the paper is painted whatever this flag says (see
    // drawPaperInContext), so the view does not change.
    m_undoManager->registerUndo(this, QStringLiteral("setPaperColourIsPrinted:"), m_paperColourIsPrinted);
    setObservedValue(m_paperColourIsPrinted, printed, QStringLiteral("paperColourIsPrinted"));
}

// Units -----------------------------------------------------------------------------------------

void PWDrawing::setUnits(const pf::Ref<RVUnitLength>& units)
{
    // Null units and units equal by isEqualToUnit are ignored, so neither this setter nor
    // initWithCoder ever leaves m_units null, and the units getters dereference it without a
    // check.
    if (!units || units->isEqualToUnit(m_units))
        return;
    m_undoManager->registerUndo(this, QStringLiteral("setUnits:"), pf::toVariant(m_units));
    setObservedValue(m_units, units, QStringLiteral("units"));
    // The notification goes out after the observed change, so listeners already read the new
    // units.
    pf::NotificationCenter::defaultCenter().post(kPWDrawingUnitsDidChangeNotification, this);
    setNeedsDisplay(true);
}

double PWDrawing::unitToPointsConversionFactor() const
{
    return m_units->conversionFactorForPoints();
}

QString PWDrawing::drawingUnits() const
{
    return m_units->fullName().toLower();
}

QString PWDrawing::abbreviatedDrawingUnits() const
{
    return m_units->symbol();
}

// The factor is points per drawing unit, so dividing turns points into drawing units: with a
// factor of 72, 144 points gives 2.
double PWDrawing::convertLength(double points) const
{
    return points / unitToPointsConversionFactor();
}

// Grid and guides ---------------------------------------------------------------------------------

pf::Ref<PWGridLayer> PWDrawing::gridLayer() const
{
    // Null when no top-level layer is a grid layer; snapToGrid and replaceGridLayer then do
    // nothing.
    return std::dynamic_pointer_cast<PWGridLayer>(firstLayerOfClass(PWGridLayer::staticClass()));
}

pf::Ref<PWGuideLayer> PWDrawing::guideLayer() const
{
    return std::dynamic_pointer_cast<PWGuideLayer>(firstLayerOfClass(PWGuideLayer::staticClass()));
}

// 0 selects a plain grid and 1 an isometric one. Any other number is stored but leaves the grid
// layer alone, and the number is stored even when replaceGridLayer then declines.
void PWDrawing::setGridType(int type)
{
    if (type == m_gridType)
        return;
    setGridTypeValue(type);
    if (type == 0)
        replaceGridLayer(PWGridLayer::staticClass());
    else if (type == 1)
        replaceGridLayer(PWIsometricGridLayer::staticClass());
}

// Kept apart from setGridType so that Undo restores only the stored number and does not swap the
// grid layer a second time.
void PWDrawing::setGridTypeValue(int type)
{
    const int old = m_gridType;
    m_undoManager->registerUndo(this, [this, old] { setGridTypeValue(old); });
    setObservedValue(m_gridType, type, QStringLiteral("gridType"));
}

void PWDrawing::replaceGridLayer(const pf::Class& cls)
{
    pf::Ref<PWGridLayer> old = gridLayer();
    // Nothing happens without an existing grid, when it is already exactly of this class
    // (isMemberOf), or when the drawing is locked.
    if (!old || old->isMemberOf(cls) || locked())
        return;
    auto grid = std::dynamic_pointer_cast<PWGridLayer>(cls.create());
    if (!grid)
        return;
    // Settings are copied across before the old layer leaves, so the new grid keeps the spacing
    // and look of the old one.
    grid->copyGridSettingsFrom(*old);
    const qint64 index = indexOfLayer(old.get());
    removeLayer(old);
    // The index is read before the removal and clamped afterwards: an old grid at index 2 of 3
    // leaves 2 layers, and the new grid goes in at 2, the end.
    insertLayer(grid, std::min(index, countOfLayers()));
}

// Active layer ------------------------------------------------------------------------------------

bool PWDrawing::containsLayer(const PWLayer& layer) const
{
    // Climbs through the parent groups, so a layer nested in sub-groups still counts; a layer
    // whose group chain never reaches this drawing does not.
    for (pf::Ref<PWLayerGroup> group = layer.layerGroup(); group; group = group->layerGroup())
        if (group.get() == this)
            return true;
    return false;
}

void PWDrawing::setActiveLayer(const pf::Ref<PWLayer>& layer)
{
    setActiveLayer(layer, false);
}

pf::Ref<PWObjectDrawingLayer> PWDrawing::layerTakingNewObjects()
{
    // Only a visible, unlocked object drawing layer can take new objects.
    const auto takes = [](const pf::Ref<PWLayer>& layer) {
        auto objects = std::dynamic_pointer_cast<PWObjectDrawingLayer>(layer);
        return objects && objects->visible() && !objects->locked() ? objects : nullptr;
    };
    // The active layer wins when it qualifies; otherwise the first qualifying layer in flattened
    // order that agrees through attemptToMakeActive becomes the target. Null when none agrees.
    if (auto active = takes(activeLayer()))
        return active;
    // Index 0 is the top.
    for (const pf::Ref<PWLayer>& layer : flattenedLayers()) {
        auto candidate = takes(layer);
        if (candidate && candidate->attemptToMakeActive())
            return candidate;
    }
    return nullptr;
}

void PWDrawing::setActiveLayer(const pf::Ref<PWLayer>& layer, bool withUndo)
{
    // A layer from another drawing raises; null is allowed and clears the active layer.
    if (layer && !containsLayer(*layer))
        pf::raise(pf::NSInvalidArgumentException,
                  QStringLiteral("layer '%1' is not a layer of this drawing").arg(layer->layerName()));
    // A layer that may not become active is ignored without an error, and the active layer stays
    // as it was.
    if (layer && !layer->layerMayBecomeActive())
        return;
    pf::Ref<PWLayer> old = activeLayer();
    if (old == layer)
        return;
    if (withUndo) {
        // Registered before the change with the old layer captured, so Undo restores exactly the
        // layer that was active before.
        m_undoManager->registerUndo(this, [this, old] {
            // The old layer may have left the drawing since; then there is nothing to restore.
            setActiveLayer(old && containsLayer(*old) ? old : nullptr, true);
        });
    }
    changeActiveLayer(layer);
}

// Makes no checks and registers no undo; callers check membership first. Observers see the new
// value before the old layer resigns and the new one is told it is active, and then the
// notification is posted and cursors are reset.
void PWDrawing::changeActiveLayer(const pf::Ref<PWLayer>& layer)
{
    pf::Ref<PWLayer> old = activeLayer();
    willChangeValueForKey(QStringLiteral("activeLayer"));
    m_activeLayer = layer;
    didChangeValueForKey(QStringLiteral("activeLayer"));
    if (old)
        old->layerDidResignActiveLayer();
    if (layer)
        layer->layerDidBecomeActiveLayer();
    pf::NotificationCenter::defaultCenter().post(kPWDrawingActiveLayerDidChange, this);
    invalidateCursors();
}

// Clears the active layer when the layer being removed is the active layer itself or any of its
// enclosing groups, with undo, so that Undo can make it active again once it is back.
void PWDrawing::layerWillBeRemoved(const PWLayer& layer)
{
    pf::Ref<PWLayer> active = activeLayer();
    if (!active)
        return;
    bool inside = active.get() == &layer;
    for (pf::Ref<PWLayerGroup> group = active->layerGroup(); group && !inside; group = group->layerGroup())
        inside = group.get() == &layer;
    if (inside)
        setActiveLayer(nullptr, true);
}

// isKindOf, so layers of subclasses match too; null when nothing is active or the active layer is
// of another class.
pf::Ref<PWLayer> PWDrawing::activeLayerOfClass(const pf::Class& cls) const
{
    pf::Ref<PWLayer> active = activeLayer();
    return active && active->isKindOf(cls) ? active : nullptr;
}

// Without deepSearch only the direct children are checked; with it, every layer and group at any
// depth is checked, each group before the layers inside it.
pf::Ref<PWLayer> PWDrawing::firstLayerOfClass(const pf::Class& cls, bool deepSearch) const
{
    if (!deepSearch) {
        for (const auto& layer : layers())
            if (layer->isKindOf(cls))
                return layer;
        return nullptr;
    }
    for (const auto& layer : flattenedLayersIncludingGroups(true))
        if (layer->isKindOf(cls))
            return layer;
    return nullptr;
}

// Always searches at every depth, groups included, and skips layers that refuse to become active.
pf::Ref<PWLayer> PWDrawing::firstActivateableLayerOfClass(const pf::Class& cls) const
{
    for (const auto& layer : flattenedLayersIncludingGroups(true))
        if (layer->isKindOf(cls) && layer->layerMayBecomeActive())
            return layer;
    return nullptr;
}

namespace {
// Depth-first: each group is appended before its contents when includeGroups is set and left out
// otherwise, while its children are always walked.
void flatten(const PWLayerGroup& group, bool includeGroups, QList<pf::Ref<PWLayer>>& out)
{
    for (const auto& layer : group.layers()) {
        if (auto* child = dynamic_cast<const PWLayerGroup*>(layer.get())) {
            if (includeGroups)
                out.append(layer);
            flatten(*child, includeGroups, out);
        } else {
            out.append(layer);
        }
    }
}
} // namespace

QList<pf::Ref<PWLayer>> PWDrawing::flattenedLayersIncludingGroups(bool includeGroups) const
{
    QList<pf::Ref<PWLayer>> out;
    flatten(*this, includeGroups, out);
    return out;
}

// Blank or whitespace-only names become "Layer", and names are compared against every layer and
// group. With "Layer" and "Layer 2" taken, the result is "Layer 3"; the loop ends because the set
// of taken names is finite.
QString PWDrawing::uniqueLayerNameForName(const QString& name) const
{
    const QString base = name.trimmed().isEmpty() ? QStringLiteral("Layer") : name.trimmed();
    QSet<QString> taken;
    for (const auto& layer : flattenedLayersIncludingGroups(true))
        taken.insert(layer->layerName());
    if (!taken.contains(base))
        return base;
    for (qsizetype n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(base).arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

// Groups are shown as well, so no layer stays hidden by a hidden parent.
void PWDrawing::showAll()
{
    for (const auto& layer : flattenedLayersIncludingGroups(true))
        layer->setVisible(true);
}

// A null keep hides every layer and group.
void PWDrawing::hideAllExcept(const pf::Ref<PWLayer>& keep)
{
    // The kept layer's groups stay visible too, or it would vanish with them.
    QSet<const PWLayer*> shown;
    if (keep) {
        shown.insert(keep.get());
        for (pf::Ref<PWLayerGroup> group = keep->layerGroup(); group; group = group->layerGroup())
            shown.insert(group.get());
    }
    // Every layer and group outside the shown set is hidden, whatever its state was.
    for (const auto& layer : flattenedLayersIncludingGroups(true))
        layer->setVisible(shown.contains(layer.get()));
}

// Snapping --------------------------------------------------------------------------------------

void PWDrawing::setSnapsToGrid(bool snaps)
{
    // Snapping flags register no undo, unlike the page settings.
    if (snaps == m_snapsToGrid)
        return;
    setObservedValue(m_snapsToGrid, snaps, QStringLiteral("snapsToGrid"));
    pf::NotificationCenter::defaultCenter().post(kPWDrawingDidChangeSnapToGrid, this);
}

void PWDrawing::setSnapsToGuides(bool snaps)
{
    if (snaps == m_snapsToGuides)
        return;
    setObservedValue(m_snapsToGuides, snaps, QStringLiteral("snapsToGuides"));
    pf::NotificationCenter::defaultCenter().post(kPWDrawingDidChangeSnapToGuides, this);
}

QPointF PWDrawing::snapToGrid(const QPointF& point, bool controlFlag) const
{
    // controlFlag inverts the setting: snapping happens only when exactly one of the two is true.
    // With snapping off and control held a point snaps; with snapping on and control held it does
    // not.
    if (m_snapsToGrid == controlFlag)
        return point;
    pf::Ref<PWGridLayer> grid = gridLayer();
    // With the snap-only-when-visible default set, a hidden grid leaves points where they are.
    if (!grid || (snapToGridOnGridVisible() && !grid->visible()))
        return point;
    return grid->snapPointToGrid(point);
}

// Guides take no control flag; only the guide snapping setting decides.
QPointF PWDrawing::snapToGuides(const QPointF& point) const
{
    pf::Ref<PWGuideLayer> guides = guideLayer();
    if (!m_snapsToGuides || !guides)
        return point;
    return guides->snapPointToGuides(point);
}

QSizeF PWDrawing::snapPointsToGuide(const QList<QPointF>& points) const
{
    pf::Ref<PWGuideLayer> guides = guideLayer();
    // A zero size is returned when guide snapping is off or there is no guide layer.
    if (!m_snapsToGuides || !guides)
        return QSizeF(0, 0);
    return guides->snapPointsToGuide(points);
}

// Information and metadata ----------------------------------------------------------------------

QVariantMap PWDrawing::drawingInfo() const
{
    // The first entry maps the dimensions key to itself. The size comes from m_size, and the units
    // by their full name, not their symbol.
    return {{kPWDrawingDimensionsInfoKey, kPWDrawingDimensionsInfoKey},
            {dimensionKey(QStringLiteral(".size_width")), m_size.width()},
            {dimensionKey(QStringLiteral(".size_height")), m_size.height()},
            {kPWDrawingDimensionsUnitsInfoKey, m_units->fullName()}};
}

// The size is applied only when both width and height are numbers, and the units only when the
// value is a string naming a known unit. Each goes through its setter, so invalid or unchanged
// values are dropped and a real change is undoable.
void PWDrawing::setDrawingInfo(const QVariantMap& info)
{
    const QVariant width = info.value(dimensionKey(QStringLiteral(".size_width")));
    const QVariant height = info.value(dimensionKey(QStringLiteral(".size_height")));
    if (pf::isNumber(width) && pf::isNumber(height))
        setDrawingSize(QSizeF(width.toDouble(), height.toDouble()));
    const QVariant units = info.value(kPWDrawingDimensionsUnitsInfoKey);
    if (units.typeId() == QMetaType::QString)
        if (auto unit = RVUnitLength::unitWithName(units.toString()))
            setUnits(unit);
}

// Same keys as drawingInfo, filled with the default page size and centimetres.
QVariantMap PWDrawing::defaultDrawingInfo()
{
    return {{kPWDrawingDimensionsInfoKey, kPWDrawingDimensionsInfoKey},
            {dimensionKey(QStringLiteral(".size_width")), kDefaultSize.width()},
            {dimensionKey(QStringLiteral(".size_height")), kDefaultSize.height()},
            {kPWDrawingDimensionsUnitsInfoKey, RVUnitLength::centimeters()->fullName()}};
}

// A missing key reads as empty, so setting an empty string on a missing key does nothing. An empty
// value removes the key, and undoing to an empty old value removes it again.
void PWDrawing::setStringForKey(const QString& value, const QString& key)
{
    const QString old = m_metadata.value(key);
    if (old == value)
        return;
    m_undoManager->registerUndo(this, [this, old, key] { setStringForKey(old, key); });
    if (value.isEmpty())
        m_metadata.remove(key);
    else
        m_metadata.insert(key, value);
}

// Delegate --------------------------------------------------------------------------------------

void PWDrawing::setDelegate(PWDrawingDelegate* delegate)
{
    // The delegate is not owned. When it is Reflective its liveness token is kept, so delegate()
    // can tell whether it is gone.
    m_delegate = delegate;
    auto* reflective = dynamic_cast<pf::Reflective*>(delegate);
    m_delegateTracked = reflective != nullptr;
    m_delegateAlive = reflective ? reflective->livenessToken() : std::weak_ptr<void>();
}

PWDrawingDelegate* PWDrawing::delegate() const
{
    // A tracked delegate that is gone reads as null; an untracked one is returned as stored.
    if (m_delegateTracked && m_delegateAlive.expired())
        return nullptr;
    return m_delegate;
}

// Falls back to the drawing's own units when there is no delegate or it offers none.
pf::Ref<RVUnitLength> PWDrawing::delegateConvertedDisplayUnits() const
{
    if (PWDrawingDelegate* d = delegate())
        if (auto unit = d->convertedDisplayUnitsForDrawing(*this))
            return unit;
    return m_units;
}

double PWDrawing::delegateConvertedDisplayMultiplier() const
{
    if (PWDrawingDelegate* d = delegate()) {
        const double multiplier = d->conversionMultiplierForDisplayUnits();
        // Non-finite, zero or negative multipliers from the delegate are ignored, and the
        // drawing's own factor is returned instead.
        if (std::isfinite(multiplier) && multiplier > 0.0)
            return multiplier;
    }
    return unitToPointsConversionFactor();
}

// Undo ------------------------------------------------------------------------------------------

RVUndoManager* PWDrawing::undoManager() const
{
    return m_undoManager.get();
}

void PWDrawing::setUndoManager(const pf::Ref<RVUndoManager>& manager)
{
    // A null manager is ignored, so undoManager() stays non-null for the setters that call it
    // without a check.
    if (manager)
        m_undoManager = manager;
}

void PWDrawing::setDynamicQualityModulationEnabled(bool enabled)
{
    // Registers no undo.
    if (enabled != m_qualityModulation)
        setObservedValue(m_qualityModulation, enabled, QStringLiteral("dynamicQualityModulationEnabled"));
}

// Styles ----------------------------------------------------------------------------------------

QList<pf::Ref<PWStyle>> PWDrawing::allStyles() const
{
    // Each distinct style appears once, compared by pointer, in first-seen order across object
    // owner layers. Null styles are left out.
    QList<pf::Ref<PWStyle>> styles;
    QSet<const PWStyle*> seen;
    for (const auto& layer : flattenedLayers()) {
        auto* objectLayer = dynamic_cast<const PWObjectOwnerLayer*>(layer.get());
        if (!objectLayer)
            continue;
        for (const auto& object : objectLayer->objects())
            for (const auto& style : object->allStyles())
                if (style && !seen.contains(style.get())) {
                    seen.insert(style.get());
                    styles.append(style);
                }
    }
    return styles;
}

void PWDrawing::replaceStyles(const QList<pf::Ref<PWStyle>>& styles, const QList<pf::Ref<PWStyle>>& replacements)
{
    // The two lists pair up by index; a length mismatch raises before anything changes.
    if (styles.size() != replacements.size())
        pf::raise(
            pf::NSInvalidArgumentException,
            QStringLiteral("%1 styles to replace but %2 replacements").arg(styles.size()).arg(replacements.size()));
    QHash<const PWStyle*, pf::Ref<PWStyle>> map;
    // Pairs with a null on either side are skipped. A style listed twice keeps its later
    // replacement, since QHash::insert overwrites.
    for (qsizetype i = 0; i < styles.size(); ++i)
        if (styles[i] && replacements[i])
            map.insert(styles[i].get(), replacements[i]);
    // Without a valid pair no layer is visited.
    if (map.isEmpty())
        return;
    for (const auto& layer : flattenedLayers())
        if (auto* objectLayer = dynamic_cast<PWObjectOwnerLayer*>(layer.get()))
            objectLayer->replaceStyles(map);
}

// Extraction ------------------------------------------------------------------------------------

QByteArray PWDrawing::pdf()
{
    return PWRenderingOutput::pdf(*this);
}

QByteArray PWDrawing::pdfDataWithMediaBox(const QRectF& mediaBox)
{
    return PWRenderingOutput::pdfDataWithMediaBox(*this, mediaBox);
}

QByteArray PWDrawing::imageDataWithFormat(int format, const QVariantMap& options, const QByteArray& pdfData,
                                          pf::ImageColorModel colourSpace, const QRectF& sourceRect,
                                          const QSize& destSize, const pf::Color& background, pf::Error* error)
{
    return PWRenderingOutput::imageDataWithFormat(*this, format, options, pdfData, colourSpace, sourceRect, destSize,
                                                  background, error);
}

QByteArray PWDrawing::thumbnailData()
{
    return PWRenderingOutput::thumbnailData(*this);
}

pf::Ref<PWDrawing> PWDrawing::drawingWithImageData(const QByteArray& data, const QString& nameForContentLayer,
                                                   pf::Error* error)
{
    return PWRenderingOutput::drawingWithImageData(data, nameForContentLayer, error);
}

pf::Ref<PWDrawing> PWDrawing::drawingByExtractingFromRect(const QRectF& rect, int options) const
{
    // normalized so a rectangle with negative width or height selects the same area.
    const QRectF area = rect.normalized();
    auto extract = std::make_shared<PWDrawing>();
    pf::UndoRegistrationDisabled noUndo(extract->undoManager());
    // The extract gets the same units and paper, a page the size of the area and zero margins;
    // with undo off, none of this is undoable.
    extract->setUnits(m_units);
    extract->setDrawingSize(area.size());
    extract->setMargins(0, 0, 0, 0);
    extract->setPaperColour(m_paperColour);
    extract->setPaperColourIsPrinted(m_paperColourIsPrinted);
    // Layers keep their stacking: the list is built from the bottom so each addLayer lands on top.
    const QList<pf::Ref<PWLayer>> all = flattenedLayers();
    pf::Ref<PWLayer> firstObjectLayer;
    // Walks source layers from the bottom; group structure is not rebuilt, and each source layer
    // that has content becomes one plain object drawing layer under its own name.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto* source = dynamic_cast<const PWObjectOwnerLayer*>(it->get());
        if (!source)
            continue;
        QList<pf::Ref<PWDrawableObject>> copies;
        // Objects the rect selects are copied whole, not clipped, and moved so the area's top-left
        // becomes the origin: with the area at (100, 50), an object at (120, 60) lands at (20,
        // 10). Copies that are not drawable objects are dropped.
        for (const auto& object : source->objectsInRect(area)) {
            auto copy = std::dynamic_pointer_cast<PWDrawableObject>(object->copy());
            if (!copy)
                continue;
            copy->moveBy(-area.left(), -area.top());
            copies.append(copy);
        }
        // Layers with nothing in the area are left out of the extract.
        if (copies.isEmpty())
            continue;
        auto layer = std::make_shared<PWObjectDrawingLayer>();
        layer->setLayerName(source->layerName());
        extract->addLayer(layer);
        layer->addObjectsFromArray(copies);
        // Ends up holding the last layer added, the topmost.
        firstObjectLayer = layer;
    }
    // An empty extraction still gets one layer to be active.
    if (!firstObjectLayer) {
        auto layer = std::make_shared<PWObjectDrawingLayer>();
        layer->setLayerName(QStringLiteral("Layer 1"));
        extract->addLayer(layer);
        firstObjectLayer = layer;
    }
    extract->setActiveLayer(firstObjectLayer);
    return extract;
}

// Controllers -----------------------------------------------------------------------------------

void PWDrawing::addController(PWDrawingViewTarget* controller)
{
    // Null is ignored, and so is a pointer already held by a live entry; a dead entry with the
    // same address does not block it being added again.
    if (!controller)
        return;
    for (const Controller& existing : m_controllers)
        if (existing.target == controller && existing.isAlive())
            return;
    Controller entry;
    entry.target = controller;
    // Only Reflective controllers are tracked; the rest count as alive for as long as they stay in
    // the list.
    if (auto* reflective = dynamic_cast<pf::Reflective*>(controller)) {
        entry.tracked = true;
        entry.alive = reflective->livenessToken();
    }
    m_controllers.push_back(entry);
}

void PWDrawing::removeController(PWDrawingViewTarget* controller)
{
    // Also sweeps out every dead entry, whatever pointer is being removed.
    std::erase_if(m_controllers, [controller](const Controller& c) { return c.target == controller || !c.isAlive(); });
}

// Returns a snapshot of the live controllers, so a callback that adds or removes controllers does
// not disturb the loops below.
QList<PWDrawingViewTarget*> PWDrawing::controllers() const
{
    QList<PWDrawingViewTarget*> out;
    for (const Controller& c : m_controllers)
        if (c.isAlive())
            out.append(c.target);
    return out;
}

// Controllers that are not pf::Object are left out of the reflected list.
QVariantList PWDrawing::controllerViews() const
{
    QVariantList out;
    for (PWDrawingViewTarget* controller : controllers())
        if (auto* object = dynamic_cast<pf::Object*>(controller))
            out.append(pf::toVariant(object->ref()));
    return out;
}

void PWDrawing::setNeedsDisplay(bool needsDisplay)
{
    // false does nothing; true sends every live controller a null rect.
    if (needsDisplay)
        drawingNeedsDisplayInRect(QRectF());
}

void PWDrawing::drawingNeedsDisplayInRect(const QRectF& rect) const
{
    // Asked twice for every object an edit moves: the controllers are told in place, with no
    // list of them made each time (by index, so that one joining or leaving meanwhile is safe).
    for (size_t i = 0; i < m_controllers.size(); ++i)
        if (m_controllers[i].isAlive())
            m_controllers[i].target->drawingNeedsDisplayInRect(rect);
}

void PWDrawing::updateRulerMarkersForRect(const QRectF& rect) const
{
    for (PWDrawingViewTarget* controller : controllers())
        controller->updateRulerMarkersForRect(rect);
}

void PWDrawing::hideRulerMarkers() const
{
    for (PWDrawingViewTarget* controller : controllers())
        controller->hideRulerMarkers();
}

void PWDrawing::invalidateCursors() const
{
    for (PWDrawingViewTarget* controller : controllers())
        controller->invalidateCursors();
}

// The drawing reports that it cannot answer duplicateLayer, even where its layer group base would.
bool PWDrawing::respondsTo(const QString& selector) const
{
    if (selector == QLatin1String("duplicateLayer"))
        return false;
    return PWLayerGroup::respondsTo(selector);
}

void PWDrawing::drawInContext(pf::GraphicsContext& context, const QRectF& rect, bool showingHighlighting)
{
    // Paper first, so every layer paints over it.
    drawPaperInContext(context, rect);
    PWLayerGroup::drawInContext(context, rect, showingHighlighting);
}

void PWDrawing::drawPaperInContext(pf::GraphicsContext& context, const QRectF& rect) const
{
    // Painted only with a valid colour: always on screen, and elsewhere only when the paper colour
    // is set to print.
    if (m_paperColour.isValid() && (context.isDrawingToScreen() || m_paperColourIsPrinted)) {
        // A null rect means the whole page; otherwise the rect is clipped to the page, so (-10,
        // -10, 50, 50) fills (0, 0, 40, 40).
        const QRectF paper =
            QRectF(QPointF(0, 0), m_size).intersected(rect.isNull() ? QRectF(QPointF(0, 0), m_size) : rect);
        context.painter().fillRect(paper, m_paperColour.brush());
    }
}

// Archiving -------------------------------------------------------------------------------------

void PWDrawing::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // The base class is written first, and initWithCoder reads it first, so the layers exist by
    // the time the active layer is checked.
    PWLayerGroup::encodeWithCoder(coder);
    coder.encodeSize(m_size, kSizeKey);
    coder.encodeDouble(m_margins.left, kMarginLeftKey);
    coder.encodeDouble(m_margins.top, kMarginTopKey);
    coder.encodeDouble(m_margins.right, kMarginRightKey);
    coder.encodeDouble(m_margins.bottom, kMarginBottomKey);
    // An invalid colour is not written, and reading leaves the colour as constructed.
    if (m_paperColour.isValid())
        coder.encodeObject(std::make_shared<pf::Color>(m_paperColour), kPaperColourKey);
    coder.encodeBool(m_paperColourIsPrinted, kPaperPrintedKey);
    coder.encodeObject(m_units, kUnitsKey);
    coder.encodeInt32(m_gridType, kGridTypeKey);
    coder.encodeConditionalObject(activeLayer(), kActiveLayerKey);
    coder.encodeBool(m_snapsToGrid, kSnapsToGridKey);
    coder.encodeBool(m_snapsToGuides, kSnapsToGuidesKey);
    // The metadata is copied into a QVariantMap, which keeps its keys sorted, so the same entries
    // are always written in the same order.
    QVariantMap metadata;
    for (auto it = m_metadata.begin(); it != m_metadata.end(); ++it)
        metadata.insert(it.key(), it.value());
    coder.encodePropertyListValue(metadata, kMetadataKey);
    // A manager built fresh from the image shapes is written, never the live m_imageManager.
    coder.encodeObject(imageManagerForArchive(), kImagesKey);
}

pf::Ref<PWImageDataManager> PWDrawing::imageManagerForArchive() const
{
    // The shared image data is taken from the image shapes the drawing holds now, not from the
    // live counts, which depend on the order objects, layers and the drawing met (a layer
    // filled before it joins the drawing, a deleted layer put back by Undo): the same drawing
    // always writes the same archive.
    auto archived = std::make_shared<PWImageDataManager>();
    // A drawing holds many objects of few types: each type's casts are worked out once.
    std::function<void(const PWDrawableObject&)> visit = [&](const PWDrawableObject& object) {
        // Image shapes with empty data add nothing, groups are walked down into their members, and
        // every other kind of object adds nothing.
        if (const auto* image = pf::rememberedCast<const PWImageShape>(&object)) {
            if (!image->imageData().isEmpty())
                archived->addImageData(image->imageData());
        } else if (const auto* group = pf::rememberedCast<const PWShapeGroup>(&object)) {
            for (const pf::Ref<PWDrawableObject>& member : group->members())
                if (member)
                    visit(*member);
        }
    };
    // Only object owner layers hold objects; null entries are skipped.
    for (const pf::Ref<PWLayer>& layer : flattenedLayers())
        if (const auto* owner = dynamic_cast<const PWObjectOwnerLayer*>(layer.get()))
            for (const pf::Ref<PWDrawableObject>& object : owner->objectList())
                if (object)
                    visit(*object);
    return archived;
}

void PWDrawing::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWLayerGroup::initWithCoder(coder);
    // A missing or invalid size keeps the default page.
    if (coder.containsValueForKey(kSizeKey)) {
        const QSizeF size = coder.decodeSize(kSizeKey);
        if (isValidLength(size.width()) && isValidLength(size.height()))
            m_size = size;
    }
    // The margins are all or nothing: one invalid value keeps all four as constructed.
    const Margins margins{coder.decodeDouble(kMarginLeftKey), coder.decodeDouble(kMarginTopKey),
                          coder.decodeDouble(kMarginRightKey), coder.decodeDouble(kMarginBottomKey)};
    if (isValidLength(margins.left) && isValidLength(margins.top) && isValidLength(margins.right)
        && isValidLength(margins.bottom))
        m_margins = margins;
    if (auto colour = coder.decodeObjectOfClass<pf::Color>(kPaperColourKey))
        m_paperColour = *colour;
    // The flags and grid type are taken as read, so a stored grid type other than 0 or 1 is kept.
    m_paperColourIsPrinted = coder.decodeBool(kPaperPrintedKey);
    if (auto units = coder.decodeObjectOfClass<RVUnitLength>(kUnitsKey))
        m_units = units;
    m_gridType = coder.decodeInt32(kGridTypeKey);
    // Kept only when it is one of the layers just decoded by the base and may become active. It is
    // set directly, so no observer, layer callback or notification is run.
    auto active = coder.decodeObjectOfClass<PWLayer>(kActiveLayerKey);
    if (active && containsLayer(*active) && active->layerMayBecomeActive())
        m_activeLayer = active;
    m_snapsToGrid = coder.decodeBool(kSnapsToGridKey);
    m_snapsToGuides = coder.decodeBool(kSnapsToGuidesKey);
    // Metadata values that are not strings are dropped.
    const QVariantMap metadata = coder.decodePropertyListValue(kMetadataKey).toMap();
    for (auto it = metadata.begin(); it != metadata.end(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            m_metadata.insert(it.key(), it.value().toString());
    // Replaces the constructor's manager only when an archived one is present.
    if (auto images = coder.decodeObjectOfClass<PWImageDataManager>(kImagesKey))
        m_imageManager = images;
}

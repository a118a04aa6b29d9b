/*
 * Base for drawing layers: it holds the name, lock, visibility, alpha, selection colour and
 * interior clipping, and provides archiving, duplication and edit-menu hooks. A layer reaches its
 * drawing by walking up its layer groups to the first PWDrawing; undo, redisplay and ruler
 * feedback all go through that drawing, and without one they do nothing. Each setter skips an
 * unchanged value, registers the old value with the undo manager, sets the field with change
 * notices and asks for a redraw, except setLayerName, which does not redraw. New layers take their
 * selection colour from a shared rota that cycles through a list.
 */
#include "frameworks/penwork/layers/PWLayer.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QCoreApplication>
#include <QMutex>

#include <cmath>

namespace {

const QString kNameKey = QStringLiteral("pw_layer_name");
const QString kLockedKey = QStringLiteral("pw_layer_locked");
const QString kVisibleKey = QStringLiteral("pw_layer_visible");
const QString kAlphaKey = QStringLiteral("pw_layer_alpha");
const QString kSelectionColourKey = QStringLiteral("pw_layer_selectionColour");
const QString kClipsToInteriorKey = QStringLiteral("pw_layer_clipsToInterior");

// Shared rota of selection colours; its mutex guards the list and the index, so layers created on
// any thread take colours in turn.
struct SelectionColourRota {
    QMutex mutex;
    QList<QColor> colours{QColor(64, 128, 255), QColor(255, 64, 64), QColor(0, 170, 0),   QColor(255, 128, 0),
                          QColor(170, 0, 255),  QColor(0, 170, 170), QColor(255, 0, 170), QColor(128, 128, 0)};
    qsizetype next = 0;

    // Returns the next colour and advances, wrapping to the start: with eight colours, the ninth
    // layer gets the first one again. An empty list yields an invalid QColor.
    QColor take()
    {
        QMutexLocker lock(&mutex);
        if (colours.isEmpty())
            return {};
        const QColor colour = colours.at(next % colours.size());
        next = (next + 1) % colours.size();
        return colour;
    }
};

// A function-local static, created on first use; C++ runs its initialisation once, even with
// concurrent callers.
SelectionColourRota& rota()
{
    static SelectionColourRota instance;
    return instance;
}

} // namespace

PF_DEFINE_CLASS(PWLayer, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
    b.property("layerName", &PWLayer::layerName, &PWLayer::setLayerName);
    b.property("locked", &PWLayer::locked, &PWLayer::setLocked);
    b.property("visible", &PWLayer::visible, &PWLayer::setVisible);
    b.property("alpha", &PWLayer::alpha, &PWLayer::setAlpha);
    b.property("clipsDrawingToInterior", &PWLayer::clipsDrawingToInterior, &PWLayer::setClipsDrawingToInterior);
    b.property("selectionColour", std::function<QVariant(const PWLayer&)>([](const PWLayer& layer) {
                   return PWLayer::colourValue(layer.selectionColour());
               }),
               std::function<void(PWLayer&, const QVariant&)>([](PWLayer& layer, const QVariant& value) {
                   layer.setSelectionColour(PWLayer::colourFromValue(value));
               }));
    b.property("drawing", std::function<QVariant(const PWLayer&)>([](const PWLayer& layer) {
                   PWDrawing* drawing = layer.drawing();
                   return drawing ? pf::toVariant(drawing->ref<PWDrawing>()) : QVariant();
               }),
               {});
    b.property("layerGroup", &PWLayer::layerGroup);
    b.property("level", &PWLayer::level);
    b.property("isActiveLayer", &PWLayer::isActiveLayer);
    b.property("countOfObjects", &PWLayer::countOfObjects);
    b.property("shouldDrawToPrinter", &PWLayer::shouldDrawToPrinter);
    b.method("allowsRenaming", &PWLayer::allowsRenaming);
    b.method("layerMayBeDeleted", &PWLayer::layerMayBeDeleted);
    b.method("layerMayBecomeActive", &PWLayer::layerMayBecomeActive);
    b.method("attemptToMakeActive", &PWLayer::attemptToMakeActive);
    b.method("implementsOwnTools", &PWLayer::implementsOwnTools);
    b.method("setNeedsDisplay:", &PWLayer::setNeedsDisplay);
    b.method("setNeedsDisplayInRect:", &PWLayer::setNeedsDisplayInRect);
    b.method("updateRulerMarkersForRect:", &PWLayer::updateRulerMarkersForRect);
    b.method("hideRulerMarkers", &PWLayer::hideRulerMarkers);
    b.method("duplicateLayer", &PWLayer::duplicateLayer);
}

PWLayer::PWLayer() : m_selectionColour(rota().take())
{
}

PWLayer::~PWLayer() = default;

// Replaces the rota, dropping invalid colours, and restarts it at the first colour; layers that
// already exist keep their colours.
void PWLayer::setSelectionColours(const QList<QColor>& colours)
{
    SelectionColourRota& r = rota();
    QMutexLocker lock(&r.mutex);
    r.colours.clear();
    for (const QColor& colour : colours)
        if (colour.isValid())
            r.colours.append(colour);
    r.next = 0;
}

QList<QColor> PWLayer::selectionColours()
{
    SelectionColourRota& r = rota();
    QMutexLocker lock(&r.mutex);
    return r.colours;
}

void PWLayer::setLayerName(const QString& name)
{
    if (name == m_name)
        return;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, QStringLiteral("setLayerName:"), m_name);
    setObservedValue(m_name, name, QStringLiteral("layerName"));
}

void PWLayer::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, QStringLiteral("setLocked:"), m_locked);
    setObservedValue(m_locked, locked, QStringLiteral("locked"));
    redisplay();
}

void PWLayer::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, QStringLiteral("setVisible:"), m_visible);
    setObservedValue(m_visible, visible, QStringLiteral("visible"));
    redisplay();
}

void PWLayer::setClipsDrawingToInterior(bool clips)
{
    if (clips == m_clipsToInterior)
        return;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, QStringLiteral("setClipsDrawingToInterior:"), m_clipsToInterior);
    setObservedValue(m_clipsToInterior, clips, QStringLiteral("clipsDrawingToInterior"));
    redisplay();
}

// NaN is ignored. Other values are clamped to 0..1 before the comparison, so setAlpha(1.5) on an
// opaque layer does nothing.
void PWLayer::setAlpha(double alpha)
{
    if (std::isnan(alpha))
        return;
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha)
        return;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, QStringLiteral("setAlpha:"), m_alpha);
    setObservedValue(m_alpha, alpha, QStringLiteral("alpha"));
    redisplay();
}

// An invalid colour is stored as a default-constructed QColor, so all invalid colours compare
// equal.
void PWLayer::setSelectionColour(const QColor& colour)
{
    const QColor stored = colour.isValid() ? colour : QColor();
    if (stored == m_selectionColour)
        return;
    if (RVUndoManager* manager = undoManager()) {
        const QColor old = m_selectionColour;
        manager->registerUndo(this, [this, old] { setSelectionColour(old); });
    }
    setObservedValue(m_selectionColour, stored, QStringLiteral("selectionColour"));
    redisplay();
}

// Returns the nearest enclosing group that is a PWDrawing, or null when the layer is in no
// drawing.
PWDrawing* PWLayer::drawing() const
{
    for (pf::Ref<PWLayerGroup> group = layerGroup(); group; group = group->layerGroup())
        if (auto* drawing = dynamic_cast<PWDrawing*>(group.get()))
            return drawing;
    return nullptr;
}

// Counts the enclosing groups that themselves have a parent: a layer directly in the drawing is
// level 0, and a layer inside a group in the drawing is level 1.
int PWLayer::level() const
{
    int level = 0;
    for (pf::Ref<PWLayerGroup> group = layerGroup(); group && group->layerGroup(); group = group->layerGroup())
        ++level;
    return level;
}

bool PWLayer::isActiveLayer() const
{
    PWDrawing* drawing = this->drawing();
    return drawing && drawing->activeLayer().get() == this;
}

// Returns whether this layer is active afterwards, which covers the case where setActiveLayer does
// not make it active.
bool PWLayer::attemptToMakeActive()
{
    PWDrawing* drawing = this->drawing();
    // Nor may the drawing itself, which is no layer of its own: a click on its row in the layers
    // panel asks.
    if (!drawing || !layerMayBecomeActive())
        return false;
    if (!isActiveLayer())
        drawing->setActiveLayer(ref<PWLayer>());
    return isActiveLayer();
}

void PWLayer::layerDidBecomeActiveLayer()
{
    // The selection of an active layer is drawn differently.
    redisplay();
}

void PWLayer::layerDidResignActiveLayer()
{
    redisplay();
}

// false is ignored; true asks the drawing to redraw everything, since a null rect means the whole
// drawing.
void PWLayer::setNeedsDisplay(bool needsDisplay)
{
    if (!needsDisplay)
        return;
    if (PWDrawing* drawing = this->drawing())
        drawing->drawingNeedsDisplayInRect(QRectF());
}

// The rect is normalized, so a rect with negative width or height still covers the intended area.
void PWLayer::setNeedsDisplayInRect(const QRectF& rect)
{
    if (PWDrawing* drawing = this->drawing())
        drawing->drawingNeedsDisplayInRect(rect.normalized());
}

void PWLayer::updateRulerMarkersForRect(const QRectF& rect)
{
    if (PWDrawing* drawing = this->drawing())
        drawing->updateRulerMarkersForRect(rect);
}

void PWLayer::hideRulerMarkers()
{
    if (PWDrawing* drawing = this->drawing())
        drawing->hideRulerMarkers();
}

// Null when the layer is in no drawing, so changes to a detached layer register no undo.
RVUndoManager* PWLayer::undoManager() const
{
    PWDrawing* drawing = this->drawing();
    return drawing ? drawing->undoManager() : nullptr;
}

// Copies the layer by archiving it to a binary property list and unarchiving the result, so the
// copy holds exactly what encodeWithCoder writes and initWithCoder reads. If either step fails, it
// raises NSInternalInconsistencyException with the layer name and the error text.
pf::Ref<PWLayer> PWLayer::duplicateLayer() const
{
    pf::Error error;
    const QByteArray data = pf::KeyedArchiver::archivedData(std::const_pointer_cast<PWLayer>(ref<PWLayer>()),
                                                            pf::PropertyListFormat::Binary, &error);
    if (data.isEmpty())
        pf::raise(pf::NSInternalInconsistencyException,
                  QStringLiteral("layer '%1' could not be copied: %2").arg(layerName(), error.localizedDescription()));
    auto copy = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWLayer>(data, &error);
    if (!copy)
        pf::raise(pf::NSInternalInconsistencyException,
                  QStringLiteral("layer '%1' could not be copied: %2").arg(layerName(), error.localizedDescription()));
    return copy;
}

void PWLayer::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodeString(m_name, kNameKey);
    coder.encodeBool(m_locked, kLockedKey);
    coder.encodeBool(m_visible, kVisibleKey);
    coder.encodeDouble(m_alpha, kAlphaKey);
    if (m_selectionColour.isValid())
        coder.encodeObject(std::make_shared<pf::Color>(m_selectionColour), kSelectionColourKey);
    // Written only when set: archives of layers that do not clip stay as they were.
    if (m_clipsToInterior)
        coder.encodeBool(true, kClipsToInteriorKey);
}

// Missing keys read as defaults: visible true, alpha 1 and an invalid selection colour. Alpha is
// clamped to 0..1, and a non-finite alpha becomes 1.
void PWLayer::initWithCoder(pf::KeyedUnarchiver& coder)
{
    m_name = coder.decodeString(kNameKey);
    m_locked = coder.decodeBool(kLockedKey);
    m_visible = coder.containsValueForKey(kVisibleKey) ? coder.decodeBool(kVisibleKey) : true;
    const double alpha = coder.containsValueForKey(kAlphaKey) ? coder.decodeDouble(kAlphaKey) : 1.0;
    m_alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    auto colour = coder.decodeObjectOfClass<pf::Color>(kSelectionColourKey);
    m_selectionColour = colour ? colour->qColor() : QColor();
    m_clipsToInterior = coder.decodeBool(kClipsToInteriorKey);
}

// Wraps a valid colour as a pf::Color variant; an invalid colour becomes an empty QVariant.
QVariant PWLayer::colourValue(const QColor& colour)
{
    return colour.isValid() ? pf::toVariant(std::make_shared<pf::Color>(colour)) : QVariant();
}

// Accepts a pf::Color object or a plain QColor variant; anything else gives an invalid QColor.
QColor PWLayer::colourFromValue(const QVariant& value)
{
    if (auto colour = pf::objectCast<pf::Color>(value))
        return colour->qColor();
    if (value.metaType() == QMetaType::fromType<QColor>())
        return value.value<QColor>();
    return {};
}

QString PWLayer::description() const
{
    return QStringLiteral("<%1 '%2'>").arg(className(), layerName());
}

QByteArray PWLayer::pdf()
{
    return PWRenderingOutput::pdf(*this);
}

// Editing hooks -----------------------------------------------------------------------------------

pf::Ref<pf::Menu> PWLayer::menuForEvent(const QPointF&, QWidget*)
{
    // Builds the edit menu from the items that validateMenuItem accepts. The menu is created only
    // when the first item is accepted, so the result is null when none pass; the base
    // validateMenuItem accepts none.
    const std::pair<const char*, QString> items[] = {
        {"Cut", kPWCutAction},
        {"Copy", kPWCopyAction},
        {"Paste", kPWPasteAction},
        {"Delete", kPWDeleteAction},
        {"Select All", kPWSelectAllAction},
    };
    pf::Ref<pf::Menu> menu;
    for (const auto& [title, action] : items) {
        auto item = pf::MenuItem::make(QCoreApplication::translate("PWLayer", title), action);
        if (!validateMenuItem(*item))
            continue;
        if (!menu)
            menu = pf::Menu::make();
        menu->addItem(item);
    }
    return menu;
}

bool PWLayer::validateMenuItem(pf::UserInterfaceItem&) const
{
    return false;
}

bool PWLayer::handlesAction(const QString&) const
{
    return false;
}

// Routes the standard edit actions to their edit hooks, passing actionName to all of them except
// copy; any other selector returns false.
bool PWLayer::performAction(const QString& selector, const QString& actionName)
{
    if (selector == kPWCutAction)
        return editCut(actionName);
    if (selector == kPWCopyAction)
        return editCopy();
    if (selector == kPWPasteAction)
        return editPaste(actionName);
    if (selector == kPWDeleteAction)
        return editDelete(actionName);
    if (selector == kPWSelectAllAction)
        return editSelectAll(actionName);
    return false;
}

// Returns the view of the first of the drawing's controllers whose view is a PWDrawingView; null
// controllers and other kinds of view are skipped.
PWDrawingView* PWLayer::currentView() const
{
    PWDrawing* drawing = this->drawing();
    if (!drawing)
        return nullptr;
    for (PWDrawingViewTarget* controller : drawing->controllers())
        if (auto view = dynamic_cast<PWDrawingView*>(controller ? controller->view() : nullptr))
            return view;
    return nullptr;
}

/*
 * Turns an SVG file dropped on an object layer into one object of that layer.
 * `performFileDropOperation` takes the first file name on the pasteboard and passes it on only if
 * its suffix is exactly "svg". `importSVGGraphicElement` imports the file into a separate drawing
 * and takes the objects out of that drawing's first object layer. Several objects become one
 * group. The result is shrunk by a power of one half to fit the drawing and placed at the drop
 * point. Adding it and selecting it form one undo group. Each false return leaves the target layer
 * unchanged.
 */
#include "drawing/PWObjectDrawingLayer+SVGSupport.h"

#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Exception.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Pasteboard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// A factor below 2^-kMaxHalvings would leave nothing to see.
constexpr int kMaxHalvings = 30;

QString describe(const QList<pf::Ref<PWDrawableObject>>& objects)
{
    // Builds the description list used in the log message.
    QStringList names;
    for (const auto& object : objects)
        names.append(object->description());
    return names.join(QStringLiteral(", "));
}

// The objects of the imported drawing's first object layer, taken out of it so they can join
// another layer.
QList<pf::Ref<PWDrawableObject>> takeImportedObjects(const pf::Ref<PWDrawing>& drawing)
{
    // Only the first object layer of the imported drawing is used; objects in any other layer are
    // left behind.
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass(), true));
    if (!layer)
        return {};
    // The objects are copied into a list of their own before removal, since removing them changes
    // the layer's own list.
    const QList<pf::Ref<PWDrawableObject>> objects(layer->objects().begin(), layer->objects().end());
    // The imported drawing is thrown away: its undo history need not hear of this.
    RVUndoManager* undo = drawing->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    // The objects leave the imported drawing before they join the target layer, so they do not
    // stay in both.
    layer->removeObjectsInArray(objects);
    drawing->removeLayer(layer);
    if (undo)
        undo->enableUndoRegistration();
    return objects;
}

} // namespace

void PWObjectDrawingLayerSVGSupport::install()
{
    PWObjectDrawingLayer::setFileDropHandler(&performFileDropOperation);
}

bool PWObjectDrawingLayerSVGSupport::performFileDropOperation(PWObjectDrawingLayer& layer, const pf::DraggingInfo& info)
{
    pf::Ref<pf::Pasteboard> pasteboard = info.draggingPasteboard();
    // Without a file-name list, the drop is left to the framework.
    if (!pasteboard || !pasteboard->types().contains(pf::NSFilenamesPboardType))
        return false;
    const QVariant list = pasteboard->propertyListForType(pf::NSFilenamesPboardType);
    // Only list-shaped values are accepted; a single string or anything else is refused.
    if (list.typeId() != QMetaType::QVariantList && list.typeId() != QMetaType::QStringList)
        return false;
    const QStringList paths = list.toStringList();
    if (paths.isEmpty())
        return false;
    const QString path = paths.first();
    // The suffix is the part after the last dot and is compared case-sensitively: "map.svg"
    // passes, "map.SVG" is refused. Only the first dropped file is ever checked.
    if (QFileInfo(path).suffix() != QLatin1String("svg"))
        return false;
    RVLog(kFileEvent, QStringLiteral("svg file type dropped, file = %1").arg(path));
    return importSVGGraphicElement(layer, path, info);
}

bool PWObjectDrawingLayerSVGSupport::importSVGGraphicElement(PWObjectDrawingLayer& layer, const QString& path,
                                                             const pf::DraggingInfo& info)
{
    // Nothing is imported into a locked layer.
    if (layer.locked())
        return false;
    // The URL is used only in the log messages below.
    const QUrl url = QUrl::fromLocalFile(path);
    QList<pf::Ref<PWDrawableObject>> objects;
    // Framework exceptions and standard exceptions are both logged and end in false. An import
    // that fails without throwing leaves `objects` empty, which ends in false further down.
    try {
        pf::Error error;
        if (pf::Ref<PWDrawing> drawing = PWSVGImporter::drawingWithContentsOfSVGFile(path, &error))
            objects = takeImportedObjects(drawing);
        else
            RVLog(kFileEvent, QStringLiteral("svg file not imported: %1 (%2)").arg(path, error.localizedDescription()));
    } catch (const pf::Exception& exception) {
        RVLog(kFileEvent,
              QStringLiteral("an exception was raised while converting SVG file: %1, url = %2")
                  .arg(exception.reason(), url.toString()));
        return false;
    } catch (const std::exception& exception) {
        RVLog(kFileEvent,
              QStringLiteral("an exception was raised while converting SVG file: %1, url = %2")
                  .arg(QString::fromUtf8(exception.what()), url.toString()));
        return false;
    }

    pf::Ref<PWDrawableObject> object;
    // Two or more objects are wrapped in one group, so the drop adds a single object.
    if (objects.size() >= 2) {
        object = PWShapeGroup::groupWithObjects(objects);
        RVLog(kFileEvent, QStringLiteral("Created group with SVG objects %1").arg(describe(objects)));
    } else if (objects.size() == 1) {
        object = objects.first();
    }
    if (!object)
        return false;

    // The selection is recorded before any change, so undoing restores it.
    layer.recordSelectionForUndo();
    if (PWDrawing* drawing = layer.drawing()) {
        const QSizeF size = object->logicalBounds().size();
        const QSizeF limit = drawing->drawingSize();
        // Example: logical bounds of 3000 × 1000 into a drawing of 1000 × 1000 give a factor of
        // 0.25. The object becomes 750 × 250. A factor of 1 means it already fits and is left
        // alone.
        const double factor = shrinkFactor(size.width(), size.height(), limit.width(), limit.height());
        if (factor < 1.0)
            object->resizeWidthBy(factor, factor);
    }
    PWDrawingView* view = layer.currentView();
    // The drop location is converted from the view into drawing coordinates; without a view it is
    // used as it is.
    const QPointF location =
        view ? view->convertPointFromView(info.draggingLocation(), nullptr) : info.draggingLocation();
    // A non-finite location is skipped, and the object keeps the position it was imported with.
    if (std::isfinite(location.x()) && std::isfinite(location.y()))
        object->setLocation(location);

    // Adding the object, selecting it and committing the selection share one undo group, so a
    // single undo takes back the whole drop.
    RVUndoManager* undo = layer.undoManager();
    if (undo)
        undo->beginUndoGrouping();
    layer.addObject(object);
    layer.replaceSelectionWithObject(object);
    layer.commitSelectionUndoWithActionName(QCoreApplication::translate("PWObjectDrawingLayer", "Drop SVG Graphic"));
    if (undo) {
        undo->endUndoGrouping();
        // The whole group gets the same action name as the selection commit.
        undo->setActionName(QCoreApplication::translate("PWObjectDrawingLayer", "Drop SVG Graphic"));
    }
    return true;
}

double PWObjectDrawingLayerSVGSupport::shrinkFactor(double width, double height, double limitWidth, double limitHeight)
{
    // The negated comparisons also catch NaN, since NaN > 0 is false. Any unusable input leaves
    // the object its own size.
    if (!(limitWidth > 0.0) || !(limitHeight > 0.0) || !std::isfinite(limitWidth) || !std::isfinite(limitHeight)
        || !std::isfinite(width) || !std::isfinite(height))
        return 1.0;
    // The larger of the two overflows decides; both limits are positive and finite here, so the
    // ratio is finite.
    const double ratio = std::max(width / limitWidth, height / limitHeight);
    // A ratio of 1 or less means the size already fits.
    if (!(ratio > 1.0))
        return 1.0;
    // Halving n times fits once 2^n >= ratio; computed at once, never looped.
    const int halvings = std::min(kMaxHalvings, int(std::ceil(std::log2(ratio))));
    // Example: a ratio of 3 gives log2 3 ≈ 1.585, rounded up to 2, so the factor is 2^-2 = 0.25.
    // `ldexp` gives the exact power of two, and the cap stops it at 2^-30.
    return std::ldexp(1.0, -halvings);
}

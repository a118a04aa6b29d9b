/*
 * Gives every layer a derived "auxiliaryInfoString" property: a short summary of what the layer
 * holds, such as size and layer count for a drawing or object and selection counts for an object
 * layer. install registers the property on the layer class once, and also names the key paths
 * whose changes alter it, so observers know when to read it again. auxiliaryInfoString picks the
 * summary by testing the layer's type. notificationNamesAffectingAuxiliaryInfo answers the
 * notifications to watch for the kinds whose contents change without such a key path.
 */
#include "inspectors/PWLayer+VNQLAuxiliaryInfoString.h"

#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWIsometricGridLayer.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/Class.h"

#include <QCoreApplication>

#include <mutex>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLAuxiliaryInfoString", text);
}

// A count of exactly 1 takes the singular word.
QString counted(qint64 count, const char* singular, const char* plural)
{
    // Zero and two both take the plural, giving "0 Layers" and "2 Layers".
    return QStringLiteral("%1 %2").arg(count).arg(tr(count == 1 ? singular : plural));
}

QString gridSummary(const PWGridLayer& grid, const char* kind)
{
    const PWDrawing* drawing = grid.drawing();
    // A grid with no drawing leaves the units part empty, so the text starts with ", ".
    return QStringLiteral("%1, %2 %3, %4")
        .arg(drawing ? drawing->drawingUnits() : QString())
        .arg(grid.divisions())
        .arg(tr("divs"), tr(kind));
}

} // namespace

void PWLayerVNQLAuxiliaryInfoString::install()
{
    // call_once makes repeated install calls, even from several threads, register the property
    // only once.
    static std::once_flag installed;
    std::call_once(installed, [] {
        pf::Class::Property property;
        property.key = QStringLiteral("auxiliaryInfoString");
        property.get = [](const pf::Reflective& object) {
            const auto* layer = dynamic_cast<const PWLayer*>(&object);
            const QString summary = layer ? auxiliaryInfoString(*layer) : QString();
            // An empty summary becomes a null QVariant, so layers of unknown kinds read as having
            // no value rather than an empty string.
            return summary.isEmpty() ? QVariant() : QVariant(summary);
        };
        PWLayer::staticClass().addProperty(property);
        // Changes to a drawing's size, or to a grid's span distance or divisions, mark
        // auxiliaryInfoString as changed too, so bindings on it refresh.
        PWDrawing::staticClass().setKeyPathsForValuesAffecting(QStringLiteral("auxiliaryInfoString"),
                                                               {QStringLiteral("drawingSize")});
        PWGridLayer::staticClass().setKeyPathsForValuesAffecting(
            QStringLiteral("auxiliaryInfoString"), {QStringLiteral("spanDistance"), QStringLiteral("divisions")});
    });
}

QString PWLayerVNQLAuxiliaryInfoString::auxiliaryInfoString(const PWLayer& layer)
{
    if (const auto* slices = dynamic_cast<const VNQLSlicesLayer*>(&layer))
        return slices->auxiliaryInfoString();
    if (const auto* drawing = dynamic_cast<const PWDrawing*>(&layer)) {
        // A conversion factor of zero or below is treated as 1, which leaves the size in points
        // instead of dividing by zero. With factor 72, a 720 by 540 point drawing gives "10.0 x
        // 7.5 " followed by the abbreviated units.
        const double factor =
            drawing->unitToPointsConversionFactor() > 0 ? drawing->unitToPointsConversionFactor() : 1.0;
        const QSizeF size = drawing->drawingSize();
        return QString::asprintf("%.1f x %.1f ", size.width() / factor, size.height() / factor)
            + drawing->abbreviatedDrawingUnits() + QStringLiteral(", ")
            + counted(drawing->countOfLayers(), "Layer", "Layers");
    }
    if (const auto* group = dynamic_cast<const PWLayerGroup*>(&layer))
        return counted(group->countOfLayers(), "Layer", "Layers");
    if (const auto* objects = dynamic_cast<const PWObjectDrawingLayer*>(&layer))
        return counted(objects->countOfObjects(), "Object", "Objects") + QStringLiteral(", ")
            + QStringLiteral("%1 %2").arg(objects->countOfShownSelection()).arg(tr("Selected"));
    if (const auto* guides = dynamic_cast<const PWGuideLayer*>(&layer))
        return counted(guides->countOfGuides(), "Guide", "Guides");
    // The isometric grid is tested before the plain grid it is passed as, otherwise it would be
    // reported as cartesian.
    if (const auto* isometric = dynamic_cast<const PWIsometricGridLayer*>(&layer))
        return gridSummary(*isometric, "isometric");
    if (const auto* grid = dynamic_cast<const PWGridLayer*>(&layer))
        return gridSummary(*grid, "cartesian");
    return {};
}

QStringList PWLayerVNQLAuxiliaryInfoString::notificationNamesAffectingAuxiliaryInfo(const PWLayer& layer)
{
    // Grid and drawing summaries are refreshed through the key paths registered in install, not
    // notifications. Any other kind answers an empty list.
    if (dynamic_cast<const VNQLSlicesLayer*>(&layer))
        return {kVNQLSlicesLayerDidAddSlice, kVNQLSlicesLayerDidRemoveSlice, kVNQLSlicesLayerDidChangeSelection};
    if (dynamic_cast<const PWLayerGroup*>(&layer))
        return {kPWLayerGroupNumberOfLayersDidChange};
    if (dynamic_cast<const PWObjectDrawingLayer*>(&layer))
        return {kPWLayerSelectionDidChange, kPWLayerDidAddObject, kPWLayerDidRemoveObject};
    if (dynamic_cast<const PWGuideLayer*>(&layer))
        return {kPWGuideLayerDidAddGuide, kPWGuideLayerDidRemoveGuide};
    return {};
}

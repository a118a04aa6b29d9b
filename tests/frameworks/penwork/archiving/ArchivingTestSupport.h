/*
 * Builders shared by the archiving tests: a PNG encoder for image shapes, a named red style, a
 * list with one object of each drawable kind, and a drawing with grid, object, group and guide
 * layers. layerOutline and layerNamed walk a drawing's flattened layers so that tests can compare
 * a decoded drawing with its source by class and name. Each builder returns newly made objects, so
 * tests do not share state through them.
 */
#pragma once

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWReshapableShape.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/BezierPath.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

namespace archivingtest {

// A small PNG of `size` filled with `colour`.
inline QByteArray pngData(const QSize& size, const QColor& colour)
{
    // The image is encoded into an in-memory buffer; the bytes become an image shape's data, which
    // tests compare after a round trip.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

inline pf::Ref<PWStyle> redStyle()
{
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color());
    // The name makes this style recognisable after decoding.
    style->setName(QStringLiteral("Red"));
    return style;
}

// Every object kind of the framework, in stacking order; the first two share one style.
inline QList<pf::Ref<PWDrawableObject>> everyObjectKind()
{
    // One style object is given to both the rectangle and the oval, so archiving must keep that
    // sharing. The round-trip test checks that both decoded objects hold the same style.
    const pf::Ref<PWStyle> shared = redStyle();
    auto line = pf::BezierPath::path();
    line->moveTo({10, 10});
    line->lineTo({60, 40});
    // The path mixes line and curve segments, and both the drawable path and the text path reuse
    // it.
    line->curveTo({100, 10}, {70, 50}, {90, 0});
    // The group has two members; the element count in the counting test includes both.
    auto grouped = PWShapeGroup::groupWithObjects({PWDrawableShape::drawableShapeWithRect({200, 200, 20, 20}),
                                                   PWDrawableShape::drawableShapeWithOvalInRect({230, 200, 20, 30})});
    // Default-constructed and then given a location and size, unlike the factory-made objects.
    auto reshapable = std::make_shared<PWReshapableShape>();
    reshapable->setLocation({300, 300});
    reshapable->setSize({40, 10});
    auto image = PWImageShape::imageShapeWithImageData(pngData({6, 4}, Qt::green));
    image->setLocation({400, 50});
    // The order matters because tests index this list: 0 and 1 share the style, 3 is the group, 4
    // the text shape, 5 the text path, 6 the image shape.
    return {PWDrawableShape::drawableShapeWithRect({10, 20, 30, 40}, shared),
            PWDrawableShape::drawableShapeWithOvalInRect({50, 60, 70, 20}, shared),
            PWDrawablePath::drawablePathWithPath(*line),
            grouped,
            PWTextShape::textShapeWithRect({100, 100, 80, 30}, QStringLiteral("Hello")),
            PWTextPath::textPathWithPath(*line, QStringLiteral("Along")),
            image,
            PWRoundRectShape::roundRectShapeWithRect({20, 300, 60, 40}, 8),
            PWArcPath::arcPathWithCentre({150, 400}, 30, 0, 2),
            PWRegularPolygonPath::polygonWithCentre({250, 400}, 25, 6),
            reshapable};
}

// A drawing with a grid, guides, a layer of every object kind and a group holding a second
// object layer.
inline pf::Ref<PWDrawing> richDrawing()
{
    auto drawing = std::make_shared<PWDrawing>();
    // Undo registration is off while this guard lives, so building the drawing records no undo
    // actions.
    pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
    drawing->setDrawingSize({500, 450});
    auto grid = std::make_shared<PWGridLayer>();
    grid->setLayerName(QStringLiteral("Grid"));
    drawing->addLayer(grid);
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    layer->setLayerName(QStringLiteral("Shapes"));
    drawing->addLayer(layer);
    layer->addObjectsFromArray(everyObjectKind());
    auto group = std::make_shared<PWLayerGroup>();
    group->setLayerName(QStringLiteral("Group"));
    drawing->addLayer(group);
    auto inner = std::make_shared<PWObjectDrawingLayer>();
    inner->setLayerName(QStringLiteral("Inner"));
    // Inner sits inside the group, so only walks that descend into groups find it.
    group->addLayer(inner);
    inner->addObject(PWDrawableShape::drawableShapeWithRect({5, 5, 10, 10}));
    auto guides = std::make_shared<PWGuideLayer>();
    guides->setLayerName(QStringLiteral("Guides"));
    drawing->addLayer(guides);
    // The active layer is set last; decoding tests check it by name.
    drawing->setActiveLayer(layer);
    return drawing;
}

// "Class:name" of every layer, depth first, groups included.
inline QStringList layerOutline(const PWDrawing& drawing)
{
    QStringList out;
    // Passing true includes the group layers themselves in the walk, so groups appear in the
    // outline next to their children.
    for (const auto& layer : drawing.flattenedLayersIncludingGroups(true))
        out << layer->className() + QLatin1Char(':') + layer->layerName();
    return out;
}

inline pf::Ref<PWObjectOwnerLayer> layerNamed(const PWDrawing& drawing, const QString& name)
{
    // Returns the first layer with that name, cast to an object owner. A match that is not one
    // casts to null. The walk reaches layers inside groups, such as Inner.
    for (const auto& layer : drawing.flattenedLayers())
        if (layer->layerName() == name)
            return std::dynamic_pointer_cast<PWObjectOwnerLayer>(layer);
    return nullptr;
}

} // namespace archivingtest

#pragma once

// Small SVG documents for the import tests, and what an import put in the drawing.

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillory::test {

// A 100 x 100 document around `body`, with the xlink namespace declared.
inline QByteArray svg(const QString& body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"100\" height=\"100\">%1</svg>")
        .arg(body)
        .toUtf8();
}

// The objects of the drawing's first object layer, or none.
inline QList<pf::Ref<PWDrawableObject>> objectsOf(const pf::Ref<PWDrawing>& drawing)
{
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    return layer ? layer->objectList() : QList<pf::Ref<PWDrawableObject>>();
}

} // namespace quillory::test

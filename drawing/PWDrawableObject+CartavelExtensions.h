#pragma once

#include <QPointF>

class PWDrawableObject;
class PWDrawablePath;

// Small queries the symbol parts ask of every drawable: whether it may become a symbol, and
// whether it lies near a point.
struct PWDrawableObjectCartavelExtensions {
    // Flatness of the copy a path is measured on.
    static constexpr double kDistanceFlatness = 8.0;

    // Puts the class answer "canBeConvertedToSymbol" (yes) into the drawables' class table.
    static void install();

    // A group: whether every member may; any other object: its class's answer (none: no).
    static bool canBeConvertedToSymbol(const PWDrawableObject& object);
    // A path: as below; any other object: whether its location lies within `distance` of
    // `point`.
    static bool isWithinDistance(const PWDrawableObject& object, double distance, const QPointF& point);
    // Whether any segment of the path (flattened on a copy) passes within `distance` of `point`.
    static bool isWithinDistance(const PWDrawablePath& path, double distance, const QPointF& point);
};

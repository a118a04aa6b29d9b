#pragma once

#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>

namespace quillory::test {

// A road of `segments` cubic pieces wandering over a width x height area, turning back at its
// edges, as a map's roads and rivers do; with `bumpy`, its control points stray by up to a unit.
inline QPainterPath wanderingRoad(int segments, double width, double height, quint32 seed, bool bumpy)
{
    QRandomGenerator random(seed);
    double x = random.bounded(width);
    double y = random.bounded(height);
    double heading = random.bounded(2 * M_PI);
    QPainterPath path(QPointF(x, y));
    for (int i = 0; i < segments; ++i) {
        heading += random.bounded(0.8) - 0.4;
        const double step = 4.0 + random.bounded(8.0);
        double nx = x + step * std::cos(heading);
        double ny = y + step * std::sin(heading);
        if (nx < 0 || nx > width || ny < 0 || ny > height) {
            heading += M_PI;
            nx = x + step * std::cos(heading);
            ny = y + step * std::sin(heading);
        }
        const double strayX = bumpy ? random.bounded(2.0) - 1 : 0.0;
        const double strayY = bumpy ? random.bounded(2.0) - 1 : 0.0;
        path.cubicTo(QPointF(x + (nx - x) / 3 + strayX, y + (ny - y) / 3),
                     QPointF(x + 2 * (nx - x) / 3, y + 2 * (ny - y) / 3 + strayY), QPointF(nx, ny));
        x = nx;
        y = ny;
    }
    return path;
}

} // namespace quillory::test

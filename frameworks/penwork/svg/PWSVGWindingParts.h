#pragma once

#include <QList>
#include <QPolygonF>

#include <optional>

// Closed outlines, each counted some number of times (negative where it runs the other way),
// parted so that wherever one part's winding number is not 0 every other part's is 0: each
// part's count of copies may then change, keeping the signs of its own winding numbers,
// without changing the sign of the whole's anywhere. A frame round a drawing, or a dot inside
// a hole of it, is such a part of its own, though its bounds meet the drawing's.
//
// Outlines that come close (within four times `tolerance`, the farthest an outline's points
// lie from the outline they stand for) are taken to meet, and stay in one part with all those
// they meet. Outlines that never come so close lie each in one region of the other's, where
// that one's winding number is the same throughout: read at any point of it. A cluster of
// outlines is parted from the others when no other part winds round it (their winding numbers
// add up to 0 there); then at any point, the innermost cluster winding round it leaves every
// other part's winding number as it is at that cluster's outlines, 0.
class PWSVGWindingParts {
public:
    // The parts, as lists of indexes into `outlines`; null where telling them apart would take
    // more steps (lines compared, points counted round) than `budget` holds (what is spent is
    // taken from it).
    static std::optional<QList<QList<int>>> parts(const QList<QPolygonF>& outlines, const QList<int>& counts,
                                                  double tolerance, qint64& budget);
};

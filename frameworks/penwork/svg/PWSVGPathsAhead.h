#pragma once

#include "platform/foundation/Object.h"

#include <QHash>
#include <QString>

#include <functional>

struct PWSVGElement;

namespace pf {
class BezierPath;
}

// The long path data of a document, read on several threads before the document is built: a
// map's roads each hold thousands of segments, and reading them one after another took most
// of the import. Short data is left to be read in its place, where it costs less than handing
// it to a thread.
class PWSVGPathsAhead {
public:
    using Reader = std::function<pf::Ref<pf::BezierPath>(const QString& data)>;

    // Reads the data of every path element under `root` holding at least `kLongData`
    // characters (and no more than `mostChars`) through `read`, which must be safe to call on
    // several threads at once; what it answers null for is left out.
    void readAhead(const PWSVGElement& root, qsizetype mostChars, const Reader& read);

    // The path read ahead for `element`, handed over once; null when there is none.
    pf::Ref<pf::BezierPath> take(const PWSVGElement& element);

    static constexpr qsizetype kLongData = 4096;

private:
    QHash<const PWSVGElement*, pf::Ref<pf::BezierPath>> m_paths;
};

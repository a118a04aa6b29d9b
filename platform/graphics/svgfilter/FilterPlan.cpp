/*
 * Builds, from a <filter> element's children, the list of steps a run follows, before any pixel is
 * made. Each primitive child becomes a step whose inputs are resolved to a source or an earlier
 * step, with the colour space each input is read in and the space its result ends up in. From
 * these it counts how often each result is read in each space, replays the run with counts instead
 * of pictures to find the most canvases held at once, and sums a per-pixel work estimate. Slots in
 * reads_ are indexed by from + 2: slot 0 is SourceAlpha, slot 1 SourceGraphic and slot i + 2 step
 * i.
 */
#include "platform/graphics/svgfilter/FilterPlan.h"

#include "platform/graphics/svgfilter/ConvolveFilter.h"
#include "platform/graphics/svgfilter/FilterAttributes.h"
#include "platform/graphics/svgfilter/TurbulenceFilter.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace pf::svgfilter {

namespace {

// Primitives with a second input, in2, which the constructor resolves after in.
bool takesIn2(const QString& kind)
{
    return kind == u"feBlend" || kind == u"feComposite" || kind == u"feDisplacementMap";
}

// Canvases a primitive holds for a moment beside its inputs and its result.
int scratchCanvases(const QString& kind)
{
    if (kind == u"feMorphology")
        return 2;
    if (kind == u"feDropShadow")
        return 1;
    return 0;
}

// Work per pixel, in units of a plain pass over the pixels (a flood), as bench_svg_filters
// measures each kind (BM_WorkUnitTime).
double workOf(const Element& primitive)
{
    const QString& kind = primitive.name;
    FilterAttributes attributes(primitive);
    if (kind == u"feFlood" || kind == u"feOffset" || kind == u"feTile")
        return 1;
    if (kind == u"feImage")
        return 2;
    // Two units per child of the merge, counting every child and not only feMergeNode ones, with a
    // floor of one so an empty merge still costs 2.
    if (kind == u"feMerge")
        return 2.0 * std::max<qsizetype>(1, primitive.children.size());
    if (kind == u"feComponentTransfer" || kind == u"feDiffuseLighting" || kind == u"feSpecularLighting")
        return 6;
    if (kind == u"feGaussianBlur")
        return 10;
    if (kind == u"feColorMatrix" || kind == u"feDropShadow")
        return 12;
    if (kind == u"feBlend" || kind == u"feComposite" || kind == u"feDisplacementMap")
        return 16;
    if (kind == u"feMorphology")
        return 25;
    // Four units per kernel cell. With no order attribute the kernel is 3 by 3, giving 36; order 5
    // gives 5 by 5, 100, unless that passes kMaxCells. Each side is clamped to 1..kMaxOrder, and a
    // missing second number copies the first.
    if (kind == u"feConvolveMatrix") {
        const auto order = attributes.numbers(QStringLiteral("order")).value_or(QList<double>{3});
        const double x = order.isEmpty() ? 3 : std::clamp(order[0], 1.0, double(ConvolveFilter::kMaxOrder));
        const double y = order.size() > 1 ? std::clamp(order[1], 1.0, double(ConvolveFilter::kMaxOrder)) : x;
        return 4 * std::min(x * y, double(ConvolveFilter::kMaxCells));
    }
    // Twenty units per octave. A non-finite numOctaves counts as 1 and the count is clamped to
    // 1..kMaxOctaves, so 4 octaves give 80.
    if (kind == u"feTurbulence") {
        const double octaves = attributes.number(QStringLiteral("numOctaves"), 1);
        return 20 * std::clamp(std::isfinite(octaves) ? octaves : 1.0, 1.0, double(TurbulenceFilter::kMaxOctaves));
    }
    // Kinds not listed above cost one flood pass.
    return 1;
}

// Moving an input between colour spaces, counted for every input.
constexpr double kWorkPerInput = 3;

} // namespace

bool FilterPlan::isPrimitive(const Element& element)
{
    // Built once on first call; children with any other name are skipped by the constructor and
    // never become steps.
    static const QSet<QString> names = {QStringLiteral("feBlend"),
                                        QStringLiteral("feColorMatrix"),
                                        QStringLiteral("feComponentTransfer"),
                                        QStringLiteral("feComposite"),
                                        QStringLiteral("feConvolveMatrix"),
                                        QStringLiteral("feDiffuseLighting"),
                                        QStringLiteral("feDisplacementMap"),
                                        QStringLiteral("feDropShadow"),
                                        QStringLiteral("feFlood"),
                                        QStringLiteral("feGaussianBlur"),
                                        QStringLiteral("feImage"),
                                        QStringLiteral("feMerge"),
                                        QStringLiteral("feMorphology"),
                                        QStringLiteral("feOffset"),
                                        QStringLiteral("feSpecularLighting"),
                                        QStringLiteral("feTile"),
                                        QStringLiteral("feTurbulence")};
    return names.contains(element.name);
}

bool FilterPlan::makesItsOwn(const QString& kind)
{
    return kind == u"feFlood" || kind == u"feImage" || kind == u"feTurbulence";
}

bool FilterPlan::keepsInputSpace(const QString& kind)
{
    return kind == u"feOffset" || kind == u"feTile";
}

FilterPlan::FilterPlan(const Element& filter)
{
    // Names stand for the latest result that took them before the step that reads them; an
    // input naming nothing earlier is the previous result, or the source for the first step.
    QHash<QString, int> named;
    static const QSet<QString> sourceLike = {QStringLiteral("SourceGraphic"), QStringLiteral("BackgroundImage"),
                                             QStringLiteral("BackgroundAlpha"), QStringLiteral("FillPaint"),
                                             QStringLiteral("StrokePaint")};
    // Only results already in `named` can be found. A step's own result name is inserted after its
    // inputs are resolved, so a step naming itself gets the earlier result of that name or the
    // previous step; a later step reusing a name overwrites it.
    const auto resolve = [&](const Element& element, const QString& attribute) {
        const QString reference = FilterAttributes(element).text(attribute);
        if (reference == u"SourceAlpha")
            return kSourceAlpha;
        // BackgroundImage, BackgroundAlpha, FillPaint and StrokePaint are all read as
        // SourceGraphic.
        if (sourceLike.contains(reference))
            return kSourceGraphic;
        if (!reference.isEmpty())
            if (auto found = named.constFind(reference); found != named.constEnd())
                return *found;
        // An empty or unmatched reference reads the previous step; for the first step steps_ is
        // still empty, so it reads the source.
        return steps_.isEmpty() ? kSourceGraphic : int(steps_.size()) - 1;
    };
    for (int child = 0; child < filter.children.size(); ++child) {
        const Element& primitive = filter.children[child];
        // Skipped children leave no step, but step.child still indexes filter.children, which is
        // how the work sum finds each step's element.
        if (!isPrimitive(primitive))
            continue;
        Step step;
        step.child = child;
        step.scratch = scratchCanvases(primitive.name);
        step.linear = FilterAttributes(primitive).linearRgb();
        const QString& kind = primitive.name;
        // Each feMergeNode gives one input, converted to the merge's space; other children of the
        // merge are ignored, and a merge with none has no inputs.
        if (kind == u"feMerge") {
            for (const Element& node : primitive.children)
                if (node.name == u"feMergeNode")
                    step.inputs.append({resolve(node, QStringLiteral("in")), false});
        } else if (!makesItsOwn(kind)) {
            // Offset and tile read their input as it is; every other kind converts it to its own
            // space.
            step.inputs.append({resolve(primitive, QStringLiteral("in")), keepsInputSpace(kind)});
            if (takesIn2(kind))
                step.inputs.append({resolve(primitive, QStringLiteral("in2")), false});
        }
        // Pictures and floods come out in sRGB; a move keeps its input's space.
        bool linear = step.linear;
        // Offset and tile take their input's result space, with a source input counting as sRGB
        // because from is negative; inputs[0] exists because these kinds are not makesItsOwn.
        // Turbulence and the rest keep step.linear.
        if (kind == u"feFlood" || kind == u"feImage")
            linear = false;
        else if (keepsInputSpace(kind))
            linear = step.inputs[0].from >= 0 && resultLinear_[step.inputs[0].from];
        resultLinear_.append(linear);
        // Recorded after this step's inputs are resolved, and points at the index the step is
        // about to take.
        const QString name = FilterAttributes(primitive).text(QStringLiteral("result"));
        if (!name.isEmpty())
            named.insert(name, int(steps_.size()));
        steps_.append(step);
    }
    // Two source slots come before the steps; column 0 counts sRGB reads and column 1 linearRGB
    // reads.
    reads_.fill({0, 0}, steps_.size() + 2);
    for (const Step& step : steps_)
        for (const Input& input : step.inputs)
            ++reads_[input.from + 2][readSpace(step, input) ? 1 : 0];
    // The filter's answer is taken in sRGB, so it is one more sRGB read of the last step, which
    // keeps that result held to the end.
    if (!steps_.isEmpty())
        ++reads_[last() + 2][0];
    // Must come after reads_ and resultLinear_ are complete, since the replay reads both.
    measure();
    work_ = 0;
    for (const Step& step : steps_)
        work_ += workOf(filter.children[step.child]) + kWorkPerInput * double(step.inputs.size());
}

bool FilterPlan::readSpace(const Step& step, const Input& input) const
{
    // A converting input is read in the step's space; an as-it-is input in the space its result
    // already has, sRGB for either source.
    if (!input.asItIs)
        return step.linear;
    return input.from >= 0 && resultLinear_[input.from];
}

int FilterPlan::reads(int from, bool linear) const
{
    const int slot = from + 2;
    // Slots outside the table, from below -2 or past the last step, answer 0 reads.
    return slot >= 0 && slot < reads_.size() ? reads_[slot][linear ? 1 : 0] : 0;
}

void FilterPlan::measure()
{
    // The runner's own bookkeeping, with pictures counted instead of made.
    QList<std::array<int, 2>> left = reads_;
    // held[slot][space] says whether that slot's picture is present in that space; holding counts
    // the true entries.
    QList<std::array<bool, 2>> held(steps_.size() + 2, {false, false});
    int holding = 0;
    const auto hold = [&](int slot, int space, bool on) {
        if (held[slot][space] != on)
            holding += on ? 1 : -1;
        held[slot][space] = on;
    };
    // The source, and its alpha made from it before the first step when any step reads it.
    hold(kSourceGraphic + 2, 0, true);
    // The alpha is made while the source is still held, so both count toward the first peak; the
    // source is then let go if nothing reads it.
    hold(kSourceAlpha + 2, 0, left[kSourceAlpha + 2][0] + left[kSourceAlpha + 2][1] > 0);
    int peak = holding;
    hold(kSourceGraphic + 2, 0, left[kSourceGraphic + 2][0] + left[kSourceGraphic + 2][1] > 0);
    for (int index = 0; index < steps_.size(); ++index) {
        const Step& step = steps_[index];
        int passing = 0;
        for (const Input& input : step.inputs) {
            const int slot = input.from + 2;
            const int wanted = readSpace(step, input) ? 1 : 0;
            const int own = input.from >= 0 && resultLinear_[input.from] ? 1 : 0;
            // Nothing is added when the input is already in the wanted space or a converted copy
            // is held from before.
            if (own != wanted && !held[slot][wanted]) {
                // Converted in place when no reader wants the original any more, else copied;
                // the copy stays while readers want it.
                if (left[slot][own] == 0) {
                    hold(slot, own, false);
                    hold(slot, wanted, true);
                } else if (left[slot][wanted] > 1) {
                    hold(slot, wanted, true);
                } else {
                    // This is the last wanted read, so its copy lives only for this step.
                    ++passing;
                }
            }
            --left[slot][wanted];
        }
        // A merge converts one layer at a time.
        if (steps_[index].inputs.size() > 2)
            passing = std::min(passing, 1);
        // The 1 is the step's result. Example: a linear blur whose only input is SourceGraphic
        // converts the source in place, so holding stays 1 and the peak is 1 + 0 + 1 + 0 = 2.
        peak = std::max(peak, holding + passing + 1 + step.scratch);
        for (const Input& input : step.inputs) {
            const int slot = input.from + 2;
            // An input with no reads left in either space is dropped in both.
            for (int space = 0; space < 2; ++space)
                if (left[slot][0] == 0 && left[slot][1] == 0)
                    hold(slot, space, false);
        }
        // The new result is held, in its own space, only when a later step or the answer reads it.
        if (left[index + 2][0] + left[index + 2][1] > 0)
            hold(index + 2, resultLinear_[index] ? 1 : 0, true);
    }
    peak_ = peak;
}

} // namespace pf::svgfilter

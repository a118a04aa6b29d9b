#pragma once

#include "platform/graphics/svgfilter/SvgFilter.h"

#include <QList>

#include <array>

namespace pf::svgfilter {

// What one <filter> element's primitives read and when each picture can go, worked out before
// any pixel is made: the runner frees a result after its last reader, and the chain's memory
// and work are judged from the plan before they are spent.
class FilterPlan {
public:
    // Where an input comes from: the source, its alpha, or the result of an earlier step.
    static constexpr int kSourceGraphic = -1;
    static constexpr int kSourceAlpha = -2;

    // How an input is read: in the reading step's colour space, or as it is (feOffset and
    // feTile move pixels and keep their input's space).
    struct Input {
        int from = kSourceGraphic;
        bool asItIs = false;
    };

    struct Step {
        int child = 0; // index among the filter's children
        bool linear = true; // the colour space the step works in
        QList<Input> inputs; // in, then in2; a merge's nodes in order
        int scratch = 0; // canvases the primitive holds for a moment beside its inputs and result
    };

    explicit FilterPlan(const Element& filter);

    const QList<Step>& steps() const { return steps_; }
    // The step whose result the filter answers (the last); -1 when there is none.
    int last() const { return int(steps_.size()) - 1; }
    // The colour space step `index`'s result is in.
    bool resultLinear(int index) const { return resultLinear_[index]; }
    // How many times the result of step `from` (or a source) is read in `linear` space in all;
    // the filter's own answer counts as a read of the last step in sRGB.
    int reads(int from, bool linear) const;

    // Canvas-sized pictures held at once at most while the filter runs, the picture it is given
    // and the one it answers included.
    int peakCanvases() const { return peak_; }
    // Units of work for each pixel of the canvas (a plain per-pixel pass is about 1).
    double workPerPixel() const { return work_; }

    static bool isPrimitive(const Element& element);
    // Whether a primitive's result depends on no input (feFlood, feImage, feTurbulence), and
    // whether it keeps its input's colour space.
    static bool makesItsOwn(const QString& kind);
    static bool keepsInputSpace(const QString& kind);

private:
    void measure();

    // The space an input of `step` is read in.
    bool readSpace(const Step& step, const Input& input) const;

    QList<Step> steps_;
    QList<bool> resultLinear_;
    // Reads of each result in sRGB and in linearRGB, the two sources first.
    QList<std::array<int, 2>> reads_;
    int peak_ = 1;
    double work_ = 0;
};

} // namespace pf::svgfilter

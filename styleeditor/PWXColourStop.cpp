/*
 * Creates shared colour stops and keeps each stop's position within 0...1.
 */
#include "styleeditor/PWXColourStop.h"

#include "platform/foundation/ClassBuilder.h"

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS(PWXColourStop, pf::Object)
{
}

pf::Ref<PWXColourStop> PWXColourStop::colourStopWithColour(const pf::Color& colour)
{
    return std::make_shared<PWXColourStop>(colour);
}

void PWXColourStop::setPosition(float position)
{
    // For example, 1.3 becomes 1 and −0.2 becomes 0.
    mPosition = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
}

/*
 * Registers RVFlippedView with the class system as a pf::View and adds no methods.
 */
#include "widgets/RVFlippedView.h"

PF_DEFINE_CLASS(RVFlippedView, pf::View)
{
}

/*
 * Registers RVControlledView with the class system as a pf::View and adds no methods.
 */
#include "widgets/RVControlledView.h"
PF_DEFINE_CLASS(RVControlledView, pf::View)
{
}

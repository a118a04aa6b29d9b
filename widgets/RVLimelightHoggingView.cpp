/*
 * Registers the view class with pf::View as its base; this source defines nothing more.
 */
#include "widgets/RVLimelightHoggingView.h"

PF_DEFINE_CLASS(RVLimelightHoggingView, pf::View)
{
}

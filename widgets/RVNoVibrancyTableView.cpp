/*
 * Registers RVNoVibrancyTableView with pf::TableView as its base in the PF class system.
 */
#include "widgets/RVNoVibrancyTableView.h"

PF_DEFINE_CLASS(RVNoVibrancyTableView, pf::TableView)
{
}

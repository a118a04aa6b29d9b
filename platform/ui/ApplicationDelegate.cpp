/*
 * Names the delegate's class and superclass for the class system; declares no properties.
 */
#include "platform/ui/ApplicationDelegate.h"

PF_DEFINE_CLASS_NAMED(pf::ApplicationDelegate, pf::Object, "pf::ApplicationDelegate")
{
}

/*
 * Registers NoteDocument under its class name as a pf::Document subclass.
 */
#include "tests/platform/ui/AutosaveFixture.h"

PF_DEFINE_CLASS(NoteDocument, pf::Document)
{
}

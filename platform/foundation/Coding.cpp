#include "platform/foundation/Coding.h"

#include "platform/foundation/RememberedCast.h"

namespace pf {

const Object* Coding::codedObject() const
{
    // Archiving asks it of every object.
    return rememberedCast<const Object>(this);
}

} // namespace pf

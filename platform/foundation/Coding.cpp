#include "platform/foundation/Coding.h"

#include <cstddef>
#include <typeinfo>

namespace pf {

const Object* Coding::codedObject() const
{
    // A cross cast searches the whole class tree, comparing type names, and archiving asks it
    // of every object. The parts of one most-derived type all lie at the same distance from
    // their object, so the distance is kept for the types met last, a place for each.
    struct Known {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
        bool isObject = false;
    };
    constexpr size_t kPlaces = 64;
    thread_local Known known[kPlaces];
    const std::type_info* type = &typeid(*this);
    Known& place = known[(reinterpret_cast<quintptr>(type) >> 4) % kPlaces];
    const char* self = reinterpret_cast<const char*>(this);
    if (place.type != type) {
        const auto* object = dynamic_cast<const Object*>(this);
        place = Known{type, object ? reinterpret_cast<const char*>(object) - self : 0, object != nullptr};
    }
    return place.isObject ? reinterpret_cast<const Object*>(self + place.offset) : nullptr;
}

} // namespace pf

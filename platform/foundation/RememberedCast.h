#pragma once

#include <QtGlobal>

#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace pf {

// dynamic_cast<To*>(from) across a class tree, remembering where the wanted part lies for the
// most-derived types met last (a place for each, per thread). A cross cast searches the whole
// class tree comparing type names; the parts of one most-derived type all lie at the same
// distance from each other, so each type pays for the search once. `from` must not be null.
template <class To, class From>
To* rememberedCast(From* from)
{
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    struct Known {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
        bool found = false;
    };
    constexpr size_t kPlaces = 64;
    thread_local Known known[kPlaces];
    const std::type_info* type = &typeid(*from);
    Known& place = known[(reinterpret_cast<quintptr>(type) >> 4) % kPlaces];
    Byte* self = reinterpret_cast<Byte*>(from);
    if (place.type != type) {
        To* to = dynamic_cast<To*>(from);
        place = Known{type, to ? reinterpret_cast<Byte*>(to) - self : 0, to != nullptr};
    }
    return place.found ? reinterpret_cast<To*>(self + place.offset) : nullptr;
}

} // namespace pf

/*
 * Answers symbol questions for shape groups. `canBeConvertedToSymbol` asks the drawable extension
 * about each member, and that extension sends nested groups back here, so the check reaches every
 * depth and stops at the first refusal. `allSymbols` collects members of the class named
 * `kSymbolClassName` or its subclasses, and searches nested groups by calling itself. Each object
 * is kept once, in the order it was first found.
 */
#include "drawing/PWShapeGroup+SymbolsSupport.h"

#include "drawing/PWDrawableObject+CartavelExtensions.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "platform/foundation/Class.h"

#include <QSet>

const QString PWShapeGroupSymbolsSupport::kSymbolClassName = QStringLiteral("PWXSymbol");

bool PWShapeGroupSymbolsSupport::canBeConvertedToSymbol(const PWShapeGroup& group)
{
    for (const pf::Ref<PWDrawableObject>& member : group.members())
        if (!PWDrawableObjectCartavelExtensions::canBeConvertedToSymbol(*member))
            return false;
    return true;
}

QList<pf::Ref<pf::Object>> PWShapeGroupSymbolsSupport::allSymbols(const PWShapeGroup& group)
{
    QList<pf::Ref<pf::Object>> found;
    QSet<const pf::Object*> seen; // a group can hold a whole map's instances
    // The class is looked up by name at each call. If no class has that name, no member matches,
    // and nested groups are still walked but add nothing.
    const pf::Class* symbolClass = pf::Class::named(kSymbolClassName);
    auto add = [&found, &seen](const pf::Ref<pf::Object>& object) {
        if (object && !seen.contains(object.get())) {
            seen.insert(object.get());
            found.append(object);
        }
    };
    for (const pf::Ref<PWDrawableObject>& member : group.members()) {
        // A member matched as a symbol is still searched below if it is also a shape group.
        if (symbolClass && member->objClass().isSubclassOf(*symbolClass))
            add(member);
        if (const auto* nested = dynamic_cast<const PWShapeGroup*>(member.get()))
            for (const pf::Ref<pf::Object>& symbol : allSymbols(*nested))
                add(symbol);
    }
    return found;
}

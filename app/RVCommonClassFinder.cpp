/*
 * Finds the most specific class that every object in a collection is a kind of, by walking up the
 * superclass chain of the first object's class until each further object is a kind of the
 * candidate. Object lists, variant lists, object sets and variant maps all reduce to one fold over
 * objects. RVHighestCommonClass picks the form from a variant's type and raises a domain error for
 * any other type. An empty collection gives null.
 */
#include "app/RVCommonClassFinder.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Variant.h"

namespace {

const pf::Class* foldObjects(const QList<const pf::Reflective*>& objects)
{
    if (objects.isEmpty())
        return nullptr;
    // Starts from the first object's exact class and narrows it: each new class replaces common
    // with the nearest ancestor of common that the object is a kind of. Example: classes A, A, B
    // with B derived from A give A, and the second A is skipped without a walk; B, A gives A
    // because A is not a kind of B but is a kind of B's superclass A.
    const pf::Class* common = &objects.first()->objClass();
    // The answer depends on an object's class alone, and a selection comes in long runs of one.
    const pf::Class* last = common;
    // Stops early once common is null, since no class can be shared after that.
    for (qsizetype i = 1; i < objects.size() && common; ++i) {
        const pf::Class* cls = &objects[i]->objClass();
        if (cls == last)
            continue;
        last = cls;
        common = RVCommonClassFinder::highestCommonClassOfClass(common, objects[i]);
    }
    return common;
}

// The objects the values hold; a value that holds none takes part as nothing, which leaves no
// common class.
QList<const pf::Reflective*> objectsOfValues(const QVariantList& values, QList<pf::Ref<pf::Object>>& keepAlive)
{
    QList<const pf::Reflective*> objects;
    objects.reserve(values.size());
    for (const QVariant& value : values) {
        // Each object is held in keepAlive, so the raw pointers handed to the fold stay valid for
        // as long as the caller keeps that list.
        pf::Ref<pf::Object> object = pf::objectFromVariant(value);
        keepAlive.append(object);
        objects.append(object.get());
    }
    return objects;
}

const pf::Class* foldValues(const QVariantList& values)
{
    // keepAlive lives until the fold returns, which covers every use of the raw pointers.
    QList<pf::Ref<pf::Object>> keepAlive;
    return foldObjects(objectsOfValues(values, keepAlive));
}

} // namespace

const pf::Class* RVCommonClassFinder::highestCommonClassOfObject(const pf::Reflective* first,
                                                                 const pf::Reflective* second)
{
    // Null when either object is missing.
    if (!first || !second)
        return nullptr;
    return highestCommonClassOfClass(&first->objClass(), second);
}

const pf::Class* RVCommonClassFinder::highestCommonClassOfClass(const pf::Class* cls, const pf::Reflective* object)
{
    if (!cls || !object)
        return nullptr;
    // Tries cls first and then each superclass in turn; the first one the object is a kind of is
    // the answer, and null comes back when the chain runs out.
    for (const pf::Class* candidate = cls; candidate; candidate = candidate->superclass()) {
        if (object->isKindOf(*candidate))
            return candidate;
    }
    return nullptr;
}

const pf::Class* RVCommonClassFinder::highestCommonClassInArray(const QList<const pf::Reflective*>* array)
{
    // A null collection is asserted against; an empty one is allowed and gives null.
    PF_ASSERT(array, "invalid collection - can't be nil");
    return foldObjects(*array);
}

const pf::Class* RVCommonClassFinder::highestCommonClassInArray(const QVariantList* array)
{
    PF_ASSERT(array, "invalid collection - can't be nil");
    return foldValues(*array);
}

const pf::Class* RVCommonClassFinder::highestCommonClassInSet(const RVObjectSet* set)
{
    PF_ASSERT(set, "invalid collection - can't be nil");
    return foldObjects(set->values());
}

const pf::Class* RVCommonClassFinder::highestCommonClassInDictionary(const QVariantMap* dictionary)
{
    PF_ASSERT(dictionary, "invalid collection - can't be nil");
    // Only the dictionary's values take part; its keys are ignored.
    return foldValues(dictionary->values());
}

const pf::Class* RVHighestCommonClass(const QVariant& collection)
{
    // An invalid or null variant gives null rather than raising.
    if (!collection.isValid() || collection.isNull())
        return nullptr;
    switch (collection.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList array = collection.toList();
        return RVCommonClassFinder::highestCommonClassInArray(&array);
    }
    case QMetaType::QVariantMap:
    // A hash is converted to a map, so both kinds go through the dictionary path.
    case QMetaType::QVariantHash: {
        const QVariantMap dictionary = collection.toMap();
        return RVCommonClassFinder::highestCommonClassInDictionary(&dictionary);
    }
    default: break;
    }
    // The set is matched on its exact meta type as well as on convertibility, so a variant that
    // merely converts to a set falls through to the error.
    if (collection.canConvert<RVObjectSet>() && collection.metaType() == QMetaType::fromType<RVObjectSet>()) {
        const RVObjectSet set = collection.value<RVObjectSet>();
        return RVCommonClassFinder::highestCommonClassInSet(&set);
    }
    // The error names the held object's class when the variant carries an object, and otherwise
    // the variant's type name.
    QString kind = QString::fromLatin1(collection.typeName());
    if (pf::Ref<pf::Object> object = pf::objectFromVariant(collection))
        kind = object->objClass().name();
    pf::raise(QStringLiteral("RVUtilitiesDomainError"),
              QStringLiteral("RVHighestCommonClass - unsupported collection type (%1)").arg(kind));
}

QList<const pf::Class*> RV_classHierarchy(const pf::Reflective& object)
{
    return object.objClass().hierarchy();
}

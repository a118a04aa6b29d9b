/*
 * Base for every library element: a name, weak links to the owning library and container, a dotted
 * identifier built from them, and the dictionary form. libraryElementWithInfo is the factory for
 * category files; it makes only the four library classes and answers null for any other class
 * name. Text read from such files passes through textFromInfoValue and nameFromInfoValue, which
 * drop control characters before any name is set.
 */
#include "library/PWXLibraryElement.h"

#include "library/PWXFixedLengthLibraryCategory.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibrarySmartCategory.h"
#include "platform/foundation/Exception.h"

PF_DEFINE_CLASS(PWXLibraryElement, pf::Object)
{
    // What sort descriptors and predicates read.
    b.property("name", &PWXLibraryElement::name);
    b.property("identifier", &PWXLibraryElement::identifier);
}

pf::Ref<PWXLibraryElement> PWXLibraryElement::libraryElementWithInfo(const QVariantMap& info, PWXLibrary* library)
{
    // Without a library, no element is made, even in builds where the assert does not stop.
    PF_ASSERT(library, "library was nil");
    if (!library)
        return nullptr;
    // Only the library's own element classes can be named: a category file never makes any
    // other object of the program.
    const QString className = info.value(kClassKey, defaultElementClassname()).toString();
    if (className == PWXLibraryItem::staticClass().name())
        return PWXLibraryItem::itemWithInfo(info, library);
    if (className == PWXLibraryCategory::staticClass().name())
        return PWXLibraryCategory::categoryWithInfo(std::make_shared<PWXLibraryCategory>(), info, library);
    if (className == PWXFixedLengthLibraryCategory::staticClass().name())
        return PWXLibraryCategory::categoryWithInfo(std::make_shared<PWXFixedLengthLibraryCategory>(), info, library);
    if (className == PWXLibrarySmartCategory::staticClass().name())
        return PWXLibraryCategory::categoryWithInfo(std::make_shared<PWXLibrarySmartCategory>(), info, library);
    return nullptr;
}

QString PWXLibraryElement::textFromInfoValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    QString text = value.toString();
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFEFF;
    });
    return text;
}

QString PWXLibraryElement::nameFromInfoValue(const QVariant& value)
{
    QString name = textFromInfoValue(value);
    // Names also lose tab, newline, carriage return and every other Cc character, so a name is
    // always one line.
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return name;
}

const pf::Class* PWXLibraryElement::libraryElementClassFromString(const QString& name)
{
    // Names the same four classes the factory accepts; any other name gives null.
    for (const pf::Class* cls :
         {&PWXLibraryItem::staticClass(), &PWXLibraryCategory::staticClass(),
          &PWXFixedLengthLibraryCategory::staticClass(), &PWXLibrarySmartCategory::staticClass()})
        if (cls->name() == name)
            return cls;
    return nullptr;
}

void PWXLibraryElement::setLibrary(PWXLibrary* library)
{
    // Weak links: an element never keeps its library or container alive.
    m_library = library ? library->ref<PWXLibrary>() : pf::Weak<PWXLibrary>();
}

void PWXLibraryElement::setContainer(PWXLibraryElementContainer* container)
{
    m_container = container ? container->ref<PWXLibraryElementContainer>() : pf::Weak<PWXLibraryElementContainer>();
}

void PWXLibraryElement::setName(const QString& name)
{
    // Unlike setElementName, this also drops the container's cached lists, which depend on member
    // names.
    if (name == m_name)
        return;
    setElementName(name);
    if (PWXLibraryElementContainer* owner = container()) {
        owner->invalidateElementsCache();
        owner->invalidateAllElementsCache();
    }
}

void PWXLibraryElement::setElementName(const QString& name)
{
    if (name == m_name)
        return;
    const QString old = m_name;
    m_name = name;
    // The hook receives the name it replaced.
    elementNameDidChange(old);
}

QString PWXLibraryElement::cleanName() const
{
    QString clean = name();
    // Dots are the separator in identifiers, so "v1.2" contributes "v12".
    clean.remove(QLatin1Char('.'));
    return clean;
}

QString PWXLibraryElement::identifier() const
{
    // A container's identifier is prefixed, so the path grows one level for each container: under
    // a container whose identifier is "X", the element "Pens" is "X.Pens".
    if (PWXLibraryElementContainer* owner = container())
        return QStringLiteral("%1.%2").arg(owner->identifier(), cleanName());
    // The library is itself an element, and the check stops it from prefixing itself. An element
    // with neither container nor library has an empty identifier.
    if (PWXLibrary* owner = library(); owner && owner != this)
        return QStringLiteral("%1.%2").arg(owner->identifier(), cleanName());
    return {};
}

QVariantMap PWXLibraryElement::elementInfo() const
{
    QVariantMap info;
    // The class is written only when it differs from the default, which the factory reads back for
    // a missing key.
    if (className() != defaultElementClassname())
        info.insert(kClassKey, className());
    info.insert(kNameKey, name());
    return info;
}

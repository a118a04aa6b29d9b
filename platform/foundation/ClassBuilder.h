/*
 * Turns typed member functions into the QVariant closures that a Class stores, and defines the
 * macros that build and register each class once. PF_DEFINE_CLASS_NAMED defines staticClass()
 * around a function-local static that calls defineClass. A namespace-scope reference calls
 * staticClass() during static initialization, so every defined class is registered before main.
 * defineClass makes the Class with a default factory, runs the user's fill block through a
 * ClassBuilder, then registers it. MemberTraits reads a member pointer's parameter types, and
 * invokeMember converts each QVariant argument to its parameter type by position.
 */
#pragma once

#include "platform/foundation/Reflective.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace pf {

namespace detail {

// Left undefined, so anything other than a member function pointer fails to compile; the
// specializations decay parameters, so a `const QString&` parameter is converted as a plain
// QString.
template <class M>
struct MemberTraits;
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
    using Return = R;
    using Arguments = std::tuple<std::decay_t<A>...>;
};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const> {
    using Return = R;
    using Arguments = std::tuple<std::decay_t<A>...>;
};
// noexcept members reuse the traits of the matching plain signature.
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) noexcept> : MemberTraits<R (C::*)(A...)> {
};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const noexcept> : MemberTraits<R (C::*)(A...) const> {
};

template <class T, class M, size_t... I>
QVariant invokeMember(T& self, M member, const QVariantList& arguments, std::index_sequence<I...>)
{
    using Traits = MemberTraits<M>;
    using Args = typename Traits::Arguments;
    // A void member answers an empty QVariant.
    if constexpr (std::is_void_v<typename Traits::Return>) {
        (self.*member)(fromVariant<std::tuple_element_t<I, Args>>(arguments.value(int(I)))...);
        return QVariant();
    } else {
        return toVariant((self.*member)(fromVariant<std::tuple_element_t<I, Args>>(arguments.value(int(I)))...));
    }
}

// Arithmetic and enum types, such as int, double or bool, count as scalar; QString does not.
template <class V>
constexpr bool isScalar = std::is_arithmetic_v<V> || std::is_enum_v<V>;

} // namespace detail

// Fills a class's tables with typed members; used inside PF_DEFINE_CLASS.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(Class& cls) : m_class(cls) { }
    Class& cls() { return m_class; }

    // A read-only property from a const getter.
    template <class G>
    ClassBuilder& property(const QString& key, G getter)
    {
        // `set` stays empty, so instancesRespondTo reports no setter; `scalar` stays false. `self`
        // is downcast with static_cast, so it must really be a T.
        Class::Property p;
        p.key = key;
        p.get = [getter](const Reflective& self) { return toVariant((static_cast<const T&>(self).*getter)()); };
        m_class.addProperty(std::move(p));
        return *this;
    }

    // A read-write property from a getter and a one-argument setter.
    template <class G, class S>
    ClassBuilder& property(const QString& key, G getter, S setter)
    {
        using Value = std::tuple_element_t<0, typename detail::MemberTraits<S>::Arguments>;
        // Value is the setter's first parameter, decayed; it picks both the conversion and whether
        // the property is scalar.
        Class::Property p;
        p.key = key;
        p.get = [getter](const Reflective& self) { return toVariant((static_cast<const T&>(self).*getter)()); };
        p.set = [setter](Reflective& self, const QVariant& value) {
            (static_cast<T&>(self).*setter)(fromVariant<Value>(value));
        };
        p.scalar = detail::isScalar<Value>;
        m_class.addProperty(std::move(p));
        return *this;
    }

    // A property given by functions over QVariant.
    ClassBuilder& property(const QString& key, std::function<QVariant(const T&)> getter,
                           std::function<void(T&, const QVariant&)> setter, bool scalar = false)
    {
        Class::Property p;
        p.key = key;
        // An empty getter or setter leaves that side empty, giving a write-only or read-only
        // property.
        if (getter)
            p.get = [getter](const Reflective& self) { return getter(static_cast<const T&>(self)); };
        if (setter)
            p.set = [setter](Reflective& self, const QVariant& value) { setter(static_cast<T&>(self), value); };
        p.scalar = scalar;
        m_class.addProperty(std::move(p));
        return *this;
    }

    // A validator for a property: may replace the value, or refuse it with an error.
    ClassBuilder& validator(const QString& key, std::function<bool(T&, QVariant*, Error*)> validate)
    {
        // property() resolves through superclasses, so a validator on an inherited key copies the
        // inherited getter and setter into this class. A key with no property gets one holding
        // only the validator. Call this after the property's own entry: a later property() call
        // replaces the entry and drops the validator.
        auto existing = m_class.property(key);
        Class::Property p = existing ? *existing : Class::Property{key, {}, {}, false, {}};
        p.validate = [validate](Reflective& self, QVariant* value, Error* error) {
            return validate(static_cast<T&>(self), value, error);
        };
        m_class.addProperty(std::move(p));
        return *this;
    }

    // An operation from a member function; arguments arrive converted to its parameter types.
    template <class M>
    requires std::is_member_function_pointer_v<M> ClassBuilder& method(const QString& selector, M member)
    {
        constexpr size_t arity = std::tuple_size_v<typename detail::MemberTraits<M>::Arguments>;
        // The member pointer is captured by value; adding the same selector again replaces the
        // earlier operation on this class.
        m_class.addMethod(selector, [member](Reflective& self, const QVariantList& arguments) {
            return detail::invokeMember(static_cast<T&>(self), member, arguments, std::make_index_sequence<arity>{});
        });
        return *this;
    }

    // An operation given by a function.
    ClassBuilder& method(const QString& selector, std::function<QVariant(T&, const QVariantList&)> fn)
    {
        m_class.addMethod(selector, [fn](Reflective& self, const QVariantList& arguments) {
            return fn(static_cast<T&>(self), arguments);
        });
        return *this;
    }

    // A class operation receives the Class itself, and performClassMethod initializes the class
    // before calling it.
    ClassBuilder& classMethod(const QString& selector, Class::ClassMethod fn)
    {
        m_class.addClassMethod(selector, std::move(fn));
        return *this;
    }

    ClassBuilder& protocol(const QString& name)
    {
        m_class.addProtocol(name);
        return *this;
    }

    ClassBuilder& keyPathsAffecting(const QString& key, const QStringList& keyPaths)
    {
        m_class.setKeyPathsForValuesAffecting(key, keyPaths);
        return *this;
    }

    // The initializer runs once, from ensureInitialized, before the first create() or class
    // operation.
    ClassBuilder& initializer(std::function<void()> fn)
    {
        m_class.setInitializer(std::move(fn));
        return *this;
    }

    // Replaces the default factory that defineClass installed.
    ClassBuilder& factory(Class::Factory fn)
    {
        m_class.setFactory(std::move(fn));
        return *this;
    }

private:
    Class& m_class;
};

namespace detail {

// Only concrete, default-constructible Object subclasses get a factory; any other type gets an
// empty one, so canCreate() is false and create() returns null.
template <class T>
Class::Factory defaultFactory()
{
    if constexpr (std::is_base_of_v<Object, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
    else
        return {};
}

template <class T>
Class& defineClass(const char* name, Class* superclass, void (*fill)(ClassBuilder<T>&))
{
    // The Class is not deleted here; the registry and the staticClass reference both keep pointers
    // to it.
    auto* cls = new Class(QString::fromUtf8(name), superclass, defaultFactory<T>());
    ClassBuilder<T> builder(*cls);
    // Super::staticClass() has already run as an argument, so the superclass is complete before
    // this class is filled. Filling precedes registerClass, so Class::named finds a class only
    // once its tables are full.
    if (fill)
        fill(builder);
    // Registering a name twice trips the assertion in registerClass.
    Class::registerClass(cls);
    return *cls;
}

} // namespace detail

} // namespace pf

// In the class body: declares the class description. Leaves the class body in private access.
#define PF_CLASS(Type)                                                                                                 \
public:                                                                                                                \
    static ::pf::Class& staticClass();                                                                                 \
    const ::pf::Class& objClass() const override                                                                       \
    {                                                                                                                  \
        return staticClass();                                                                                          \
    }                                                                                                                  \
                                                                                                                       \
private:

// Pasting through a second macro expands __LINE__ first, so the names become pfFillClass_42 and
// the like, unique per line.
#define PF_CONCAT_INNER(a, b) a##b
#define PF_CONCAT(a, b) PF_CONCAT_INNER(a, b)

// In the source file: defines and registers the class under `Name`; the block that follows
// fills its tables through `b`, a ClassBuilder<Type>.
#define PF_DEFINE_CLASS_NAMED(Type, Super, Name)                                                                       \
    static void PF_CONCAT(pfFillClass_, __LINE__)(::pf::ClassBuilder<Type> & b);                                       \
    ::pf::Class& Type::staticClass()                                                                                   \
    {                                                                                                                  \
        static ::pf::Class& cls =                                                                                      \
            ::pf::detail::defineClass<Type>(Name, &Super::staticClass(), &PF_CONCAT(pfFillClass_, __LINE__));          \
        return cls;                                                                                                    \
    }                                                                                                                  \
    [[maybe_unused]] static const ::pf::Class& PF_CONCAT(pfClassRegistration_, __LINE__) = Type::staticClass();        \
    static void PF_CONCAT(pfFillClass_, __LINE__)([[maybe_unused]] ::pf::ClassBuilder<Type> & b)

// The registered name is the type's text, so PF_DEFINE_CLASS(Foo, Object) registers "Foo".
#define PF_DEFINE_CLASS(Type, Super) PF_DEFINE_CLASS_NAMED(Type, Super, #Type)

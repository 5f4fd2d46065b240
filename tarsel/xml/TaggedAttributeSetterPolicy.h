// The attribute side of reading XML into objects: a registry from attribute name (exact, case
// sensitive) to setters. Each setter knows one attribute of one object class: it converts the
// attribute text to its value type and hands the value to the class's `set` overload for its
// tag (an empty struct naming the attribute). A setter acts only on objects of its class, so
// several may share a name ("x" of a rectangle and of an image); all of them are called, in the
// order they were registered.
//
// How a value type is read from text is told by a specialisation of AttributeValue<Type>,
// provided by the layer that owns the type; a setter of a type without one does not compile.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace tarsel::xml {

/// Specialised per value type: `static Type read(const std::string& text)`, which never throws
/// for malformed text and gives the type's start value where the text holds nothing usable.
template <class Type>
struct AttributeValue;

/// Text attributes are handed on unchanged.
template <>
struct AttributeValue<std::string> {
    static const std::string& read(const std::string& text) { return text; }
};

template <class Object>
class TaggedAttributeSetterPolicy {
public:
    class IAttributeSetter {
    public:
        virtual ~IAttributeSetter() = default;
        /// Applies the text to the object when it is of the setter's class; nothing otherwise.
        virtual void set(Object* object, const std::string& text) const = 0;
    };

    template <class Type, class Tag, class Class>
    class AttributeSetter : public IAttributeSetter {
        static_assert(std::is_base_of_v<Object, Class>);

    public:
        void set(Object* object, const std::string& text) const override {
            Class* target = nullptr;
            if constexpr (std::is_same_v<Class, Object>)
                target = object;
            else
                target = dynamic_cast<Class*>(object);
            if (target == nullptr) return;
            target->set(AttributeValue<Type>::read(text), Tag());
        }
    };

    using Registry = std::multimap<std::string, std::unique_ptr<IAttributeSetter>>;

    TaggedAttributeSetterPolicy() = default;
    TaggedAttributeSetterPolicy(const TaggedAttributeSetterPolicy&) = delete;
    TaggedAttributeSetterPolicy& operator=(const TaggedAttributeSetterPolicy&) = delete;
    virtual ~TaggedAttributeSetterPolicy() = default;

    /// Adds a setter behind those already registered under the name.
    template <class Type, class Tag, class Class>
    void registerAttribute(const std::string& name) {
        setters.emplace(name, std::make_unique<AttributeSetter<Type, Tag, Class>>());
    }

    /// Every setter registered under the name, in registration order; an unknown name does
    /// nothing.
    void setAttribute(Object* object, const std::string& name, const std::string& text) const {
        const auto [first, last] = setters.equal_range(name);
        for (auto it = first; it != last; ++it) it->second->set(object, text);
    }

    const Registry& getAttributeSetters() const { return setters; }

private:
    Registry setters;
};

}  // namespace tarsel::xml

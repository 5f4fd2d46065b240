// Builds a tree of objects of one base type from a parsed XML document. The lower-cased tag of
// an element picks the factory of its class; its children are built first and attached to it;
// then its attributes reach the setters of their names, its text is handed over, and the finished
// object is announced on `objectCreated` (post-order: children before parents). What happens at
// each step is given by the four policies: creator (with the closure every new object gets), add,
// text and attribute setters.
#pragma once

#include <locale>
#include <memory>
#include <string>
#include <unordered_map>

#include <boost/signals2/signal.hpp>

#include "tarsel/xml/XmlDocument.h"

namespace tarsel::xml {

/// A creator whose copies share one closure: factories made once read the value that is set
/// before each document.
template <class Closure>
struct SharedWithClosure {
    template <class BaseType>
    class Creator {
    public:
        Creator() = default;
        Creator(const Creator& other) : sharedClosure(other.sharedClosure ? other.sharedClosure : &other.closure) {}
        Creator& operator=(const Creator&) = delete;

        void setClosure(const Closure& value) { (sharedClosure ? *sharedClosure : closure) = value; }
        const Closure& getClosure() const { return sharedClosure ? *sharedClosure : closure; }
        /// A new T made by T's static create with the closure.
        template <class T>
        std::shared_ptr<T> create() const {
            return T::create(getClosure());
        }

    private:
        // Copies refer to the closure of the creator they were copied from (the builder's own).
        mutable Closure closure{};
        Closure* sharedClosure = nullptr;
    };
};

template <class BaseType>
struct DefaultAddObject {
    void addObject(BaseType* parent, const std::shared_ptr<BaseType>& child) const { parent->add(child); }
};

template <class BaseType>
struct DefaultXmlTextSetter {
    void setXmlText(BaseType* object, const std::string& text) const { object->setXmlText(text); }
};

template <class BaseType, template <class> class CreatorPolicy, template <class> class AddObjectPolicy,
          template <class> class XmlTextSetterPolicy, template <class> class AttributeSetterPolicy>
class XML2Object : public CreatorPolicy<BaseType>,
                   public AddObjectPolicy<BaseType>,
                   public XmlTextSetterPolicy<BaseType>,
                   public AttributeSetterPolicy<BaseType> {
public:
    using BasePtr = std::shared_ptr<BaseType>;
    using Signal = boost::signals2::signal<void(const BasePtr&, const std::string&)>;

    class IObjectFactory {
    public:
        virtual ~IObjectFactory() = default;
        virtual BasePtr create() = 0;
    };

    template <class T>
    class ObjectFactory : public IObjectFactory {
    public:
        explicit ObjectFactory(const CreatorPolicy<BaseType>& creator_) : creator(creator_) {}
        BasePtr create() override { return creator.template create<T>(); }

    private:
        CreatorPolicy<BaseType> creator;
    };

    Signal objectCreated;

    XML2Object() = default;
    XML2Object(const XML2Object&) = delete;
    XML2Object& operator=(const XML2Object&) = delete;
    ~XML2Object() override = default;

    /// The factory of T under the lower-cased tag; a tag registered before keeps its factory.
    template <class T>
    void registerClass(const std::string& tag) {
        factories.emplace(lowered(tag), std::make_unique<ObjectFactory<T>>(*this));
    }

    boost::signals2::connection connectObjectCreated(const typename Signal::slot_type& slot) {
        return objectCreated.connect(slot);
    }

    /// The object of the tag's factory; empty for an unregistered tag.
    BasePtr createObject(const std::string& tag) {
        const auto it = factories.find(lowered(tag));
        return it == factories.end() ? nullptr : it->second->create();
    }

    /// Builds the element into the given object, or into a new one of its tag when none is
    /// given; empty when the tag has no factory (the subtree is passed over).
    BasePtr buildElement(const XmlElement& element, BasePtr object = nullptr) {
        const std::string tag = element.getTagName();
        if (!object) object = createObject(tag);
        if (!object) return nullptr;
        for (const XmlElement& child : element.getChildElements()) {
            if (const BasePtr built = buildElement(child)) this->addObject(object.get(), built);
        }
        for (const auto& [name, value] : element.getAttributes()) this->setAttribute(object.get(), name, value);
        this->setXmlText(object.get(), element.getText());
        objectCreated(object, tag);
        return object;
    }

    /// The document's first element built into the given object.
    BasePtr buildDocument(const XmlDocument& document, BasePtr root) {
        return buildElement(document.getRootElement(), std::move(root));
    }

private:
    static std::string lowered(std::string text) {
        const std::locale locale;
        std::use_facet<std::ctype<char>>(locale).tolower(text.data(), text.data() + text.size());
        return text;
    }

    std::unordered_map<std::string, std::unique_ptr<IObjectFactory>> factories;
};

}  // namespace tarsel::xml

// The base of the objects that reading an SVG document makes, one per element. An object draws
// nothing: it stands for one graphic element of the document's scene graph (or for none: stops,
// gradients, style elements) and writes what the reader hands it (typed attribute values,
// children, the element's text, its tag) into that graph. The document root keeps every object
// alive; objects hold the root and themselves weakly.
//
// The `set` overloads take a value and an empty tag struct that names the attribute; the
// attribute setters (AttributeSetter) pick them by tag. Each Style setter changes one property
// of the element's own Style; the declarations of the "style" attribute win over the other
// presentation attributes in whichever order the element writes them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tarsel/glint/Font.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/svg/graphicElements/GraphicElement.h"
#include "tarsel/glint/svg/graphicElements/Style.h"
#include "tarsel/math/Matrix.h"

namespace tarsel::glint::svg {

namespace graphicElements {
class SceneGraph;
}

class SvgObject {
public:
    struct StrokeMiterLimit {};
    struct StrokeLineJoin_tag {};
    struct StrokeLineCap_tag {};
    struct DashOffsetStyle_tag {};
    struct DashArrayStyle_tag {};
    struct FontStyle_tag {};
    struct FontWeight_tag {};
    struct FontSize_tag {};
    struct FontFamily_tag {};
    struct UserData_tag {};
    struct Style_tag {};
    struct FillOpacityStyle_tag {};
    struct StrokeOpacityStyle_tag {};
    struct OpacityStyle_tag {};
    struct Transform_tag {};
    struct Class_tag {};
    struct Id_tag {};
    struct Fill_tag {};
    struct Stroke_tag {};
    struct StrokeWidth_tag {};

    using Style = graphicElements::Style;
    using SceneGraphPtr = std::shared_ptr<graphicElements::SceneGraph>;
    using Matrix = tarsel::math::Matrix3;

    SvgObject(const SvgObject&) = delete;
    SvgObject& operator=(const SvgObject&) = delete;
    virtual ~SvgObject();

    /// Called by the document root once every object of the document exists.
    virtual void init();
    /// Replaces the element's own Style by a copy.
    virtual void setStyle(const Style& style);
    /// Keeps the graph and adds the element to it.
    virtual void setSceneGraph(SceneGraphPtr graph);
    /// The element's text (its first child when that is a text node).
    virtual void setXmlText(const std::string& text);
    /// Empty for objects without a scene element.
    virtual std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const = 0;
    /// Connects the child's element below this one's; a defs child stays unconnected.
    virtual void add(const std::shared_ptr<SvgObject>& child);
    virtual void setTagName(const std::string& tagName);
    /// Each piece between single blanks becomes the class key "." + piece.
    virtual void setClassName(const std::string& names);
    /// The id key "#" + id.
    virtual void setIdName(const std::string& id);

    virtual void set(const double& value, const StrokeMiterLimit&);
    virtual void set(const IDrawContext::LineJoin& value, const StrokeLineJoin_tag&);
    virtual void set(const IDrawContext::LineCapStyle& value, const StrokeLineCap_tag&);
    virtual void set(const double& value, const DashOffsetStyle_tag&);
    virtual void set(const std::string& value, const DashArrayStyle_tag&);
    virtual void set(const Font::Slant& value, const FontStyle_tag&);
    virtual void set(const Font::Weight& value, const FontWeight_tag&);
    virtual void set(const double& value, const FontSize_tag&);
    virtual void set(const std::string& value, const FontFamily_tag&);
    virtual void set(const std::string& value, const UserData_tag&);
    virtual void set(const Style& value, const Style_tag&);
    virtual void set(const std::string& value, const FillOpacityStyle_tag&);
    virtual void set(const std::string& value, const StrokeOpacityStyle_tag&);
    virtual void set(const std::string& value, const OpacityStyle_tag&);
    virtual void set(const Matrix& value, const Transform_tag&);
    virtual void set(const std::string& value, const Class_tag&);
    virtual void set(const std::string& value, const Id_tag&);
    virtual void set(const std::string& value, const Fill_tag&);
    virtual void set(const std::string& value, const Stroke_tag&);
    virtual void set(const double& value, const StrokeWidth_tag&);

    /// Takes the root's self as the object's root and the root's scene graph; nothing for an
    /// empty root.
    static void bindToRoot(const std::shared_ptr<SvgObject>& object, const std::shared_ptr<SvgObject>& root);

    SceneGraphPtr getSceneGraph() const { return sceneGraph; }
    /// The scene graph without taking a reference: it lives while the object holds it.
    graphicElements::SceneGraph* peekSceneGraph() const { return sceneGraph.get(); }
    void setSelf(const std::shared_ptr<SvgObject>& object) { self = object; }
    std::shared_ptr<SvgObject> getSelf() const { return self.lock(); }
    std::shared_ptr<SvgObject> getRoot() const { return root.lock(); }
    /// The id key of the element ("#" + id), or of the object itself when it has no element;
    /// "" without one.
    std::string getIdName() const;

    /// The paint of a gradient or pattern found for a url(#id) fill or stroke; anything else is
    /// passed over.
    void setFillReference(const std::shared_ptr<SvgObject>& found);
    void setStrokeReference(const std::shared_ptr<SvgObject>& found);

protected:
    SvgObject() = default;

    /// Makes an object of class T in a shared pointer that knows itself and binds it to the root.
    template <class T, class... Args>
    static std::shared_ptr<T> make(const std::shared_ptr<SvgObject>& root, Args&&... args) {
        std::shared_ptr<T> object(new T(std::forward<Args>(args)...));
        object->setSelf(object);
        bindToRoot(object, root);
        return object;
    }

    /// Changes the element's own Style through the function; nothing without an element or a
    /// scene graph.
    void editStyle(const std::function<void(Style&)>& change);

    /// For a copy of a document: keeps the graph (which holds the element already), and takes
    /// the declared Style and own id of the object copied.
    void adoptSceneGraph(SceneGraphPtr graph) { sceneGraph = std::move(graph); }
    void takeObjectState(const SvgObject& from) {
        declared = from.declared;
        ownIdName = from.ownIdName;
    }

private:
    /// A colour or a url(#id) reference; unreadable text leaves the paint.
    void setPaint(const std::string& text, bool fill);
    void setPatternPaint(const std::shared_ptr<SvgObject>& found, bool fill);

    std::weak_ptr<SvgObject> root;
    SceneGraphPtr sceneGraph;
    std::weak_ptr<SvgObject> self;
    /// The declarations of the "style" attribute, laid over every later Style change.
    std::optional<Style> declared;
    /// The id of an object without a scene element.
    std::string ownIdName;
};

}  // namespace tarsel::glint::svg

// The base of every element of an SVG scene: a drawable that holds only its geometry (the scene
// graph keeps its style and transformation), made only by its class's create, which gives it a
// weak pointer to itself.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/IDrawable.h"

namespace tarsel::glint::svg::graphicElements {

class GraphicElement : public virtual IDrawable {
public:
    /// The text of the element's "user-data" attribute; never interpreted here.
    std::string userData;

    ~GraphicElement() override = default;

    /// A new element of the same class with the same geometry and user data, in no scene graph.
    virtual std::shared_ptr<GraphicElement> clone() const = 0;

    /// The element measured on a fresh recording context that takes the stroke width, the two
    /// colours and the matrix of the context (nothing else of it); the context is not changed.
    Rectangle getBoundingBox(std::shared_ptr<IDrawContext> context) override;

    void setSelf(const std::shared_ptr<GraphicElement>& element) { self = element; }
    std::shared_ptr<GraphicElement> getSelf() const { return self.lock(); }

    /// Copies the user data; the self pointer stays the element's own.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): a value member only, safe on a self-copy
    GraphicElement& operator=(const GraphicElement& other) {
        userData = other.userData;
        return *this;
    }

protected:
    GraphicElement() = default;
    GraphicElement(const GraphicElement&) = delete;

    /// Makes an element of class T in a shared pointer that knows itself.
    template <class T>
    static std::shared_ptr<T> make() {
        std::shared_ptr<T> element(new T());
        element->setSelf(element);
        return element;
    }

private:
    std::weak_ptr<GraphicElement> self;
};

/// The element of g, defs, pattern and the document root: the scene graph draws its children;
/// it draws nothing itself and has no bounds of its own.
class Compound : public GraphicElement {
public:
    static std::shared_ptr<Compound> create();

    void draw(std::shared_ptr<IDrawContext> context) override;
    /// The unset rectangle, whatever the context.
    Rectangle getBoundingBox(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override { return "Compound"; }
    std::shared_ptr<GraphicElement> clone() const override;

private:
    friend class GraphicElement;
    Compound() = default;
};

}  // namespace tarsel::glint::svg::graphicElements

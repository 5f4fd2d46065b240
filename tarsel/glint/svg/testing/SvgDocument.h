// A document built by hand the way the reader builds one: objects made by their create, their
// attributes through the registered setters in the order given, their text, the announcement
// to the root, the edge from the parent; then the root's own attributes and its post-build step.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarsel/glint/svg/SvgAttributeTable.h"
#include "tarsel/glint/svg/SvgAttributeValues.h"
#include "tarsel/glint/svg/SvgRoot.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace tarsel::glint::svg::testing {

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct SvgDocument {
    std::shared_ptr<tarsel::glint::svg::graphicElements::SceneGraph> graph =
        tarsel::glint::svg::graphicElements::SceneGraph::create();
    std::shared_ptr<tarsel::glint::svg::SvgRoot> root = tarsel::glint::svg::SvgRoot::create(graph, true);
    tarsel::glint::svg::SvgAttributeSetters setters;

    SvgDocument() { tarsel::glint::svg::registerSvgAttributes(setters); }

    void apply(tarsel::glint::svg::SvgObject& object, const Attributes& attributes) const {
        for (const auto& [name, value] : attributes) setters.setAttribute(&object, name, value);
    }

    /// A child of the parent (of the root when empty), announced under the tag.
    template <class T>
    std::shared_ptr<T> add(const std::string& tag, const Attributes& attributes,
                           const std::shared_ptr<tarsel::glint::svg::SvgObject>& parent = nullptr,
                           const std::string& text = "") {
        auto object = T::create(root);
        apply(*object, attributes);
        object->setXmlText(text);
        root->subObjectCreated(object, tag);
        (parent ? parent : root)->add(object);
        return object;
    }

    /// The root's attributes, its announcement and the post-build step.
    void finish(const Attributes& rootAttributes = {}) {
        apply(*root, rootAttributes);
        root->subObjectCreated(root, "svg");
        root->postBuild();
    }

    tarsel::glint::svg::graphicElements::Style styleOf(const tarsel::glint::svg::SvgObject& object) const {
        return graph->getStyle(object.getGraphicElement());
    }
};

}  // namespace tarsel::glint::svg::testing

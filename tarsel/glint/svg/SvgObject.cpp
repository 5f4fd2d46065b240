/*
 * Carries attributes, children and names from an SVG object into the scene graph, with the
 * object's graphic element as the key. An object first gets its self pointer, then its root and
 * graph through bindToRoot; attributes come after that, since without a graph the Style, class and
 * transform setters do nothing. The typed Style setters meet in editStyle, which reads the
 * element's Style, changes it and writes it back. A url paint takes a detour: the root is asked
 * for the id, and the object it finds makes a pattern that ends in the same editStyle.
 */
#include "tarsel/glint/svg/SvgObject.h"

#include <cmath>

#include "tarsel/glint/svg/SvgCompound.h"
#include "tarsel/glint/svg/SvgPatternBase.h"
#include "tarsel/glint/svg/SvgRoot.h"
#include "tarsel/glint/svg/ValueSyntax.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace tarsel::glint::svg {

using graphicElements::Style;

SvgObject::~SvgObject() = default;

void SvgObject::init() {}

void SvgObject::setStyle(const Style& style) {
    const auto element = getGraphicElement();
    // The declared Style is not laid over here; editStyle has done that before it calls this.
    if (element && sceneGraph) sceneGraph->setStyle(element, style);
}

void SvgObject::setSceneGraph(SceneGraphPtr graph) {
    sceneGraph = std::move(graph);
    if (!sceneGraph) return;
    // The element has to be in the graph before any Style, class, id or transform can be stored
    // for it.
    if (const auto element = getGraphicElement()) sceneGraph->addElement(element);
}

void SvgObject::setXmlText(const std::string&) {}

void SvgObject::add(const std::shared_ptr<SvgObject>& child) {
    // Only the connection is left out for defs: its element joined the graph when its object
    // received the graph.
    if (!sceneGraph || !child || std::dynamic_pointer_cast<SvgDefs>(child)) return;
    const auto parentElement = getGraphicElement();
    const auto childElement = child->getGraphicElement();
    if (parentElement && childElement) sceneGraph->connectElements(parentElement, childElement);
}

void SvgObject::setTagName(const std::string& tagName) {
    const auto element = getGraphicElement();
    if (element && sceneGraph) sceneGraph->setTagName(element, tagName);
}

void SvgObject::setClassName(const std::string& names) {
    const auto element = getGraphicElement();
    if (!element || !sceneGraph) return;
    std::size_t from = 0;
    for (;;) {
        const std::size_t blank = names.find(' ', from);
        // Appended piece by piece: GCC 12 sees a false out-of-bounds copy in "." + text at -O3.
        std::string styleClass = ".";
        // The last piece has no blank behind it and runs to the end of the text: "big red" adds
        // ".big", then ".red".
        styleClass.append(names, from, blank == std::string::npos ? std::string::npos : blank - from);
        sceneGraph->addStyleClass(element, styleClass);
        if (blank == std::string::npos) break;
        from = blank + 1;
    }
}

void SvgObject::setIdName(const std::string& id) {
    const auto element = getGraphicElement();
    if (!element) {
        ownIdName = "#" + id;
        return;
    }
    if (sceneGraph) sceneGraph->setIdName(element, "#" + id);
}

std::string SvgObject::getIdName() const {
    const auto element = getGraphicElement();
    if (!element) return ownIdName;
    return sceneGraph ? sceneGraph->getIdName(element) : std::string();
}

void SvgObject::editStyle(const std::function<void(Style&)>& change) {
    const auto element = getGraphicElement();
    if (!element || !sceneGraph) return;
    // The change is made on a local Style, so nothing reaches the graph until setStyle below.
    Style style = sceneGraph->getStyle(element);
    change(style);
    if (declared) {
        // Starting from the declarations and filling only their gaps makes them win: with a
        // declared stroke width of 3, a later width of 5 is put back to 3, while a later line cap
        // is kept if none was declared.
        Style merged = *declared;
        merged.fillUnsetFrom(style);
        style = merged;
    }
    setStyle(style);
}

void SvgObject::set(const double& value, const StrokeMiterLimit&) {
    editStyle([&](Style& s) { s.setMiterLimit(value); });
}

void SvgObject::set(const IDrawContext::LineJoin& value, const StrokeLineJoin_tag&) {
    editStyle([&](Style& s) { s.setLineJoin(value); });
}

void SvgObject::set(const IDrawContext::LineCapStyle& value, const StrokeLineCap_tag&) {
    editStyle([&](Style& s) { s.setLineCap(value); });
}

void SvgObject::set(const double& value, const DashOffsetStyle_tag&) {
    // Without a dash an empty one is made to hold the offset, which the dash array setter later
    // picks up.
    editStyle([&](Style& s) {
        // A copy: the old dash may be shared with other Styles.
        auto dash = s.getDash() ? std::make_shared<Dash>(*s.getDash()) : std::make_shared<Dash>();
        dash->offset = value;
        s.setDash(dash);
    });
}

void SvgObject::set(const std::string& value, const DashArrayStyle_tag&) {
    const auto dash = parseDashArray(value);
    if (!dash) return;
    editStyle([&](Style& s) {
        // The parsed dash replaces the old one whole, so its offset is carried over; array and
        // offset can thus be set in either order.
        if (const auto old = s.getDash()) dash->offset = old->offset;
        s.setDash(dash);
    });
}

void SvgObject::set(const Font::Slant& value, const FontStyle_tag&) {
    editStyle([&](Style& s) { s.setFontSlant(value); });
}

void SvgObject::set(const Font::Weight& value, const FontWeight_tag&) {
    editStyle([&](Style& s) { s.setFontWeight(value); });
}

void SvgObject::set(const double& value, const FontSize_tag&) {
    // A size that is not positive and finite draws nothing or upsets the font layer.
    if (!(value > 0.0 && std::isfinite(value))) return;
    editStyle([&](Style& s) { s.setFontSize(value); });
}

void SvgObject::set(const std::string& value, const FontFamily_tag&) {
    editStyle([&](Style& s) { s.setFontFamily(value); });
}

void SvgObject::set(const std::string& value, const UserData_tag&) {
    // User data lives on the element itself, so this one works without a scene graph.
    if (const auto element = getGraphicElement()) element->userData = value;
}

void SvgObject::set(const Style& value, const Style_tag&) {
    if (!getGraphicElement() || !sceneGraph) return;
    declared = value;
    // The empty change is enough: editStyle lays the declarations just stored over the present
    // Style, and properties set earlier stay where nothing is declared.
    editStyle([](Style&) {});
}

namespace {

/// The opacity of the text; nothing when the text is neither a number nor a percentage.
std::optional<double> opacityIfValid(const std::string& text) {
    // The start value doubles as the sign of failure: if it is still there after parsing, the text
    // gave no opacity.
    double opacity = UNSET_VALUE;
    parseOpacity(text, opacity);
    if (opacity == UNSET_VALUE) return std::nullopt;
    return opacity;
}

}  // namespace

void SvgObject::set(const std::string& value, const FillOpacityStyle_tag&) {
    // The test asks whether there is an opacity, not whether it differs from zero, so "0" does
    // make the fill transparent.
    if (const auto opacity = opacityIfValid(value)) editStyle([&](Style& s) { s.setFillOpacity(*opacity); });
}

void SvgObject::set(const std::string& value, const StrokeOpacityStyle_tag&) {
    if (const auto opacity = opacityIfValid(value)) editStyle([&](Style& s) { s.setStrokeOpacity(*opacity); });
}

void SvgObject::set(const std::string& value, const OpacityStyle_tag&) {
    if (const auto opacity = opacityIfValid(value)) {
        editStyle([&](Style& s) {
            // Both parts are overwritten, so a fill or stroke opacity set earlier is lost unless
            // it was declared, and one set later replaces its own part alone.
            s.setFillOpacity(*opacity);
            s.setStrokeOpacity(*opacity);
        });
    }
}

void SvgObject::set(const Matrix& value, const Transform_tag&) {
    const auto element = getGraphicElement();
    if (element && sceneGraph) sceneGraph->setTransformation(element, value);
}

void SvgObject::set(const std::string& value, const Class_tag&) { setClassName(value); }

void SvgObject::set(const std::string& value, const Id_tag&) { setIdName(value); }

void SvgObject::set(const std::string& value, const Fill_tag&) { setPaint(value, true); }

void SvgObject::set(const std::string& value, const Stroke_tag&) { setPaint(value, false); }

void SvgObject::set(const double& value, const StrokeWidth_tag&) {
    editStyle([&](Style& s) { s.setStrokeWidth(value); });
}

void SvgObject::setPaint(const std::string& text, bool fill) {
    const std::string idName = parseUrlReference(text);
    if (!idName.empty()) {
        // The document's top object has no root of its own: it is the root.
        auto documentRoot = std::dynamic_pointer_cast<SvgRoot>(getRoot());
        if (!documentRoot) documentRoot = std::dynamic_pointer_cast<SvgRoot>(getSelf());
        if (!documentRoot) return;
        // The request holds the object weakly, so waiting for an answer does not keep it alive; if
        // it is gone by then, the answer is dropped.
        std::weak_ptr<SvgObject> weakSelf = self;
        documentRoot->requestElementById(idName, [weakSelf, fill](const std::shared_ptr<SvgObject>& found) {
            if (const auto object = weakSelf.lock()) object->setPatternPaint(found, fill);
        });
        return;
    }
    ColorRGBA colour(0, 0, 0, 1);
    parseColor(text, colour);
    // A colour that cannot be read (a functional notation, an unknown name) keeps the paint.
    if (colour == UNSET_COLOR) return;
    editStyle([&](Style& s) {
        if (fill)
            s.setFillColor(colour);
        else
            s.setStrokeColor(colour);
    });
}

void SvgObject::setFillReference(const std::shared_ptr<SvgObject>& found) { setPatternPaint(found, true); }

void SvgObject::setStrokeReference(const std::shared_ptr<SvgObject>& found) { setPatternPaint(found, false); }

void SvgObject::setPatternPaint(const std::shared_ptr<SvgObject>& found, bool fill) {
    const auto paint = std::dynamic_pointer_cast<SvgPatternBase>(found);
    // The element is checked before createPattern, which for a pattern element may draw a whole
    // tile.
    if (!paint || !getGraphicElement()) return;
    const auto pattern = paint->createPattern();
    if (!pattern) return;
    // Each call has made its own paint by now, so two shapes naming the same gradient do not share
    // one.
    editStyle([&](Style& s) {
        if (fill)
            s.setFillPattern(pattern);
        else
            s.setStrokePattern(pattern);
    });
}

void SvgObject::bindToRoot(const std::shared_ptr<SvgObject>& object, const std::shared_ptr<SvgObject>& root) {
    // The root is not bound to itself, which is why setPaint falls back on the object's own self
    // pointer.
    if (!object || !root || object == root) return;
    // The root's self pointer has to be set by now, otherwise the object ends up with no root and
    // its url paints are ignored.
    object->root = root->getSelf();
    object->setSceneGraph(root->getSceneGraph());
}

}  // namespace tarsel::glint::svg

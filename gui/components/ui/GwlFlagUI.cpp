#include "gui/components/ui/GwlFlagUI.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlNode.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/FontCache.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace gwl::gui::components::ui {

using tarsel::glint::FontCache;
using tarsel::glint::components::ui::UIManager;

// Named: the folder's files build as one unit.
namespace flagUiDetail {

/// Whether every byte is printable ASCII, which the font cache draws as it is.
bool isPlainText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c < 127; });
}

}  // namespace flagUiDetail

std::shared_ptr<GwlFlagUI> GwlFlagUI::create() {
    auto made = std::make_shared<GwlFlagUI>();
    made->setSelf(made);
    return made;
}

GwlFlagUI::~GwlFlagUI() { disconnectTarget(); }

void GwlFlagUI::installListeners(std::shared_ptr<AComponent> component) {
    GwlComponentUI::installListeners(component);
    placementPending = true;
    const auto shown = std::dynamic_pointer_cast<GwlFlag>(component);
    const std::shared_ptr<GwlComponentUI> me = getPtr();
    if (!shown || !me) return;
    flag = shown;
    flagPropertyConnection = shown->propertyEvents().addTrackedEventListener(
        [this](void* /*sender*/, const PropertyChanged& event) { onFlagPropertyChanged(event); },
        std::weak_ptr<GwlComponentUI>(me));
    if (const std::shared_ptr<GwlComponent> target = shown->getTarget()) {
        updateSize();
        connectTarget(target);
    }
}

void GwlFlagUI::installPopup(std::shared_ptr<AComponent> component) {
    GwlComponentUI::installPopup(component);
    const auto shown = std::dynamic_pointer_cast<GwlFlag>(component);
    if (!shown) return;
    // Clicks pass through the flag to whatever lies below it.
    shown->putClientProperty(GwlCircuidView::INACTIVE_PROPERTY, tarsel::com::createObject(true));
    flag = shown;
    UIManager::getInstance().getProperty("GwlFlag.style", style);
    kept.clear();  // drawn in the new style
    // The glyphs of the flag's look are rendered now rather than on the first paint.
    const std::shared_ptr<IDrawContext> context = measuringContext();
    style.intoContext(context);
    context->setStrokeWidth(0);
    FontCache::getInstance().getGlyphMap(FontCache::makeKey(*context));
    if (shown->getTarget()) {
        poleOffset = Point2D(POLE_X, POLE_Y);
        lineGap = LINE_GAP;
        updateSize();
    }
}

std::shared_ptr<GwlFlagUI::IDrawContext> GwlFlagUI::measuringContext() {
    if (!measureContext) {
        tarsel::glint::IGlintFactory& factory = tarsel::glint::CairoGlintFactory::getInstance();
        measureSurface = factory.createRecordingSurface();
        measureContext = factory.createContext(measureSurface);
    }
    return measureContext;
}

GwlFlagUI::Rectangle GwlFlagUI::measureText(const std::shared_ptr<IDrawContext>& context, const std::string& text) {
    if (text.empty()) return {0, 0, 0, 0};
    // The cells give the height either way; a text beyond ASCII is as wide as the context sets it.
    context->moveTo(Point2D(0, 0));
    Rectangle box = FontCache::getInstance().getTextBounds(context, text);
    if (!flagUiDetail::isPlainText(text)) box.width = context->textExtents(text).xAdvance;
    context->newSubPath();
    return {0, 0, box.width, box.height};
}

void GwlFlagUI::drawText(const std::shared_ptr<IDrawContext>& context, const Point2D& at, const std::string& text) {
    if (text.empty()) return;
    context->moveTo(at);
    if (flagUiDetail::isPlainText(text)) {
        FontCache::getInstance().drawText(context, text);
        return;
    }
    // The font cache knows ASCII only: the context draws the rest (and repairs broken UTF-8), its
    // line top where the cache puts it.
    context->save();
    context->newSubPath();
    context->moveTo(Point2D(at.x(), at.y() + context->getFontAscent()));
    context->textPath(text);
    context->fill();
    context->restore();
}

double GwlFlagUI::lineHeight(const std::shared_ptr<IDrawContext>& context) {
    const tarsel::glint::GlyphMap& map = FontCache::getInstance().getGlyphMap(FontCache::makeKey(*context));
    double below = 0.0;
    for (const auto& cell : map.glyphs)
        if (cell.width > 0 && cell.height > 0) below = std::max(below, cell.yBearing + cell.height);
    return map.maxAscent + below;
}

void GwlFlagUI::updateSize() {
    const std::shared_ptr<GwlFlag> shown = flag.lock();
    if (!shown) return;
    const std::shared_ptr<GwlComponent> target = shown->getTarget();
    if (!target) return;
    const std::shared_ptr<IDrawContext> context = measuringContext();
    style.intoContext(context);
    context->setStrokeWidth(0);
    Rectangle upper = measureText(context, target->getUpperFlagText());
    Rectangle lower = measureText(context, target->getLowerFlagText());
    // A text's line reaches from its top down to the lowest descender the font has: the
    // underline below it never runs through a "p" or a "y", whatever the text.
    const double line = lineHeight(context);
    if (upper.width > 0) upper.height = std::max(upper.height, line);
    if (lower.width > 0) lower.height = std::max(lower.height, line);
    upperTextSize = upper;
    lowerTextSize = lower;
    const double textWidth = lower.width > upper.width ? lower.width : upper.width;
    const double width = std::fabs(poleOffset.x()) + textWidth;
    const double height = upper.height + lower.height + lineGap + std::fabs(poleOffset.y());
    shown->setSize(tarsel::glint::Dimension(width, height));
    shown->redraw();
}

void GwlFlagUI::placeFlag(const std::shared_ptr<GwlFlag>& shown) {
    if (!shown) return;
    const std::shared_ptr<GwlComponent> target = shown->getTarget();
    if (!target) return;
    const Rectangle r = target->getBounds();
    shown->setLocation(Point2D(r.x + r.width * 0.5, r.y + r.height * 0.5 - shown->getHeight()));
}

void GwlFlagUI::connectTarget(const std::shared_ptr<AComponent>& target) {
    const std::shared_ptr<GwlComponentUI> me = getPtr();
    if (!target || !me) return;
    const std::weak_ptr<GwlComponentUI> owner = me;
    targetPropertyConnection.disconnect();
    targetPropertyConnection = target->propertyEvents().addTrackedEventListener(
        [this](void* /*sender*/, const PropertyChanged& event) { onTargetPropertyChanged(event); }, owner);
    targetRemovingConnection.disconnect();
    if (const auto component = std::dynamic_pointer_cast<GwlComponent>(target))
        targetRemovingConnection = component->removingEvents().addTrackedEventListener(
            [this](void* /*sender*/, const OnRemoving& /*event*/) { onTargetRemoving(); }, owner);
}

void GwlFlagUI::disconnectTarget() {
    targetPropertyConnection.disconnect();
    targetRemovingConnection.disconnect();
}

void GwlFlagUI::onFlagPropertyChanged(const PropertyChanged& event) {
    if (event.name != GwlFlag::FLAG_TARGET_PROPERTY) return;
    std::pair<std::shared_ptr<GwlComponent>, std::shared_ptr<GwlComponent>> targets;
    tarsel::com::getValue(event.value, targets);
    if (!targets.second || targets.second == targets.first) return;
    disconnectTarget();
    connectTarget(targets.second);
    updateSize();
}

void GwlFlagUI::onTargetPropertyChanged(const PropertyChanged& event) {
    const std::shared_ptr<GwlFlag> shown = flag.lock();
    if (!shown) return;
    if (event.name == AComponent::SIZE_PROPERTY) {
        placeFlag(shown);
    } else if (event.name == GwlComponent::UPPER_FLAG_TEXT_PROPERTY ||
               event.name == GwlComponent::LOWER_FLAG_TEXT_PROPERTY) {
        std::string before, after;
        event.getValues(before, after);
        if (before != after) updateSize();
    }
}

void GwlFlagUI::onTargetRemoving() {
    // Held here: the view may let go of its last other reference while removing it.
    const std::shared_ptr<GwlFlag> shown = flag.lock();
    if (!shown) return;
    if (const std::shared_ptr<GwlCircuidView> view = shown->getFirstContainer<GwlCircuidView>()) view->remove(shown);
}

void GwlFlagUI::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> /*component*/) {
    const std::shared_ptr<GwlFlag> shown = flag.lock();
    if (placementPending && shown) {
        placementPending = false;
        placeFlag(shown);
    }
    if (!context || !shown) return;
    const std::shared_ptr<GwlComponent> target = shown->getTarget();
    if (!target) return;
    // All the drawing depends on besides the style (read at installation, when the image goes):
    // the size, the offsets, the texts and their measures, and where the target's core lies.
    const Point2D local = target->getLocalCenter();
    const auto node = std::dynamic_pointer_cast<GwlNode>(target);
    tarsel::glint::KeptDrawing::Look look;
    look.numbers = {shown->getWidth(),
                    shown->getHeight(),
                    target->getX() + local.x() - shown->getX(),
                    target->getY() + local.y() - shown->getY(),
                    node ? 1.0 : 0.0,
                    node ? node->getCoreRadius() : 0.0,
                    poleOffset.x(),
                    poleOffset.y(),
                    lineGap,
                    upperTextSize.width,
                    upperTextSize.height,
                    lowerTextSize.width,
                    lowerTextSize.height};
    const std::string upper = target->getUpperFlagText();
    look.text = std::to_string(upper.size()) + ":" + upper + target->getLowerFlagText();
    kept.paint(context, shown->getWidth(), shown->getHeight(), std::move(look),
               [&](const std::shared_ptr<IDrawContext>& on) { paintFlag(on, shown, target); });
}

void GwlFlagUI::paintFlag(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<GwlFlag>& shown,
                          const std::shared_ptr<GwlComponent>& target) {
    const double w = shown->getWidth(), h = shown->getHeight();
    const double line = getUnderlineY();
    const Point2D foot(0, h), bend(poleOffset.x(), line);
    Point2D poleStart = foot;
    bool drawPole = true;
    if (const auto node = std::dynamic_pointer_cast<GwlNode>(target)) {
        // The pole starts at the rim of the node's core.
        const Point2D local = target->getLocalCenter();
        const Point2D centre(target->getX() + local.x() - shown->getX(), target->getY() + local.y() - shown->getY());
        const double radius = node->getCoreRadius();
        if (!cutPoleAtCore(centre, radius, w, foot, bend, poleStart, drawPole)) {
            // Something besides the pole reaches into the core: clip it away. The rectangle first:
            // under the even-odd rule the disc's part outside the rectangle would count as inside.
            context->clip(Rectangle(0, 0, w, h));
            context->setFillRule(tarsel::glint::FILL_RULE_EVEN_ODD);
            context->rect(Rectangle(0, 0, w, h));
            context->arc(centre, radius, 0.0, 2 * std::numbers::pi);
            context->clip();
            poleStart = foot;
            drawPole = true;
        }
    }
    style.intoContext(context);
    if (drawPole) {
        context->moveTo(poleStart);
        context->lineTo(bend);
    } else {
        context->moveTo(bend);
    }
    context->lineTo(Point2D(w, line));
    context->stroke();
    context->setFillColor(context->getStrokeColor());
    context->setStrokeWidth(0);
    drawText(context, Point2D(poleOffset.x(), 0), target->getUpperFlagText());
    drawText(context, Point2D(poleOffset.x(), line + lineGap), target->getLowerFlagText());
}

double GwlFlagUI::getUnderlineY() const {
    // Under the upper text's cells, descenders included; a text never measured is a line of the
    // style's font high.
    const double fontSize = std::isfinite(style.getFontSize()) ? style.getFontSize() : 0.0;
    const double upper = std::isfinite(upperTextSize.height) ? upperTextSize.height : fontSize;
    return upper + lineGap / 2;
}

bool GwlFlagUI::cutPoleAtCore(const Point2D& centre, double radius, double width, const Point2D& foot,
                              const Point2D& bend, Point2D& start, bool& drawPole) const {
    start = foot;
    drawPole = true;
    if (!std::isfinite(radius) || !std::isfinite(centre.x()) || !std::isfinite(centre.y())) return false;
    if (radius <= 0) return true;  // no core to keep out
    // A clip of a disc costs cairo a mask under every stroke and text of the flag, so it is set
    // only where the underline or a text comes near the core; usually only the pole starts inside
    // it, and then the pole starts at the rim instead.
    const double stroke = std::isfinite(style.getStrokeWidth()) ? std::fabs(style.getStrokeWidth()) : 1.0;
    const auto reaches = [&](double x, double y, double w, double h) {
        if (!std::isfinite(w) || !std::isfinite(h)) return true;  // never measured
        if (w <= 0 || h <= 0) return false;
        constexpr double blur = 1.0;  // antialiasing, and glyphs a little beyond their measure
        const double dx = std::max({x - blur - centre.x(), 0.0, centre.x() - (x + w + blur)});
        const double dy = std::max({y - blur - centre.y(), 0.0, centre.y() - (y + h + blur)});
        return dx * dx + dy * dy < radius * radius;
    };
    if (reaches(bend.x(), bend.y() - stroke / 2, width - bend.x(), stroke) ||
        reaches(poleOffset.x(), 0, upperTextSize.width, upperTextSize.height) ||
        reaches(poleOffset.x(), getUnderlineY() + lineGap, lowerTextSize.width, lowerTextSize.height))
        return false;
    // Where the pole from the foot to the bend leaves the disc; a round or square cap reaches half
    // the width beyond the line's end.
    const bool butt = style.getLineCap() == IDrawContext::LINE_CAP_BUTT || static_cast<int>(style.getLineCap()) == -1;
    const double reach = radius + (butt ? 0.0 : stroke / 2);
    const double dx = bend.x() - foot.x(), dy = bend.y() - foot.y();
    const double fx = foot.x() - centre.x(), fy = foot.y() - centre.y();
    const double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - reach * reach;
    const double discriminant = b * b - 4 * a * c;
    if (!(a > 0) || !(discriminant > 0)) return true;  // the pole passes the core by
    const double root = std::sqrt(discriminant);
    const double enter = (-b - root) / (2 * a), leave = (-b + root) / (2 * a);
    if (leave <= 0 || enter >= 1) return true;  // the core lies beyond either end
    if (enter > 0) return false;                // the pole runs through the core: only a clip cuts it out
    if (leave >= 1) {
        drawPole = false;  // the pole lies in the core whole
        return true;
    }
    start = Point2D(foot.x() + dx * leave, foot.y() + dy * leave);
    return true;
}

}  // namespace gwl::gui::components::ui

/*
 * Lays out, paints and drives a scroll bar, acting as its delegate and its layout manager at once.
 * Mouse events change the bar's value, directly or through a repeat timer; the model's change
 * event then leads to layoutContainer, which derives trackArea and thumbArea from range and value.
 * Painting, hit tests and the repeat logic share these two rectangles. While the thumb is dragged
 * the flow turns round: the pointer places the thumb, the value is worked out from it, and layout
 * is suspended.
 */
#include "tarsel/glint/components/ui/basic/BasicScrollbarUI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicArrowButton.h"
#include "tarsel/glint/components/ui/basic/DelegateListeners.h"

namespace tarsel::glint::components::ui::basic {

using events::MouseEvent;

namespace {

// Wait before the first repeat of a held press; later ticks come at repeatInterval.
constexpr int DELAY_MS = 300;

// Points on the border count as outside, so a rectangle without width or height contains no point.
bool strictlyInside(const Rectangle& r, double x, double y) {
    return r.x < x && x < r.x + r.width && r.y < y && y < r.y + r.height;
}

// True only when width and height are both zero, as after installUI and before the first layout. A
// thumb with no length but some thickness is not empty.
bool isEmpty(const Rectangle& r) { return r.x == r.x + r.width && r.y == r.y + r.height; }

template <class T>
void scrollbarFromUIManager(const char* key, T& out) {
    UIManager::getInstance().getProperty(key, out);
}

}  // namespace

// Both self references are set before the delegate is handed out. connectListeners captures self,
// and listeners holding an empty one would do nothing.
template <class M>
std::shared_ptr<BasicScrollbarUI<M>> BasicScrollbarUI<M>::create() {
    std::shared_ptr<BasicScrollbarUI> made(new BasicScrollbarUI());
    made->self = made;
    made->setSelf(made);
    return made;
}

// The two helpers point back with a raw pointer. That holds because the delegate owns them and
// they go when it goes.
template <class M>
BasicScrollbarUI<M>::BasicScrollbarUI()
    : scrollListener(std::make_unique<ScrollListener>()), trackHandler(std::make_unique<TrackMouseHandler>()) {
    scrollListener->owner = this;
    trackHandler->owner = this;
}

template <class M>
BasicScrollbarUI<M>::~BasicScrollbarUI() {
    // A started toolkit timer stays alive in the toolkit: it must not tick on without us.
    if (repeatTimer) repeatTimer->stop();
}

// ---- delegate ------------------------------------------------------------------------------------

template <class M>
Dimension BasicScrollbarUI<M>::getMaximumSize(std::shared_ptr<AComponent>) {
    return Dimension(2147483647.0, 2147483647.0);
}

// The bar asks for 48 along its direction and barWidth across it, with the size variant's factor
// already in barWidth. A component that is not a bar gets the vertical answer.
template <class M>
Dimension BasicScrollbarUI<M>::getPreferredSize(std::shared_ptr<AComponent> component) {
    auto* bar = dynamic_cast<Bar*>(component.get());
    if (bar && bar->getOrientation() == ScrollbarConstants::HORIZONTAL) return Dimension(48, barWidth);
    return Dimension(barWidth, 48);
}

// The order matters: readDefaults removes an earlier delegate's buttons before new ones are added,
// and connectListeners needs the new buttons to exist. A component that is no bar leaves empty
// rectangles and nothing connected.
template <class M>
void BasicScrollbarUI<M>::installUI(std::shared_ptr<AComponent> component) {
    scrollbar = std::dynamic_pointer_cast<Bar>(component);
    thumbArea = trackArea = Rectangle(0, 0, 0, 0);
    if (!getBar()) return;
    readDefaults();
    createArrowButtons();
    connectListeners();
}

template <class M>
void BasicScrollbarUI<M>::readDefaults() {
    std::shared_ptr<Bar> bar = getBar();
    Coordinate width = barWidth;
    scrollbarFromUIManager("ScrollBar.width", width);
    barWidth = width;
    // A width of zero or less falls back to 16, before the size variant is applied.
    if (barWidth <= 0) barWidth = 16;
    scrollbarFromUIManager("ScrollBar.minimumThumbSize", minThumbSize);
    scrollbarFromUIManager("ScrollBar.maximumThumbSize", maxThumbSize);
    highlightSide = 0;
    // A bar without a layout manager takes this delegate; one that an earlier scroll-bar
    // delegate laid out hands it over, with that delegate's arrow buttons.
    std::shared_ptr<ALayoutManager> current = bar->getLayout();
    if (auto earlier = std::dynamic_pointer_cast<BasicScrollbarUI>(current); earlier && earlier.get() != this) {
        if (earlier->repeatTimer) earlier->repeatTimer->stop();
        if (earlier->increaseButton) bar->remove(std::shared_ptr<AComponent>(earlier->increaseButton));
        if (earlier->decreaseButton) bar->remove(std::shared_ptr<AComponent>(earlier->decreaseButton));
        current.reset();
    }
    // A layout manager of another kind stays in place. This delegate's layoutContainer then still
    // runs on model changes, since onModelChanged calls it directly.
    if (!current) bar->setLayout(ALayoutManager::getPtr());
    scrollbarFromUIManager("ScrollBar.thumbHighlight", colorThumbHighlight);
    scrollbarFromUIManager("ScrollBar.thumbShadow", colorThumbShadow);
    scrollbarFromUIManager("ScrollBar.thumbDarkShadow", colorThumbDarkShadow);
    scrollbarFromUIManager("ScrollBar.thumb", colorThumb);
    scrollbarFromUIManager("ScrollBar.track", colorTrack);
    scrollbarFromUIManager("ScrollBar.trackHighlight", colorTrackHighlight);
    Coordinate gap = increaseGap;
    scrollbarFromUIManager("ScrollBar.incrementButtonGap", gap);
    increaseGap = gap;
    gap = decreaseGap;
    scrollbarFromUIManager("ScrollBar.decrementButtonGap", gap);
    decreaseGap = gap;
    // The variant scales the bar's width and both gaps, but not the thumb size limits. A width of
    // 16 becomes 18.4 for "large", 13.712 for "small" and 11.424 for "mini"; another text leaves
    // it at 16.
    std::string variant;
    tarsel::com::getValue(bar->getClientProperty("Component.sizeVariant"), variant);
    double scale = 1.0;
    if (variant == "large") scale = 1.15;
    if (variant == "small") scale = 0.857;
    if (variant == "mini") scale = 0.714;
    barWidth *= scale;
    increaseGap *= scale;
    decreaseGap *= scale;
}

// The orientation is read once, when the buttons are made, to choose their directions. A button
// that was not made stays null, and layoutAlong counts it with length 0.
template <class M>
void BasicScrollbarUI<M>::createArrowButtons() {
    std::shared_ptr<Bar> bar = getBar();
    bar->setEnabled(bar->isEnabled());
    bool wanted = true;
    scrollbarFromUIManager("ScrollBar.useArrowButtons", wanted);
    if (!wanted) return;
    if (bar->getOrientation() == ScrollbarConstants::HORIZONTAL) {
        increaseButton = BasicArrowButton::create(3);
        decreaseButton = BasicArrowButton::create(1);
    } else {
        increaseButton = BasicArrowButton::create(2);
        decreaseButton = BasicArrowButton::create(0);
    }
    bar->addImpl(ComponentRef(increaseButton), -1, nullptr);
    bar->addImpl(ComponentRef(decreaseButton), -1, nullptr);
}

// Both arrow buttons share one handler, which tells them apart by the event's source. The lambdas
// hold the delegate weakly, so the bar's signals do not keep it alive.
template <class M>
void BasicScrollbarUI<M>::connectListeners() {
    std::shared_ptr<Bar> bar = getBar();
    std::weak_ptr<BasicScrollbarUI> weak = self;
    auto arrow = [weak](void* sender, const MouseEvent& e) {
        if (std::shared_ptr<BasicScrollbarUI> me = weak.lock()) me->onArrowMouse(sender, e);
    };
    boost::signals2::connection increase, decrease;
    if (increaseButton) increase = increaseButton->mouseEvents().addTrackedEventListener(arrow, weak);
    if (decreaseButton) decrease = decreaseButton->mouseEvents().addTrackedEventListener(arrow, weak);
    replaceDelegateListeners(*bar, {increase, decrease,
                                    bar->M::changeEvents().addTrackedEventListener(
                                        [weak](void* sender, const typename M::ChangeEvent& e) {
                                            if (std::shared_ptr<BasicScrollbarUI> me = weak.lock())
                                                me->onModelChanged(sender, e);
                                        },
                                        weak),
                                    bar->mouseEvents().addTrackedEventListener(
                                        [weak](void* sender, const MouseEvent& e) {
                                            if (std::shared_ptr<BasicScrollbarUI> me = weak.lock())
                                                me->onScrollbarMouse(sender, e);
                                        },
                                        weak)});
    bar->setWheelEventsEnabled(true);
    repeatTimer = ToolkitGenericTimer::create(repeatInterval);
    // The timer's listener uses a raw pointer into this delegate. Passing weak as the tracked
    // object ties the connection to the delegate's life, so it must not be dropped.
    ScrollListener* listener = scrollListener.get();
    repeatTimer->addTrackedEventListener([listener](void* sender, const TimerEvent& e) { listener->onTick(sender, e); },
                                         weak);
    // Ending a repeat is the task of the code here: onTick stops the timer at the press point or
    // at an end of the range, and the release handlers stop it when the button goes up.
    repeatTimer->setRepetitions(-1);
    repeatTimer->setInitialDelay(DELAY_MS);
}

// ---- layout --------------------------------------------------------------------------------------

template <class M>
void BasicScrollbarUI<M>::layoutContainer(std::shared_ptr<AContainer> container) {
    // During a drag dragThumb has already placed the thumb, and its setValue comes back here
    // through onModelChanged. Working out the thumb again from the value could pull it away from
    // the pointer.
    if (dragging) return;
    auto* bar = dynamic_cast<Bar*>(container.get());
    if (!bar) return;
    if (bar->getOrientation() == ScrollbarConstants::HORIZONTAL)
        layoutHorizontal(*bar);
    else if (bar->getOrientation() == ScrollbarConstants::VERTICAL)
        layoutVertical(*bar);
}

template <class M>
Dimension BasicScrollbarUI<M>::minimumLayoutSize(std::shared_ptr<AContainer> container) {
    const Dimension answer = getMinimumSize(container);
    // No answer of the delegate: the bar's own minimum as a plain component has it.
    if (answer == Dimension::unset() && container) return container->AComponent::getMinimumSize();
    return answer;
}

template <class M>
Dimension BasicScrollbarUI<M>::preferredLayoutSize(std::shared_ptr<AContainer> container) {
    return getPreferredSize(std::move(container));
}

template <class M>
std::string BasicScrollbarUI<M>::toString() const {
    return "BasicScrollbarUI";
}

template <class M>
void BasicScrollbarUI<M>::layoutVertical(Bar& bar) {
    layoutAlong(bar, false);
}

template <class M>
void BasicScrollbarUI<M>::layoutHorizontal(Bar& bar) {
    layoutAlong(bar, true);
}

// Example used below: a vertical bar 200 high without insets or gaps, buttons 16 long, range 0 to
// 100 and extent 25. The increase button starts at 184 and the track is 168 long.
template <class M>
void BasicScrollbarUI<M>::layoutAlong(Bar& bar, bool horizontal) {
    // Worked out along the bar ("length", "start") and across it ("item"), then put into
    // rectangles the right way round.
    const Rectangle insets = bar.getInsets();
    // The far insets are read as x + width and y + height: an inset rectangle (2, 2, 1, 1) means 2
    // at the left and top, 3 at the right and bottom.
    const double left = insets.x, top = insets.y, right = insets.x + insets.width, bottom = insets.y + insets.height;
    const double length = horizontal ? bar.getWidth() : bar.getHeight();
    const double across = horizontal ? bar.getHeight() : bar.getWidth();
    const double nearInset = horizontal ? left : top, farInset = horizontal ? right : bottom;
    const double itemStart = horizontal ? top : left;
    const double itemSize = across - (horizontal ? top + bottom : left + right);
    const auto lengthOf = [horizontal](const Dimension& d) { return horizontal ? d.width : d.height; };
    const auto box = [horizontal, itemStart, itemSize](double start, double size) {
        return horizontal ? Rectangle(start, itemStart, size, itemSize) : Rectangle(itemStart, start, itemSize, size);
    };
    const double min = bar.getMinimum(), max = bar.getMaximum(), extent = bar.getExtent(), value = bar.getValue();
    double decreaseLength = decreaseButton ? lengthOf(decreaseButton->getPreferredSize()) : 0.0;
    const double decreaseStart = nearInset;
    double increaseLength = increaseButton ? lengthOf(increaseButton->getPreferredSize()) : 0.0;
    double increaseStart = length - (farInset + increaseLength);
    const double trackLength =
        length - (nearInset + farInset + decreaseLength + increaseLength) - (decreaseGap + increaseGap);
    const double range = max - min;
    // The thumb takes the share of the track that the extent has of the range: 25 / 100 * 168 =
    // 42. An empty range would divide by zero and takes the maximum thumb length instead.
    double thumbLength = range <= 0 ? lengthOf(maxThumbSize) : extent / range * trackLength;
    thumbLength = std::max(thumbLength, lengthOf(minThumbSize));
    // Applied after the minimum, so the maximum wins if the two limits conflict.
    thumbLength = std::min(thumbLength, lengthOf(maxThumbSize));
    // The thumb starts out at the far end, here 184 - 42 = 142, and stays there when the value is
    // at its highest. This way the last position does not depend on rounding.
    double thumbStart = increaseStart - increaseGap - thumbLength;
    // For a value not below min this condition also means that range exceeds extent, so the
    // divisor is positive. Value 30 gives 30 / 75 * 126 = 50.4, rounded to 50, plus 16 for the
    // decrease button: 66.
    if (value < max - extent)
        thumbStart = std::trunc((value - min) / (range - extent) * (trackLength - thumbLength) + 0.5) + decreaseStart +
                     decreaseLength + decreaseGap;
    // With length 20 and two buttons of 16, each gets 10. trackLength was worked out from the full
    // lengths and is -12 here, so the thumb takes over the track area, which has no length without
    // gaps.
    if (decreaseLength + increaseLength > length - (nearInset + farInset)) {
        // Buttons that do not fit share the length; a horizontal bar also keeps the increase gap
        // free beyond its increase button, a vertical one does not.
        decreaseLength = increaseLength = (length - (nearInset + farInset)) / 2;
        increaseStart = length - (farInset + increaseLength + (horizontal ? increaseGap : 0.0));
    }
    if (decreaseButton) decreaseButton->setBounds(box(decreaseStart, decreaseLength));
    if (increaseButton) increaseButton->setBounds(box(increaseStart, increaseLength));
    // This uses the button lengths as they are after any sharing, so the track area fits the
    // buttons as placed, not as they preferred to be.
    const double trackStart = decreaseStart + decreaseLength + decreaseGap;
    trackArea = box(trackStart, increaseStart - increaseGap - trackStart);
    // A horizontal thumb fills the track from the whole pixels of its length on, a vertical one
    // from the exact length.
    if (thumbLength >= (horizontal ? std::trunc(trackLength) : trackLength)) {
        placeThumb(trackArea);
        return;
    }
    // The button lengths may have changed since thumbStart was worked out, so it is held to the
    // track again. The start is checked last and therefore wins over the end.
    if (thumbStart + thumbLength > increaseStart - increaseGap) thumbStart = increaseStart - increaseGap - thumbLength;
    if (thumbStart < trackStart) thumbStart = trackStart + 1;
    placeThumb(box(thumbStart, thumbLength));
}

// An unchanged rectangle returns early, which saves the redraw and keeps the hover state.
// Otherwise the whole bar is redrawn, because the thumb's old place must be painted over as well
// as its new one.
template <class M>
void BasicScrollbarUI<M>::placeThumb(const Rectangle& r) {
    if (r.x == thumbArea.x && r.y == thumbArea.y && r.width == thumbArea.width && r.height == thumbArea.height) return;
    thumbArea = r;
    if (std::shared_ptr<Bar> bar = getBar()) bar->redraw();
    // The thumb may have moved away from under the pointer, so the hover state is dropped until
    // the next mouse event. dragThumb puts it back itself.
    setThumbHovered(false);
}

// ---- painting ------------------------------------------------------------------------------------

template <class M>
void BasicScrollbarUI<M>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    // Painting works out no geometry: it uses the rectangles left by the last layout or drag.
    if (!context || !component) return;
    drawTrack(context, component, trackArea);
    drawThumb(context, component, thumbArea);
}

template <class M>
void BasicScrollbarUI<M>::drawTrack(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent>,
                                    const Rectangle& area) {
    context->setFillColor(colorTrack);
    context->rect(area);
    context->fill();
}

// A disabled bar, or one whose extent covers the whole range, shows its track without a thumb.
template <class M>
void BasicScrollbarUI<M>::drawThumb(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component,
                                    const Rectangle& area) {
    auto* bar = dynamic_cast<Bar*>(component.get());
    if (!bar || !bar->isEnabled()) return;
    if (bar->getExtent() >= bar->getMaximum() - bar->getMinimum()) return;  // the whole range shows
    // The origin moves to the thumb's corner and is moved back after the fill. The early returns
    // stand before this line, so the two translations stay balanced.
    context->translate(Point2D(area.x, area.y));
    context->setFillColor(colorThumb);
    context->roundedRect(Rectangle(0, 0, area.width - 1, area.height - 1), barWidth * 0.5);
    context->fill();
    context->translate(Point2D(-area.x, -area.y));
}

// ---- steps -----------------------------------------------------------------------------------------

template <class M>
void BasicScrollbarUI<M>::scrollUnit(int direction) {
    // A direction of 1 goes forward and any other value goes back. With a unit increment of 0 the
    // value would not change, and setValue is not called.
    std::shared_ptr<Bar> bar = getBar();
    if (!bar) return;
    const double delta = direction == 1 ? bar->getUnitIncrement() : -bar->getUnitIncrement();
    const double next = bar->getValue() + delta;
    if (next == bar->getValue()) return;
    bar->setValue(next);
}

// onPressed and onTick compare thumbArea with the press point right after this call. They rely on
// the model's change event having laid the thumb out again by then.
template <class M>
void BasicScrollbarUI<M>::scrollBlock(int direction) {
    std::shared_ptr<Bar> bar = getBar();
    if (!bar) return;
    bar->setValue(bar->getValue() + bar->getBlockIncrement() * (direction == 1 ? 1 : -1));
    // 2 marks the side after the thumb, 1 the side before it and 0 neither; onReleased sets it
    // back to 0.
    highlightSide = direction == 1 ? 2 : 1;
    bar->redraw(trackArea);
}

template <class M>
void BasicScrollbarUI<M>::setThumbHovered(bool on) {
    if (thumbHovered == on) return;
    thumbHovered = on;
    if (std::shared_ptr<Bar> bar = getBar()) bar->redraw(thumbArea);
}

template <class M>
void BasicScrollbarUI<M>::updateThumbHover(const Point2D& p) {
    setThumbHovered(strictlyInside(thumbArea, p.x(), p.y()));
}

// ---- listeners -------------------------------------------------------------------------------------

template <class M>
void BasicScrollbarUI<M>::onModelChanged(void*, const typename M::ChangeEvent&) {
    if (std::shared_ptr<Bar> bar = getBar()) layoutContainer(bar);
}

// A left press steps one unit at once and leaves further steps to the timer. The release branch
// does not look at which button went up.
template <class M>
void BasicScrollbarUI<M>::onArrowMouse(void*, const MouseEvent& event) {
    std::shared_ptr<Bar> bar = getBar();
    if (!bar) return;
    if (event.getType() == MouseEvent::GLINT_MOUSE_PRESSED) {
        if (!bar->isEnabled() || event.getButtons() != MouseEvent::BUTTON_LEFT) return;
        const int direction = event.getSource() == increaseButton ? 1 : -1;
        scrollUnit(direction);
        // Stopped before the listener gets its new direction and mode, so a repeat left from an
        // earlier press does not run on with them.
        repeatTimer->stop();
        scrollListener->direction = direction;
        scrollListener->byBlock = false;
        repeatTimer->start();
    } else if (event.getType() == MouseEvent::GLINT_MOUSE_RELEASED) {
        repeatTimer->stop();
        bar->setValueIsAdjusting(false);
    }
}

template <class M>
void BasicScrollbarUI<M>::onScrollbarMouse(void*, const MouseEvent& event) {
    trackHandler->handle(event);
}

template <class M>
void BasicScrollbarUI<M>::TrackMouseHandler::handle(const MouseEvent& event) {
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_DRAGGED: owner->onDragged(event); break;
        case MouseEvent::GLINT_MOUSE_EXITED:
            // Hover is left alone during a drag: the thumb stays marked even when the pointer
            // leaves the bar, and onReleased checks it afresh.
            if (!owner->dragging) owner->setThumbHovered(false);
            break;
        case MouseEvent::GLINT_MOUSE_MOVED:
            if (!owner->dragging) owner->updateThumbHover(event.getLocation());
            break;
        case MouseEvent::GLINT_MOUSE_PRESSED: owner->onPressed(event); break;
        case MouseEvent::GLINT_MOUSE_RELEASED: owner->onReleased(event); break;
        // Only the sign of the rotation counts: 3 gives one block forward and -3 one block back.
        // BasicScrollPaneUI::onWheel multiplies by the rotation instead.
        case MouseEvent::GLINT_MOUSE_WHEEL: owner->scrollBlock(event.getWheelRotation() > 0 ? 1 : -1); break;
        default: break;
    }
}

// A press on the thumb starts a drag; one beside it steps a block towards the press and may start
// the repeat. The value counts as adjusting from here until onReleased.
template <class M>
void BasicScrollbarUI<M>::onPressed(const MouseEvent& event) {
    std::shared_ptr<Bar> bar = getBar();
    if (!bar || event.getButtons() != MouseEvent::BUTTON_LEFT || !bar->isEnabled()) return;
    bar->setValueIsAdjusting(true);
    TrackMouseHandler& h = *trackHandler;
    h.pressX = event.getLocation().x();
    h.pressY = event.getLocation().y();
    const bool horizontal = bar->getOrientation() == ScrollbarConstants::HORIZONTAL;
    if (strictlyInside(thumbArea, h.pressX, h.pressY)) {
        // The distance from the thumb's start to the pointer is kept so that the thumb does not
        // jump when dragged. Pressing at 80 on a thumb that starts at 66 stores 14.
        h.pressOffset = horizontal ? h.pressX - thumbArea.x : h.pressY - thumbArea.y;
        dragging = true;
        return;
    }
    dragging = false;
    int direction = 1;
    const double press = horizontal ? h.pressX : h.pressY;
    // Without a thumb to compare with, the middle of the bar decides: on a length of 200 a press
    // at 90 goes back and one at 100 goes forward.
    if (isEmpty(thumbArea)) {
        const double half = (horizontal ? bar->getWidth() : bar->getHeight()) * 0.5;
        direction = press < half ? -1 : 1;
    } else {
        direction = (horizontal ? thumbArea.x : thumbArea.y) > press ? -1 : 1;
    }
    h.direction = direction;
    // The step comes first, so that startRepeatIfBehind judges the thumb where it now stands. The
    // timer is stopped before that call because the method returns at once while it is running.
    scrollBlock(direction);
    repeatTimer->stop();
    scrollListener->direction = direction;
    scrollListener->byBlock = true;
    startRepeatIfBehind();
}

// Starts the repeat only while the thumb has not reached the press point in the current direction.
// Going forward with a thumb from 66 to 108, a press at 150 starts it and one at 100 does not. The
// stored press point is used, which onDragged does not update.
template <class M>
void BasicScrollbarUI<M>::startRepeatIfBehind() {
    std::shared_ptr<Bar> bar = getBar();
    if (!bar || repeatTimer->isRunning()) return;
    const TrackMouseHandler& h = *trackHandler;
    const int direction = scrollListener->direction;
    bool behind = false;
    if (bar->getOrientation() == ScrollbarConstants::VERTICAL) {
        behind = direction == 1 ? h.pressY > thumbArea.y + thumbArea.height : thumbArea.y > h.pressY;
    } else {
        behind =
            (direction == 1 && h.pressX > thumbArea.x + thumbArea.width) || (direction == -1 && h.pressX < thumbArea.x);
    }
    if (behind) repeatTimer->start();
}

template <class M>
void BasicScrollbarUI<M>::onDragged(const MouseEvent& event) {
    std::shared_ptr<Bar> bar = getBar();
    if (!bar || event.getButtons() != MouseEvent::BUTTON_LEFT || !bar->isEnabled() || isEmpty(thumbArea)) return;
    if (dragging) {
        dragThumb(event);
        return;
    }
    // The press was beside the thumb, so moving the pointer does not move the thumb. It only
    // refreshes the hover state and may start the repeat again.
    updateThumbHover(event.getLocation());
    startRepeatIfBehind();
}

// Turns the pointer position into a thumb position and that into a value; onDragged has checked
// that the bar exists. With a track from 16 to 184, a thumb of 42 and an offset of 14, a pointer
// at 93 puts the thumb at 79. The value is then (79 - 16) / 126 * 75 = 37.5 for range 0 to 100 and
// extent 25.
template <class M>
void BasicScrollbarUI<M>::dragThumb(const MouseEvent& event) {
    std::shared_ptr<Bar> bar = getBar();
    // Saved because placeThumb clears the hover state whenever the thumb moves.
    const bool hovered = thumbHovered;
    const bool horizontal = bar->getOrientation() == ScrollbarConstants::HORIZONTAL;
    const double start = horizontal ? trackArea.x : trackArea.y;
    const double length = horizontal ? trackArea.width : trackArea.height;
    const double thumb = horizontal ? thumbArea.width : thumbArea.height;
    const double end = start + length - thumb;
    const double pointer = horizontal ? event.getLocation().x() : event.getLocation().y();
    const double pos = std::min(end, std::max(start, pointer - trackHandler->pressOffset));
    Rectangle moved = thumbArea;
    (horizontal ? moved.x : moved.y) = pos;
    placeThumb(moved);
    const double min = bar->getMinimum(), max = bar->getMaximum(), extent = bar->getExtent();
    // The far end sets the highest value directly, free of rounding. A thumb that fills the track
    // also lands here, since start and end are then equal, and the division below is not reached.
    if (pos == end) {
        bar->setValue(max - extent);
    } else if (end > start) {
        // The track's start is the minimum itself.
        bar->setValue(min + (pos - start) / (end - start) * (max - extent - min));
    }
    setThumbHovered(hovered);
}

template <class M>
void BasicScrollbarUI<M>::onReleased(const MouseEvent& event) {
    // This stands before the button check, so releasing another button during a drag refreshes the
    // hover state without ending the drag.
    if (dragging) updateThumbHover(event.getLocation());
    // Any release of the left button ends the gesture, whatever else is held.
    if ((event.getButtons() & MouseEvent::BUTTON_LEFT) == 0) return;
    std::shared_ptr<Bar> bar = getBar();
    if (!bar) return;
    bar->redraw(trackArea);
    highlightSide = 0;
    // Cleared before setValueIsAdjusting(false), so that a change event from that call can lay out
    // the thumb from the value again.
    dragging = false;
    trackHandler->pressOffset = 0;
    repeatTimer->stop();
    bar->setValueIsAdjusting(false);
}

// One step of a held press: a block for a press on the track, a unit for an arrow button. Block
// steps stop once the thumb reaches the press point, and both kinds stop at the end of the range.
template <class M>
void BasicScrollbarUI<M>::ScrollListener::onTick(void*, const TimerEvent& event) {
    std::shared_ptr<Bar> bar = owner->getBar();
    std::shared_ptr<tarsel::com::ITimer> timer = event.timer;
    if (!bar || !timer) return;
    const TrackMouseHandler& h = *owner->trackHandler;
    // This must be a reference: scrollBlock below moves the thumb through the model's change
    // event, and a copy would still show the old place.
    const Rectangle& thumb = owner->thumbArea;
    if (byBlock) {
        owner->scrollBlock(direction);
        bool reached = false;
        if (bar->getOrientation() == ScrollbarConstants::VERTICAL)
            reached = direction == 1 ? thumb.y + thumb.height >= h.pressY : h.pressY >= thumb.y;
        else
            reached = direction == 1 ? h.pressX <= thumb.x + thumb.width : thumb.x <= h.pressX;
        if (reached) timer->stop();
    } else {
        owner->scrollUnit(direction);
    }
    // The highest value is the maximum less the extent: with maximum 100 and extent 25, going
    // forward stops at 75.
    if (direction == 1 && bar->getValue() + bar->getExtent() >= bar->getMaximum()) timer->stop();
    if (direction != 1 && bar->getValue() <= bar->getMinimum()) timer->stop();
}

// The member templates are defined in this .cpp, so a bar over another model type needs its own
// instantiation here.
template class BasicScrollbarUI<DefaultBoundedRangeModel>;

}  // namespace tarsel::glint::components::ui::basic

// The delegate of scroll bars, and at the same time their layout manager: it places the optional
// arrow buttons, the track and the thumb from the bar's model, paints track and thumb, and turns
// the mouse into model changes. Arrow presses step by the unit increment and track presses by the
// block increment, each at once and then repeating on a toolkit timer (after 300 ms, every 60 ms)
// while the left button is held; a press on the thumb drags it; the wheel steps by blocks. Every
// model change lays the bar out again, except during a thumb drag, when the thumb follows the
// pointer.
//
// Defaults from the UI manager: "ScrollBar.width" (16 when missing or not positive), the minimum
// and maximum thumb sizes, the two button gaps, the colours, "ScrollBar.useArrowButtons" (true
// when missing); the bar's client property "Component.sizeVariant" ("large", "small", "mini")
// scales width and gaps.
//
// Dragging the thumb to the track's start gives the minimum. Any release of the left button ends
// the gesture, the repeat and the adjusting flag, also while another button is held. A delegate
// installed on a bar that an earlier one served takes over as its layout manager, listener and
// arrow buttons, so nothing acts twice. Instantiated for DefaultBoundedRangeModel (in the .cpp).
#pragma once

#include <memory>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/ALayoutManager.h"
#include "tarsel/glint/components/AScrollbar.h"
#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components::ui::basic {

class BasicArrowButton;

template <class M>
class BasicScrollbarUI : public AComponentUI, public ALayoutManager {
public:
    using Bar = AScrollbar<M>;

    /// What a tick of the repeat timer does: a unit or block step in a direction.
    struct ScrollListener {
        BasicScrollbarUI* owner = nullptr;
        int direction = 1;
        bool byBlock = false;
        void onTick(void* sender, const TimerEvent& event);
    };

    /// The state of the mouse on the bar itself.
    struct TrackMouseHandler {
        BasicScrollbarUI* owner = nullptr;
        double pressOffset = 0.0;  // pointer minus thumb start along the bar at a drag's press
        double pressX = 0.0;
        double pressY = 0.0;
        int direction = 1;
        void handle(const events::MouseEvent& event);
    };

    static std::shared_ptr<BasicScrollbarUI> create();
    ~BasicScrollbarUI() override;

    // ---- delegate --------------------------------------------------------------------------------
    /// (2^31 - 1) both ways.
    Dimension getMaximumSize(std::shared_ptr<AComponent> component) override;
    /// (bar width, 48) for a vertical bar, (48, bar width) for a horizontal one.
    Dimension getPreferredSize(std::shared_ptr<AComponent> component) override;
    void installUI(std::shared_ptr<AComponent> component) override;
    /// The track, then the thumb.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;

    // ---- layout manager ------------------------------------------------------------------------
    /// Nothing during a thumb drag; otherwise the layout of the bar's orientation.
    void layoutContainer(std::shared_ptr<AContainer> container) override;
    Dimension minimumLayoutSize(std::shared_ptr<AContainer> container) override;
    Dimension preferredLayoutSize(std::shared_ptr<AContainer> container) override;
    std::string toString() const override;

    // ---- listeners and steps -----------------------------------------------------------------
    virtual void onModelChanged(void* sender, const typename M::ChangeEvent& event);
    virtual void onArrowMouse(void* sender, const events::MouseEvent& event);
    virtual void onScrollbarMouse(void* sender, const events::MouseEvent& event);
    /// One unit up (direction 1) or down; nothing when the value would not change.
    void scrollUnit(int direction);
    /// One block up (direction 1) or down; remembers the side and redraws the track.
    void scrollBlock(int direction);
    void setThumbHovered(bool on);
    void updateThumbHover(const Point2D& p);
    /// Moves the thumb; redraws the bar when it moved.
    void placeThumb(const Rectangle& r);

    const Rectangle& getThumbRect() const { return thumbArea; }
    const Rectangle& getTrackRect() const { return trackArea; }
    const Dimension& getMinThumbSize() const { return minThumbSize; }
    const Dimension& getMaxThumbSize() const { return maxThumbSize; }
    bool isThumbHovered() const { return thumbHovered; }
    bool isDragging() const { return dragging; }
    double getBarWidth() const { return barWidth; }
    double getIncreaseGap() const { return increaseGap; }
    double getDecreaseGap() const { return decreaseGap; }
    int getHighlightSide() const { return highlightSide; }
    std::shared_ptr<BasicArrowButton> getIncreaseButton() const { return increaseButton; }
    std::shared_ptr<BasicArrowButton> getDecreaseButton() const { return decreaseButton; }
    std::shared_ptr<ToolkitGenericTimer> getRepeatTimer() const { return repeatTimer; }
    const ColorRGBA& getThumbColor() const { return colorThumb; }
    const ColorRGBA& getTrackColor() const { return colorTrack; }

protected:
    BasicScrollbarUI();

    virtual void readDefaults();
    virtual void createArrowButtons();
    virtual void connectListeners();
    virtual void layoutVertical(Bar& bar);
    virtual void layoutHorizontal(Bar& bar);
    /// The layout of both: buttons, track and thumb along the bar's length.
    void layoutAlong(Bar& bar, bool horizontal);
    virtual void drawTrack(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component,
                           const Rectangle& area);
    virtual void drawThumb(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component,
                           const Rectangle& area);
    void onPressed(const events::MouseEvent& event);
    void onDragged(const events::MouseEvent& event);
    void onReleased(const events::MouseEvent& event);
    void dragThumb(const events::MouseEvent& event);
    void startRepeatIfBehind();
    std::shared_ptr<Bar> getBar() const { return scrollbar.lock(); }

    std::shared_ptr<ToolkitGenericTimer> repeatTimer;
    std::weak_ptr<BasicScrollbarUI> self;
    std::weak_ptr<Bar> scrollbar;
    double barWidth = 0.0;
    double increaseGap = 0.0;
    double decreaseGap = 0.0;
    std::shared_ptr<BasicArrowButton> increaseButton;
    std::shared_ptr<BasicArrowButton> decreaseButton;
    Rectangle thumbArea{0, 0, 0, 0};
    Rectangle trackArea{0, 0, 0, 0};
    Dimension minThumbSize{0, 0};
    Dimension maxThumbSize{0, 0};
    bool dragging = false;
    bool thumbHovered = false;
    ColorRGBA colorThumbHighlight{0, 0, 0, 1};
    ColorRGBA colorThumbShadow{0, 0, 0, 1};
    ColorRGBA colorThumbDarkShadow{0, 0, 0, 1};
    ColorRGBA colorThumb{0, 0, 0, 1};
    ColorRGBA colorTrack{0, 0, 0, 1};
    ColorRGBA colorTrackHighlight{0, 0, 0, 1};
    int highlightSide = 0;
    int repeatInterval = 60;
    std::unique_ptr<ScrollListener> scrollListener;
    std::unique_ptr<TrackMouseHandler> trackHandler;
};

extern template class BasicScrollbarUI<DefaultBoundedRangeModel>;

}  // namespace tarsel::glint::components::ui::basic

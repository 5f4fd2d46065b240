// The container that shows part of a larger component, the view, through a viewport and lets the
// user move the visible part with a vertical and a horizontal scroll bar; it may also hold a row
// header and a column header (viewports beside and above the view's) and four corner components.
// The scroll pane keeps the parts, adds them to itself under their area keys and announces every
// change; its ScrollPaneLayout places them and applies the scroll-bar policies, and its delegate
// keeps bars and viewport in step and scrolls on the wheel.
#pragma once

#include <memory>

#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/AScrollbar.h"
#include "tarsel/glint/components/Viewport.h"

namespace tarsel::glint::components {

class ScrollPane : public AContainer {
public:
    /// 0 shows a bar only when the view does not fit, 1 never, 2 always (other values: as 0).
    enum VerticalScrollbarPolicy : int { VERTICAL_AS_NEEDED = 0, VERTICAL_NEVER = 1, VERTICAL_ALWAYS = 2 };
    enum HorizontalScrollbarPolicy : int { HORIZONTAL_AS_NEEDED = 0, HORIZONTAL_NEVER = 1, HORIZONTAL_ALWAYS = 2 };
    /// The constraint under which each part is added; 9 to 12 name the corners of 5 to 8.
    enum Area : int {
        VIEWPORT = 0,
        VERTICAL_SCROLLBAR = 1,
        HORIZONTAL_SCROLLBAR = 2,
        ROW_HEADER = 3,
        COLUMN_HEADER = 4,
        LOWER_LEFT_CORNER = 5,
        LOWER_RIGHT_CORNER = 6,
        UPPER_LEFT_CORNER = 7,
        UPPER_RIGHT_CORNER = 8,
        LOWER_LEFT_CORNER_ALIAS = 9,
        LOWER_RIGHT_CORNER_ALIAS = 10,
        UPPER_LEFT_CORNER_ALIAS = 11,
        UPPER_RIGHT_CORNER_ALIAS = 12,
    };
    using Bar = AScrollbar<DefaultBoundedRangeModel>;

    /// The scroll bars a scroll pane makes: a Scrollbar of value 0, extent 10, minimum 0,
    /// maximum 100 that knows its pane (without owning it).
    class MyScrollbar : public Scrollbar {
    public:
        static std::shared_ptr<MyScrollbar> create(ScrollPane* pane, int orientation);
        ~MyScrollbar() override;
        ScrollPane* getScrollPane() const { return pane; }

    protected:
        friend class AComponent;
        MyScrollbar(ScrollPane* pane, int orientation);

    private:
        ScrollPane* pane;
    };

    /// A scroll pane with its layout, viewport and two bars, showing `view` when given.
    static std::shared_ptr<ScrollPane> create(std::shared_ptr<AComponent> view = nullptr);

    // ---- component operations ----------------------------------------------------------------
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    void postConstructor() override;
    ~ScrollPane() override;
    /// True: revalidation stops here.
    bool isValidateRoot() const override;
    /// Takes only a ScrollPaneLayout (then reads the pane's parts into it) or nothing; throws
    /// IllegalArgumentException "LayoutManager must be a ScrollPaneLayout" for another one.
    void setLayout(std::shared_ptr<ALayoutManager> manager) override;

    // ---- the scroll pane's own operations --------------------------------------------------------
    virtual std::shared_ptr<Viewport> createViewport();
    virtual std::shared_ptr<Bar> createHorizontalScrollBar();
    virtual std::shared_ptr<Bar> createVerticalScrollBar();
    virtual void setHorizontalScrollBar(std::shared_ptr<Bar> bar);
    virtual void setVerticalScrollBar(std::shared_ptr<Bar> bar);
    virtual std::shared_ptr<Viewport> getViewport() const;
    virtual int getVerticalScrollBarPolicy() const;
    virtual void setVerticalScrollBarPolicy(int policy);
    virtual int getHorizontalScrollBarPolicy() const;
    virtual void setHorizontalScrollBarPolicy(int policy);
    virtual std::shared_ptr<IBorder> getViewportBorder() const;
    virtual void setViewportBorder(std::shared_ptr<IBorder> border);
    /// The rectangle inside the insets, headers and visible bars, in the pane's coordinates.
    virtual Rectangle getViewportBorderBounds();
    virtual void setViewportView(std::shared_ptr<AComponent> view);
    virtual std::shared_ptr<Viewport> getRowHeader() const;
    virtual void setRowHeader(std::shared_ptr<Viewport> header);
    virtual void setRowHeaderView(std::shared_ptr<AComponent> view);
    virtual std::shared_ptr<Viewport> getColumnHeader() const;
    virtual void setColumnHeader(std::shared_ptr<Viewport> header);
    virtual void setColumnHeaderView(std::shared_ptr<AComponent> view);
    /// The corner of a key from 5 to 12 (9 to 12 name those of 5 to 8); throws
    /// IllegalArgumentException "bad location." for any other key.
    virtual std::shared_ptr<AComponent> getCorner(int key) const;
    /// Replaces the corner of the key (9 to 12 stored and added as 5 to 8); "bad location." for
    /// a key outside 5 to 12, before anything changes.
    virtual void setCorner(int key, std::shared_ptr<AComponent> corner);
    virtual void setViewport(std::shared_ptr<Viewport> viewport);

    std::shared_ptr<Bar> getVerticalScrollBar() const { return verticalScrollbar; }
    std::shared_ptr<Bar> getHorizontalScrollBar() const { return horizontalScrollbar; }

    static constexpr const char* VERTICAL_POLICY_PROPERTY = "vertical scrollbar policy";
    static constexpr const char* HORIZONTAL_POLICY_PROPERTY = "horizontal scrollbar policy";
    static constexpr const char* VERTICAL_SCROLLBAR_PROPERTY = "vertical scrollbar";
    static constexpr const char* HORIZONTAL_SCROLLBAR_PROPERTY = "horizontal scrollbar";
    static constexpr const char* VIEWPORT_PROPERTY = "viewport";

protected:
    friend class AComponent;
    ScrollPane() = default;

private:
    /// Adds the new part under its key (or removes the old one when the new one is empty).
    void replacePart(const std::shared_ptr<AComponent>& old, const std::shared_ptr<AComponent>& part, Area key);

    std::shared_ptr<IBorder> viewportBorder;
    int verticalPolicy = VERTICAL_AS_NEEDED;
    int horizontalPolicy = HORIZONTAL_AS_NEEDED;
    std::shared_ptr<Viewport> viewport;
    std::shared_ptr<Bar> verticalScrollbar;
    std::shared_ptr<Bar> horizontalScrollbar;
    std::shared_ptr<Viewport> rowHeader;
    std::shared_ptr<Viewport> columnHeader;
    std::shared_ptr<AComponent> lowerLeft;
    std::shared_ptr<AComponent> lowerRight;
    std::shared_ptr<AComponent> upperLeft;
    std::shared_ptr<AComponent> upperRight;
};

}  // namespace tarsel::glint::components

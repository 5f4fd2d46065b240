/*
 * Extends the toolkit's list delegate with a value drag, a tooltip for cut texts and the browser's
 * selection colours. Installation connects one listener to the list's mouse events, and the
 * handler keeps a single piece of state between them, pressedIndex: a press sets it, drags read
 * it, a release clears it. Press and move both find their row through rowAt, where -1 means that
 * no row was hit. Objects come from create, because the listener depends on the weak self pointer
 * that is set there.
 */
#include "gui/components/ui/GwlBrowserListUI.h"

#include <cmath>
#include <string>

#include "gui/components/browser/GwlBrowserCellRenderer.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/IconAndText.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicListUIImpl.h"

namespace tarsel::glint::components::ui::basic {
// The browser's lists are the only lists of this class; their delegate is made here.
template class BasicListUI<gwl::gui::components::BrowserColumnList>;
}  // namespace tarsel::glint::components::ui::basic

namespace gwl::gui::components::ui {

using tarsel::glint::components::events::MouseEvent;

namespace {

/// A context for measuring, made once per thread.
const std::shared_ptr<tarsel::glint::IDrawContext>& measuringContext() {
    thread_local std::shared_ptr<tarsel::glint::IDrawContext> context =
        tarsel::glint::CairoGlintFactory::getInstance().createContext();
    return context;
}

}  // namespace

std::shared_ptr<GwlBrowserListUI> GwlBrowserListUI::create() {
    // The constructor is protected, so make_shared cannot reach it and the object is made with
    // new.
    std::shared_ptr<GwlBrowserListUI> made(new GwlBrowserListUI());
    made->self = made;
    made->selfBrowserUI = made;
    return made;
}

GwlBrowserListUI::~GwlBrowserListUI() = default;

void GwlBrowserListUI::installUI(std::shared_ptr<tarsel::glint::components::AComponent> component) {
    // The base installation runs for whatever component is given; only a browser column list goes
    // on to the colours and the drag.
    BasicListUI::installUI(component);
    std::shared_ptr<BrowserColumnList> list = std::dynamic_pointer_cast<BrowserColumnList>(component);
    if (!list) return;
    installSelectionColours(list);
    installValueDrag(list);
}

void GwlBrowserListUI::installSelectionColours(const std::shared_ptr<BrowserColumnList>& list) {
    tarsel::glint::components::ui::UIManager::getInstance().getProperty(SELECTED_ENTRY_STYLE_KEY, selectedEntryStyle);
    list->setSelectionBackground(selectedEntryStyle.getFillPattern());
    list->setSelectionForeground(selectedEntryStyle.getStrokePattern());
}

void GwlBrowserListUI::installValueDrag(const std::shared_ptr<BrowserColumnList>& list) {
    // The listener holds the delegate weakly and is also tracked by it: the list's signal neither
    // keeps the delegate alive nor calls it once it is gone.
    std::weak_ptr<GwlBrowserListUI> weak = selfBrowserUI;
    list->mouseEvents().addTrackedEventListener(
        [weak](void* sender, const MouseEvent& event) {
            if (auto me = weak.lock()) me->onMouseEvent(sender, event);
        },
        weak);
}

int GwlBrowserListUI::rowAt(const tarsel::glint::Point2D& p) {
    std::shared_ptr<BrowserColumnList> list = getList();
    if (!list) return -1;
    // The list delegate answers the nearest row for a point beside the rows; a press there
    // picks no row to drag.
    const int index = locationToIndex(list, p);
    if (index < 0) return -1;
    const tarsel::glint::Rectangle cell = getCellBounds(list, index, index);
    if (cell == tarsel::glint::Rectangle::unset()) return -1;
    // Left and top edges belong to the cell, right and bottom edges do not, so adjoining rows
    // never both claim a point. A cell with y 20 and height 20 holds y = 20 but not y = 40. A NaN
    // coordinate fails the comparisons and gives -1.
    const bool inside =
        p.x() >= cell.x && p.x() < cell.x + cell.width && p.y() >= cell.y && p.y() < cell.y + cell.height;
    return inside ? index : -1;
}

void GwlBrowserListUI::showWholeTextOf(const std::shared_ptr<BrowserColumnList>& list, int row) {
    // Stays empty when there is no row, entry, renderer or cell bounds, or when the text fits; an
    // empty text then means that the list shows no tooltip.
    std::string whole;
    const BrowserEntry* entry = row >= 0 ? list->findElementAt(row) : nullptr;
    std::shared_ptr<BrowserCellRenderer> renderer = list->getCellRenderer();
    if (entry && renderer) {
        // The row as it is drawn: the renderer prepared for it, in the cell's width.
        renderer->getListCellRendererComponent(list, *entry, row, false, false);
        const tarsel::glint::Rectangle cell = getCellBounds(list, row, row);
        const std::shared_ptr<tarsel::glint::IDrawContext>& measure = measuringContext();
        // The context is shared by the measurements of this thread and may still carry another
        // font, so the renderer's font is set before the width is tested.
        measure->setFont(renderer->getFont());
        if (!(cell == tarsel::glint::Rectangle::unset()) &&
            tarsel::glint::components::isTextCut(measure, renderer->getIcon() != nullptr, renderer->getText(),
                                                 cell.width))
            whole = renderer->getText();
    }
    // Moving within one row ends here, so an open tooltip is not restarted with every mouse move.
    if (whole == list->getTooltipText()) return;
    // Dropped first, so that the tooltip of the row before closes and the new one starts anew.
    if (!list->getTooltipText().empty()) list->setTooltipText("");
    if (!whole.empty()) list->setTooltipText(whole);
}

void GwlBrowserListUI::onMouseEvent(void* sender, const MouseEvent& event) {
    (void)sender;
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_PRESSED: {
            // A press beside the rows stores -1, which makes the drags that follow do nothing.
            pressedIndex = rowAt(event.getLocation());
            break;
        }
        case MouseEvent::GLINT_MOUSE_DRAGGED: {
            if (pressedIndex < 0) break;
            auto list = std::dynamic_pointer_cast<BrowserColumnList>(event.getSource());
            if (!list) break;
            const double width = list->getWidth();
            // Written as a negation so that a NaN width is refused along with zero and negative
            // ones, before the division below.
            if (!(width > 0)) break;
            // A list refilled between press and drag no longer holds the pressed row.
            const BrowserEntry* entry = list->findElementAt(pressedIndex);
            // Rows without a setter, such as entries that carry no adjustable value, ignore the
            // drag.
            if (!entry || !entry->value.setValue) break;
            // With a width of 200, x = 50 gives 0.25, x = 260 gives 1.3 and is cut to 1, and x =
            // -10 is raised to 0.
            double v = event.getLocation().x() / width;
            if (!(v > 0)) v = 0;  // NaN too
            if (v >= 1) v = 1;
            entry->value.setValue(static_cast<float>(v));
            break;
        }
        case MouseEvent::GLINT_MOUSE_RELEASED: pressedIndex = -1; break;
        case MouseEvent::GLINT_MOUSE_MOVED: {
            if (auto list = std::dynamic_pointer_cast<BrowserColumnList>(event.getSource()))
                showWholeTextOf(list, rowAt(event.getLocation()));
            break;
        }
        default: break;
    }
}

}  // namespace gwl::gui::components::ui

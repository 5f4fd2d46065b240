// The column browser: a tree shown as a row of columns, as a file browser shows folders. Column 0
// lists the children of the root, column i + 1 the children of the node selected in column i.
// The browser is the tree model and the container of the columns at once. It does not watch its
// tree: callers change the tree or the path and then call updateLists.
//
// Columns are made once and reused: a shorter path empties the columns beyond it, a longer one
// adds columns only when the new last node has children. When the last filled column sticks out
// on the right, the view scrolls right (animated on a toolkit timer) until its right edge shows.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Animation.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/ColumnBrowserList.h"
#include "tarsel/glint/components/ColumnView.h"
#include "tarsel/glint/components/ScrollUpdater.h"
#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/defaultTweens/DynamicTween.h"
#include "tarsel/glint/components/events/ListSelectionEvent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::components {

template <class TreeModel, template <class> class CellRenderer, template <class> class ListModel, class SelectionModel>
class AColumnBrowser : public AContainer, public TreeModel {
public:
    using Node = typename TreeModel::Node;
    using NodeValue = typename TreeModel::NodeValue;

    /// One cell of a column: a copy of a node's value, the node, and the browser it came from.
    struct Entry {
        AColumnBrowser* browser = nullptr;  // not owning; null for an entry of no browser
        NodeValue value{};
        Node node = 0;

        friend bool operator==(const Entry& a, const Entry& b) {
            return a.browser == b.browser && a.node == b.node && a.value == b.value;
        }
        /// The value's text where it has one.
        friend std::ostream& operator<<(std::ostream& out, const Entry& entry) {
            if constexpr (requires { out << entry.value; }) out << entry.value;
            return out;
        }
    };

    using ColumnList = ColumnBrowserList<Entry, CellRenderer, ListModel, SelectionModel>;
    using ColumnViewType = ColumnView<ColumnList>;
    using ScrollAnimation = Animation<float, defaultTweens::DynamicTween, ScrollUpdater, ToolkitGenericTimer>;

    /// The selection path changed (a selection in a column); carries the browser.
    struct SelectionPathChanged {
        std::shared_ptr<AColumnBrowser> browser;
    };
    using PathSender = tarsel::com::events::EventSender<SelectionPathChanged>;

    /// A browser with its layout, its column view and its first empty columns, and the path [root].
    static std::shared_ptr<AColumnBrowser> create() { return AComponent::create<AColumnBrowser>(); }

    void postConstructor() override {
        setLayout(BorderLayout::create());
        columnView = ColumnViewType::create();
        selectionPath.reserve(10);
        selectionPath.push_back(this->getRootNode());
        shownPath = selectionPath;
        this->setNodeValue(this->getRootNode(), NodeValue(std::string("root")));
        numInitLists = 3;
        ui::UIManager::getInstance().getProperty("AColumnBrowser.numInitLists", numInitLists);
        for (int i = 0; i < numInitLists; ++i) addList(i);
        addImpl(ComponentRef(columnView), -1, nullptr);
    }
    ~AColumnBrowser() override = default;

    // ---- columns --------------------------------------------------------------------------------
    /// Adds one column with the column index `index`: the browser font and column width from the
    /// style table, and the browser's listener on its selection.
    void addList(int index) {
        ui::UIManager& manager = ui::UIManager::getInstance();
        svg::graphicElements::Style style;
        manager.getProperty("ColumnBrowser.fontStyle", style);
        const Font font = style.getFont();
        if (!(font == svg::graphicElements::Style().getFont())) columnView->setFont(font);
        // The width is a number: the look and feel stores a Coordinate, a caller may store a double.
        Coordinate width(120.0);
        manager.getProperty("ColumnBrowser.fixedColumnWidth", width);
        double plain = width;
        manager.getProperty("ColumnBrowser.fixedColumnWidth", plain);
        std::shared_ptr<ColumnList> list = columnView->addList();
        list->setFixedCellWidth(plain);
        std::weak_ptr<AColumnBrowser> me = getBrowserPtr();
        list->selectionEvents().addTrackedEventListener(
            [this, index](void* source, const events::ListSelectionEvent& event) {
                onListSelectionChanged(source, event, index);
            },
            me);
    }
    /// Adds the columns that the path needs: one per node of the path, less one when the last
    /// node has no children. Columns are never removed.
    void ensureLists() {
        const int have = columnView->getNumLists();
        int needed = static_cast<int>(selectionPath.size());
        if (this->getNumChildren(selectionPath.back()) == 0) --needed;
        if (have >= needed) return;
        for (int i = have; i < needed; ++i) addList(i);
        columnView->invalidate();
        columnView->validate();
    }
    /// Brings the columns in line with the selection path; scrolls right when the last column
    /// sticks out and the path did not get shorter.
    void updateLists() {
        ensureLists();
        const int length = static_cast<int>(selectionPath.size());
        const int shown = static_cast<int>(shownPath.size());
        for (int i = shown - 1; i >= length; --i) {
            if (std::shared_ptr<ColumnList> list = columnView->getList(i)) {
                list->removeAllElements();
                list->redraw();
            }
        }
        for (int i = 0; i < length; ++i) fillList(selectionPath[static_cast<std::size_t>(i)], i);
        if (length >= shown) {
            if (std::shared_ptr<ColumnList> last = columnView->getList(length - 1)) {
                const Rectangle b = getListPaneBounds(last);
                const Rectangle v = getColumnViewRect();
                if (b.x + b.width > v.x + v.width) scrollTo(Point2D(v.x + ((b.x + b.width) - (v.x + v.width)), v.y));
            }
        }
        shownPath = selectionPath;
    }
    /// Fills column `index` with the children of `node`, in child order.
    void fillList(Node node, int index) {
        std::shared_ptr<ColumnList> list = columnView->getList(index);
        if (!list) return;
        list->removeAllElements();
        std::vector<Node> children;
        this->getChildren(node, children);
        for (Node child : children) list->addElement(Entry{this, this->getNodeValue(child), child}, -1);
        if (std::shared_ptr<AContainer> parent = list->getParent()) {
            parent->invalidate();
            parent->validate();
            parent->redraw();
        }
    }
    /// The selection of column `index` changed: the path is cut behind that column (the
    /// selections of the columns behind it cleared, deepest first) or extended, the columns
    /// refilled, and SelectionPathChanged fired. An empty selection changes nothing.
    void onListSelectionChanged(void* source, const events::ListSelectionEvent& event, int index) {
        (void)source;
        (void)event;
        std::shared_ptr<ColumnList> list = columnView->getList(index);
        if (!list) return;
        const Entry* selected = list->getSelectedValue();
        if (!selected) return;
        const Node node = selected->node;
        std::size_t j = static_cast<std::size_t>(index) + 1;
        std::size_t length = selectionPath.size();
        if (j < length) {
            while (j < length - 1) {
                if (std::shared_ptr<ColumnList> behind = columnView->getList(static_cast<int>(length) - 2))
                    behind->clearSelection();
                selectionPath.pop_back();
                --length;
            }
            selectionPath[j] = node;
        } else {
            selectionPath.push_back(node);
        }
        updateLists();
        std::shared_ptr<AColumnBrowser> me = getBrowserPtr();
        pathEvents.notifyListeners(this, SelectionPathChanged{me});
    }

    // ---- paths ------------------------------------------------------------------------------------
    /// Selects the entries named by `path`, split at every `separator` (empty segments kept: a
    /// leading separator makes an empty first segment), from the root down, as clicks on their rows
    /// would: the first child whose text equals a segment exactly is selected in its column, which
    /// fills the next. The walk stops at the first segment that names no child; the path then ends
    /// with the children matched so far.
    void selectPath(const std::string& path, char separator) {
        selectionPath.clear();
        selectionPath.push_back(this->getRootNode());
        updateLists();
        std::string::size_type begin = 0;
        while (true) {
            const std::string::size_type end = path.find(separator, begin);
            const std::string segment = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            std::vector<Node> children;
            this->getChildren(selectionPath.back(), children);
            const auto found = std::find_if(children.begin(), children.end(),
                                            [&](Node child) { return textOf(this->getNodeValue(child)) == segment; });
            if (found == children.end()) break;
            selectionPath.push_back(*found);
            // The column that shows the children of the node before the new one.
            if (std::shared_ptr<ColumnList> list = columnView->getList(static_cast<int>(selectionPath.size()) - 2)) {
                list->clearSelection();
                list->setSelectedIndex(static_cast<int>(found - children.begin()));
            }
            if (end == std::string::npos) break;
            begin = end + 1;
        }
        // A row that its column did not show yet (an entry added since the last fill) still shows.
        updateLists();
    }
    /// The same as selectPath.
    void setSelectionPathString(const std::string& path, char separator) { selectPath(path, separator); }
    /// The texts of the selected entries below the root, in path order, joined by `separator`;
    /// empty when nothing below the root is selected.
    std::string getSelectionPathString(char separator) const {
        std::string text;
        for (std::size_t i = 1; i < selectionPath.size(); ++i) {
            if (i > 1) text += separator;
            text += textOf(this->getNodeValue(selectionPath[i]));
        }
        return text;
    }
    /// A node value's text: what it writes to a text stream; empty for a value that writes none.
    static std::string textOf(const NodeValue& value) {
        std::ostringstream out;
        if constexpr (requires { out << value; }) out << value;
        return out.str();
    }

    // ---- scrolling --------------------------------------------------------------------------------
    /// The animation, made on first use from the style table's duration, rate and tween.
    std::shared_ptr<ScrollAnimation> getScrollAnimation() {
        if (scrollAnimation) return scrollAnimation;
        ui::UIManager& manager = ui::UIManager::getInstance();
        long duration = 350, refresh = 30;
        std::string tween = "lin";
        manager.getProperty("ColumnBrowser.scrollanimation.duration", duration);
        manager.getProperty("ColumnBrowser.scrollanimation.refreshRate", refresh);
        manager.getProperty("ColumnBrowser.scrollanimation.tweenType", tween);
        scrollAnimation = ScrollAnimation::create(0, 0, 0, 0);
        scrollAnimation->setTarget(columnView->getScrollPane()->getViewport());
        scrollAnimation->setInterval(static_cast<int>(refresh));
        scrollAnimation->setDuration(static_cast<std::int32_t>(duration));
        parseTweenType(static_cast<defaultTweens::DynamicTween<float>&>(*scrollAnimation), tween);
        return scrollAnimation;
    }
    /// Scrolls the column view to the x of `point`, animated; a hidden browser does not scroll.
    void scrollTo(const Point2D& point) {
        if (!isVisible()) return;
        std::shared_ptr<ScrollAnimation> animation = getScrollAnimation();
        if (animation->isRunning()) animation->stop();
        const float begin = static_cast<float>(columnView->getScrollPane()->getViewport()->getViewPosition().x());
        const float end = static_cast<float>(static_cast<double>(point.x()));
        animation->setBegin(begin);
        animation->setEnd(end);
        animation->setChange(end - begin);
        animation->start();
    }
    /// The bounds of the scroll pane that holds `list`, in the column panel's coordinates; the
    /// null rectangle when the list is not in a pane.
    Rectangle getListPaneBounds(const std::shared_ptr<ColumnList>& list) const {
        std::shared_ptr<AContainer> parent = list ? list->getParent() : nullptr;
        std::shared_ptr<AContainer> pane = parent ? parent->getParent() : nullptr;
        return pane ? pane->getBounds() : Rectangle::unset();
    }
    /// The view position and extent of the column view's viewport; the null rectangle without one.
    Rectangle getColumnViewRect() const {
        if (!columnView) return Rectangle::unset();
        std::shared_ptr<Viewport> viewport = columnView->getScrollPane()->getViewport();
        return viewport ? viewport->getViewRect() : Rectangle::unset();
    }

    // ---- state ------------------------------------------------------------------------------------
    /// Root first; element i + 1 is the node selected in column i.
    const std::vector<Node>& getSelectionPath() const { return selectionPath; }
    std::vector<Node>& getSelectionPath() { return selectionPath; }
    const std::vector<Node>& getShownPath() const { return shownPath; }
    std::shared_ptr<ColumnViewType> getColumnView() const { return columnView; }
    int getNumInitLists() const { return numInitLists; }
    /// The animation if one was made (no scroll makes none).
    std::shared_ptr<ScrollAnimation> findScrollAnimation() const { return scrollAnimation; }
    PathSender& selectionPathEvents() { return pathEvents; }

protected:
    friend class AComponent;
    AColumnBrowser() = default;

private:
    std::shared_ptr<AColumnBrowser> getBrowserPtr() const {
        return std::dynamic_pointer_cast<AColumnBrowser>(AComponent::getPtr());
    }

    PathSender pathEvents;
    std::vector<Node> shownPath;
    std::shared_ptr<ScrollAnimation> scrollAnimation;
    std::vector<Node> selectionPath;
    std::shared_ptr<ColumnViewType> columnView;
    std::int32_t numInitLists = 3;
};

}  // namespace tarsel::glint::components

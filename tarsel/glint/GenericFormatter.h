// Flow layout of boxes that know their size: rows of a maximum width, filled left to right,
// aligned left, centred or right, each box centred vertically in its row. Works on any item type
// through an access policy that reads x, y, width and height and writes x and y.
#pragma once

#include <algorithm>
#include <limits>
#include <vector>

namespace tarsel::glint::genFormatter {

enum Alignment { LEFT = 0, CENTER = 1, RIGHT = 2 };

/// Access to a rectangle-like item with public `x`, `y`, `width` and `height`; the layout writes
/// the origin.
template <typename T>
struct RectangleAccess {
    using Item = T;
    static double getItemX(const T& r) { return r.x; }
    static double getItemY(const T& r) { return r.y; }
    static double getItemWidth(const T& r) { return r.width; }
    static double getItemHeight(const T& r) { return r.height; }
    static void setItemX(T& r, double v) { r.x = v; }
    static void setItemY(T& r, double v) { r.y = v; }
};

template <typename A>
class GenFlowLayout : public A {
public:
    using Item = typename A::Item;

    GenFlowLayout() = default;
    GenFlowLayout(const GenFlowLayout&) = default;
    GenFlowLayout& operator=(const GenFlowLayout&) = default;
    virtual ~GenFlowLayout() = default;

    virtual int getAlignment() { return alignment; }
    virtual void setAlignment(int a) { alignment = a; }

    /// The item must outlive the layout; it is not owned.
    void addComponent(Item* item) { components.push_back(item); }

    void setWidth(double w) { width = w; }
    double getWidth() const { return width; }
    double getHeight() const { return height; }
    double getHgap() const { return hgap; }
    double getVgap() const { return vgap; }

    /// Places every item, then (with at least one item) replaces `width` and `height` by the size
    /// of the items' bounding box; the origin `x`, `y` stays as it was. The fit test of a box counts the gaps between the boxes already
    /// in the row, not the gap before the new one; the first box of a row always stays in it.
    void layout() {
        if (components.empty()) return;
        const double maxWidth = width;
        std::size_t rowStart = 0;
        double rowWidth = 0.0;
        int rowHeight = 0;
        double cursor = vgap;
        for (std::size_t i = 0; i < components.size(); ++i) {
            const double w = A::getItemWidth(*components[i]);
            const int h = static_cast<int>(A::getItemHeight(*components[i]));
            if (rowWidth == 0.0 || maxWidth >= rowWidth + w) {
                if (rowWidth > 0.0) rowWidth += hgap;
                rowWidth += w;
                rowHeight = std::max(rowHeight, h);
            } else {
                placeRow(rowStart, i, maxWidth - rowWidth, cursor, rowHeight);
                cursor += vgap + rowHeight;
                rowStart = i;
                rowWidth = w;
                rowHeight = h;
            }
        }
        placeRow(rowStart, components.size(), maxWidth - rowWidth, cursor, rowHeight);
        // x and y stay the origin of the next layout: only the block's size is kept.
        double blockX = 0.0;
        double blockY = 0.0;
        computeBounds(blockX, blockY, width, height);
    }

    /// The bounding box of the items where they are now; the outputs stay untouched without items.
    void computeBounds(double& outX, double& outY, double& outWidth, double& outHeight) const {
        if (components.empty()) return;
        double left = std::numeric_limits<double>::max();
        double top = std::numeric_limits<double>::max();
        double right = std::numeric_limits<double>::lowest();
        double bottom = std::numeric_limits<double>::lowest();
        for (const Item* item : components) {
            const double ix = A::getItemX(*item);
            const double iy = A::getItemY(*item);
            left = std::min(left, ix);
            top = std::min(top, iy);
            right = std::max(right, ix + A::getItemWidth(*item));
            bottom = std::max(bottom, iy + A::getItemHeight(*item));
        }
        outX = left;
        outY = top;
        outWidth = right - left;
        outHeight = bottom - top;
    }

    std::vector<Item*> components;
    int alignment = LEFT;
    double hgap = 0.0;
    double vgap = 0.0;
    double x = 0.0;
    double y = 0.0;
    double width = std::numeric_limits<double>::max();
    double height = std::numeric_limits<double>::max();

private:
    void placeRow(std::size_t begin, std::size_t end, double freeSpace, double cursor, int rowHeight) {
        double cx = hgap;
        if (alignment == CENTER)
            cx += freeSpace * 0.5;
        else if (alignment == RIGHT)
            cx += freeSpace;
        for (std::size_t i = begin; i < end; ++i) {
            Item& item = *components[i];
            const double w = A::getItemWidth(item);
            const double h = A::getItemHeight(item);
            A::setItemX(item, x + cx);
            A::setItemY(item, y + cursor + (rowHeight - h) * 0.5);
            cx += w + hgap;
        }
    }
};

/// The type users instantiate, e.g. GenericFormatter<GlyphHelper, GlyphHelperAccess, GenFlowLayout>.
template <typename T, template <typename> class Access, template <typename> class Layout>
class GenericFormatter : public Layout<Access<T>> {};

}  // namespace tarsel::glint::genFormatter

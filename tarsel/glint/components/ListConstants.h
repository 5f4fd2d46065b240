// What lists share beside their element type: the layout orientations, and what a cell renderer
// reads of the list it draws for (its selection colours).
#pragma once

#include <memory>

namespace tarsel::glint {
class IPattern;
}

namespace tarsel::glint::components {

struct ListConstants {
    /// VERTICAL: one column of rows; VERTICAL_WRAP: cells fill a column, then the next;
    /// HORIZONTAL_WRAP: cells fill a row, then the next.
    enum Orientation : int { VERTICAL = 0, VERTICAL_WRAP = 1, HORIZONTAL_WRAP = 2 };
};

class IListColours {
public:
    virtual ~IListColours() = default;
    virtual std::shared_ptr<IPattern> getSelectionBackground() const = 0;
    virtual std::shared_ptr<IPattern> getSelectionForeground() const = 0;
};

}  // namespace tarsel::glint::components

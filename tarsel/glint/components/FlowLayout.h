// The flow layout: lines the visible children up from left to right at their preferred sizes,
// starts a new row when the next child does not fit the container's width, aligns each row left,
// centred or right, centres every child vertically in its row and can line a row up on the
// children's baselines. Children land on whole-number positions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/ALayoutManager.h"

namespace tarsel::glint::components {

class FlowLayout : public ALayoutManager {
public:
    enum Alignment : int { LEFT = 0, CENTER = 1, RIGHT = 2 };

    /// A flow layout with the alignment (any value is kept; unknown ones place rows as LEFT) and
    /// the gaps, its self pointer recorded.
    static std::shared_ptr<FlowLayout> create(int alignment, int hgap, int vgap);

    FlowLayout(int alignment, Coordinate hgap, Coordinate vgap);
    ~FlowLayout() override;
    void layoutContainer(std::shared_ptr<AContainer> container) override;
    Dimension minimumLayoutSize(std::shared_ptr<AContainer> container) override;
    Dimension preferredLayoutSize(std::shared_ptr<AContainer> container) override;
    /// "FlowLayout [hgap=5,vgap=5,align=center]".
    std::string toString() const override;

    /// Places the visible children [first, end) in one row starting at x, y with `width` of free
    /// space; returns the row height.
    virtual int moveComponents(std::shared_ptr<AContainer> container, Coordinate x, Coordinate y, Coordinate width,
                               Coordinate height, int first, int end, bool leftToRight, bool useBaseline,
                               std::vector<int>* ascents, std::vector<int>* descents);
    virtual int getAlignment() const;
    virtual void setAlignment(int alignment);
    virtual Coordinate getHgap() const;
    virtual void setHgap(Coordinate gap);
    virtual Coordinate getVgap() const;
    virtual void setVgap(Coordinate gap);
    virtual void setAlignOnBaseline(bool on);
    virtual bool getAlignOnBaseline() const;

private:
    /// The preferred (or minimum) size of the row of all visible children.
    Dimension layoutSize(const std::shared_ptr<AContainer>& container, bool preferred);

    int align;
    Coordinate hgap;
    Coordinate vgap;
    bool alignOnBaseline = false;
};

}  // namespace tarsel::glint::components

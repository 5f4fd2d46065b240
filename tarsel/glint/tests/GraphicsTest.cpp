// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/Shape.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::testing;
using components::Graphics;
using components::ScratchGraphics;

/// A decorator that writes down the calls that matter to the tests.
struct Recorder : Graphics {
    // Held by reference, so the vector must outlive the recorder and a test can read it at any
    // time. The const queries below can append to it too, because constness of the recorder does
    // not extend to what a reference refers to.
    std::vector<std::string>& log;
    // Tests switch this on after a scope has been built, so that the save succeeds and only the
    // later restore fails.
    bool failRestore = false;
    Recorder(std::shared_ptr<IDrawContext> ctx, std::vector<std::string>& log_) : Graphics(std::move(ctx)), log(log_) {}
    void save() override {
        // Logged before forwarding, so a save that throws still leaves its entry.
        log.push_back("save");
        Graphics::save();
    }
    void restore() override {
        log.push_back("restore");
        // Throws before forwarding, so the state saved on the wrapped context stays there.
        if (failRestore) throw std::runtime_error("broken");
        Graphics::restore();
    }
    bool isFilled() const override {
        log.push_back("isFilled");
        return Graphics::isFilled();
    }
    bool isStroked() const override {
        log.push_back("isStroked");
        return Graphics::isStroked();
    }
    void fill() override {
        log.push_back("fill");
        Graphics::fill();
    }
    void fillPreserve() override {
        log.push_back("fillPreserve");
        Graphics::fillPreserve();
    }
    void stroke() override {
        log.push_back("stroke");
        Graphics::stroke();
    }
};

// Counts how often its path is built. The outline runs along x = 2, so pixel (2, 5) shows the
// stroke while (5, 5) shows only the fill.
struct Square : Shape {
    int built = 0;
    void buildPath(std::shared_ptr<IDrawContext> ctx) override {
        ++built;
        ctx->rect(Rectangle(2, 2, 6, 6));
    }
    Rectangle getBoundingBox(std::shared_ptr<IDrawContext>) override { return {2, 2, 6, 6}; }
    std::string toString() const override { return "Square"; }
};

TEST(Graphics, ForwardsToTheWrappedContext) {
    Canvas c(10, 10);
    auto g = std::make_shared<Graphics>(c.ctx);
    g->setFillColor(ColorRGBA(1, 0, 0, 1));
    g->setFont(Font("serif", 14, Font::SLANT_NORMAL, Font::WEIGHT_BOLD));
    EXPECT_EQ(c.ctx->getFillColor(), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(g->getCurrentFont(), c.ctx->getCurrentFont());
    EXPECT_EQ(g->getSurface(), c.ctx->getSurface());
    g->rect(Rectangle(0, 0, 2, 2));
    g->fill();
    EXPECT_EQ(c.at(1, 1), RED);
    EXPECT_EQ(g->getWrapped(), c.ctx);
    EXPECT_THROW(Graphics(nullptr), tarsel::com::exceptions::IllegalArgumentException);
}

TEST(Graphics, ExceptionsOfTheWrappedContextPassThrough) {
    Canvas c(4, 4);
    Graphics g(c.ctx);
    // Nothing was saved, so the wrapped context refuses the restore.
    EXPECT_THROW(g.restore(), std::runtime_error);
}

TEST(ScratchGraphics, UndoesWhatAPaintScopeDid) {
    Canvas c(10, 10);
    // Kept in a variable because the later check compares shared pointers: the very same dash
    // object must be back, not an equal one.
    auto earlierDash = std::make_shared<Dash>(std::vector<double>{1, 1}, 0);
    c.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));
    c.ctx->setDash(earlierDash);
    {
        ScratchGraphics scope(c.ctx);
        scope.setFillColor(ColorRGBA(1, 0, 0, 1));
        scope.setDash(std::make_shared<Dash>(std::vector<double>{4, 2}, 0));
        scope.clip(Rectangle(0, 0, 5, 5));
        // Moves the rectangle below to pixels 1 and 2 on both axes, still inside the 5 × 5 clip,
        // so (1, 1) turns red.
        scope.translate(Point2D(1, 1));
        scope.rect(Rectangle(0, 0, 2, 2));
        scope.fill();
    }
    EXPECT_EQ(c.at(1, 1), RED);
    EXPECT_EQ(c.ctx->getFillColor(), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(c.ctx->getDash(), earlierDash);
    EXPECT_EQ(c.ctx->clipExtents(), Rectangle(0, 0, 10, 10));
    // Lies outside the scope's clip and sets no colour: green at (9, 9) needs both the old clip
    // and the old fill colour back.
    c.ctx->rect(Rectangle(8, 8, 2, 2));
    c.ctx->fill();
    EXPECT_EQ(c.at(9, 9), GREEN);
}

TEST(ScratchGraphics, ClipRectInsideAScopeKeepsPaintOutside) {
    Canvas c(10, 10);
    {
        ScratchGraphics scope(c.ctx);
        clipRect(scope, Rectangle(20, 20, 5, 5));  // outside: nothing reaches the surface
        scope.setFillColor(ColorRGBA(1, 0, 0, 1));
        scope.rect(Rectangle(0, 0, 10, 10));
        scope.fill();
    }
    EXPECT_EQ(c.inkedPixels(), 0);
    // Set again because the scope's end took its colour back. With the clip gone too, the same
    // rectangle now inks all 10 × 10 pixels.
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    c.ctx->rect(Rectangle(0, 0, 10, 10));
    c.ctx->fill();
    EXPECT_EQ(c.inkedPixels(), 100);
}

TEST(ScratchGraphics, NestedDecoratorsSaveAndRestoreTheInnermostOncePerScope) {
    Canvas c(4, 4);
    std::vector<std::string> log;
    auto recorder = std::make_shared<Recorder>(c.ctx, log);
    auto outer = std::make_shared<Graphics>(recorder);
    {
        ScratchGraphics a(outer);
        { ScratchGraphics b(std::make_shared<Graphics>(outer)); }
    }
    // The scopes stack plain decorators above the recorder, yet each scope adds one save and one
    // restore, the inner pair between the outer.
    EXPECT_EQ(log, (std::vector<std::string>{"save", "save", "restore", "restore"}));
    EXPECT_THROW(c.ctx->restore(), std::runtime_error);  // balanced: nothing left to restore
}

// Scopes nested as deep as a component tree forward to the context itself, not through every
// plain decorator above it; a decorator of another kind stays in the chain.
TEST(ScratchGraphics, AScopeOverPlainDecoratorsForwardsToWhatTheyWrap) {
    Canvas c(4, 4);
    c.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));
    // This scope holds a saved state on the context until it is reset near the end of the test.
    auto outer = std::make_shared<ScratchGraphics>(std::make_shared<Graphics>(c.ctx));
    {
        ScratchGraphics inner(std::make_shared<Graphics>(outer));
        // Skips the plain decorator and the outer scope alike.
        EXPECT_EQ(inner.getWrapped(), c.ctx);
        inner.setFillColor(ColorRGBA(1, 0, 0, 1));
        inner.rect(Rectangle(0, 0, 2, 2));
        inner.fill();
    }
    EXPECT_EQ(c.at(1, 1), RED);
    EXPECT_EQ(c.ctx->getFillColor(), ColorRGBA(0, 1, 0, 1));  // the inner scope's paint undone
    std::vector<std::string> log;
    auto recorder = std::make_shared<Recorder>(c.ctx, log);
    {
        ScratchGraphics overRecorder(std::make_shared<Graphics>(recorder));
        // A recorder overrides calls, so skipping it would lose them and leave the log empty.
        EXPECT_EQ(overRecorder.getWrapped(), recorder);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"save", "restore"}));
    // Gives back the last saved state; without this the restore below would succeed.
    outer.reset();
    EXPECT_THROW(c.ctx->restore(), std::runtime_error);  // every scope restored what it saved
}

// The scope's destructor must swallow the failed restore: a second exception leaving it during
// unwinding would end the program, so the logic_error has to arrive alone.
TEST(ScratchGraphics, AFailingRestoreNeverLeavesTheScope) {
    Canvas c(4, 4);
    std::vector<std::string> log;
    auto recorder = std::make_shared<Recorder>(c.ctx, log);
    EXPECT_THROW(
        {
            ScratchGraphics scope(recorder);
            recorder->failRestore = true;
            throw std::logic_error("painting failed");
        },
        std::logic_error);
    // The recorder still fails here, this time with no exception under way.
    EXPECT_NO_THROW({ ScratchGraphics scope(recorder); });
    EXPECT_EQ(log, (std::vector<std::string>{"save", "restore", "save", "restore"}));
}

TEST(ScratchGraphics, AFailingSaveMakesNoScope) {
    Canvas c(4, 4);
    // An unmatched restore puts a cairo context into a lasting error state, which makes the next
    // save fail.
    EXPECT_THROW(c.ctx->restore(), std::runtime_error);  // the context is now in error
    std::vector<std::string> log;
    auto recorder = std::make_shared<Recorder>(c.ctx, log);
    EXPECT_THROW(ScratchGraphics scope(recorder), std::runtime_error);
    // No restore follows, since an object whose constructor throws is never destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"save"}));
}

TEST(Shape, PaintsDecideWhatIsDrawn) {
    // Both paints are queried before any path is built, so with neither set nothing is built. With
    // both, fillPreserve keeps the path for the stroke, and one build serves the two.
    const struct {
        bool fill, stroke;
        std::vector<std::string> calls;
        int built;
    } cases[] = {
        {false, false, {"isFilled", "isStroked"}, 0},
        {true, false, {"isFilled", "isStroked", "fill"}, 1},
        {false, true, {"isFilled", "isStroked", "stroke"}, 1},
        {true, true, {"isFilled", "isStroked", "fillPreserve", "stroke"}, 1},
    };
    for (const auto& k : cases) {
        Canvas c(10, 10);
        if (k.fill) c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
        if (k.stroke) c.ctx->setStrokeColor(ColorRGBA(0, 0, 1, 1));
        std::vector<std::string> log;
        auto recorder = std::make_shared<Recorder>(c.ctx, log);
        Square square;
        square.draw(recorder);
        EXPECT_EQ(log, k.calls) << k.fill << k.stroke;
        EXPECT_EQ(square.built, k.built);
        EXPECT_FALSE(c.ctx->hasCurrentPoint());  // the path is consumed
        EXPECT_EQ(c.at(5, 5), k.fill ? RED : TRANSPARENT);
        // The stroke is painted after the fill, so blue covers red on the edge.
        EXPECT_EQ(c.at(2, 5), k.stroke ? BLUE : (k.fill ? RED : TRANSPARENT));
    }
}

}  // namespace

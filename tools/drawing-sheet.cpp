// Draws one sheet of every drawing primitive, pattern kind and text style into a PNG file, so
// that a person can look at what the drawing layer produces.
//
//     drawing-sheet [out.png]        (default: drawing-sheet.png)
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/IDrawContext.h"

using namespace tarsel::glint;

namespace {

// The sheet is a grid of 6 by 5 cells, 900 by 650 pixels. The cells drawn in main take 29 of the
// 30 places, which leaves the last place at the bottom right free. A cell with index 30 would
// start at y = 650, just below the image, so a longer sheet needs more rows first.
constexpr int cellWidth = 150, cellHeight = 130, columns = 6, rows = 5;
constexpr double pi = 3.14159265358979323846;

IGlintFactory& factory() { return CairoGlintFactory::getInstance(); }

// Each call makes a new pattern, so a caller can set the extend mode or opacity of its own
// gradient without changing another cell's. The middle stop lies halfway between the two points,
// whatever their distance.
std::shared_ptr<ILinearPattern> rainbow(const Point2D& from, const Point2D& to) {
    auto g = factory().createLinearPattern(from, to);
    g->addColorStop(ColorRGBA("red"), 0.0);
    g->addColorStop(ColorRGBA("gold"), 0.5);
    g->addColorStop(ColorRGBA("royalblue"), 1.0);
    return g;
}

// One cell: a frame, a caption and the drawing, each in a scope of its own.
template <class Draw>
void cell(const std::shared_ptr<IDrawContext>& sheet, int index, const std::string& caption, Draw&& draw) {
    // Cells fill a row from left to right before the next row starts: index 8 gives column 2 and
    // row 1, so its corner is at (300, 130).
    const int column = index % columns, row = index / columns;
    const double x = column * cellWidth, y = row * cellHeight;
    {
        // The inner block ends the frame's graphics before the drawing's are made. The drawing
        // moves by the full x and y again, so a translation left over from the frame would count
        // twice.
        components::ScratchGraphics frame(sheet);
        frame.translate(Point2D(x, y));
        frame.setStrokeColor(ColorRGBA("lightgray"));
        frame.setStrokeWidth(1);
        // A line of width 1 centred on a half coordinate covers exactly one row or column of
        // pixels and stays sharp. The right edge falls at 149.5, inside this cell, so neighbouring
        // frames don't overlap.
        frame.rect(Rectangle(0.5, 0.5, cellWidth - 1, cellHeight - 1));
        frame.stroke();
        frame.setFillColor(ColorRGBA("dimgray"));
        frame.setFont(Font("sans", 10, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
        // The caption's baseline is at y = 122 in the cell, while the drawing area ends at 110, so
        // the clip below keeps a drawing off the caption.
        frame.moveTo(Point2D(6, cellHeight - 8));
        frame.textPath(caption);
        frame.fill();
    }
    auto area = std::make_shared<components::ScratchGraphics>(sheet);
    area->translate(Point2D(x + 10, y + 10));
    // The clip follows the translation because its rectangle is given in the moved coordinates. A
    // drawing therefore has 130 by 100 units from its own origin, and whatever goes beyond them is
    // cut off.
    area->clip(Rectangle(0, 0, cellWidth - 20, cellHeight - 30));
    draw(*area);
}

// Fills the current path and then outlines the same path. A plain fill would use the path up and
// leave nothing to stroke. The stroke comes last, so the inner half of its width covers the edge
// of the fill.
void filledAndStroked(IDrawContext& g) {
    g.fillPreserve();
    g.stroke();
}

}  // namespace

// Draws all the cells into one image in memory and writes it once at the end, so an exception in a
// cell means that no PNG is written. The exit status is 0 when the file was written and 1
// otherwise; arguments after the first are ignored.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "drawing-sheet.png";
    try {
        auto image = factory().createImageSurface(columns * cellWidth, rows * cellHeight);
        auto sheet = factory().createContext(image);
        // A new cairo image starts out transparent, so the white ground has to be painted before
        // the first cell.
        sheet->setFillColor(ColorRGBA("white"));
        sheet->rect(Rectangle(0, 0, columns * cellWidth, rows * cellHeight));
        sheet->fill();
        // The next free place in the grid, which ends as the number of cells reported at the end.
        // A cell inserted between others moves all later ones along by one place.
        int i = 0;

        // ---- primitives ----
        cell(sheet, i++, "lines: butt, round, square", [](IDrawContext& g) {
            g.setStrokeColor(ColorRGBA("black"));
            g.setStrokeWidth(10);
            const IDrawContext::LineCapStyle caps[] = {IDrawContext::LINE_CAP_BUTT, IDrawContext::LINE_CAP_ROUND,
                                                       IDrawContext::LINE_CAP_SQUARE};
            for (int k = 0; k < 3; ++k) {
                g.setLineCap(caps[k]);
                g.moveTo(Point2D(20, 20 + 30 * k));
                g.lineTo(Point2D(110, 20 + 30 * k));
                g.stroke();
            }
            // The thin red guides mark x = 20 and x = 110, where the black lines nominally end.
            // The butt cap stops at the guide; the round and square caps reach 5 units past it,
            // half the line width.
            g.setStrokeColor(ColorRGBA("red"));
            g.setStrokeWidth(1);
            g.moveTo(Point2D(20, 5));
            g.relLineTo(Point2D(0, 90));
            g.moveTo(Point2D(110, 5));
            g.relLineTo(Point2D(0, 90));
            g.stroke();
        });
        cell(sheet, i++, "joins: miter, round, bevel", [](IDrawContext& g) {
            g.setStrokeColor(ColorRGBA("navy"));
            g.setStrokeWidth(9);
            const IDrawContext::LineJoin joins[] = {IDrawContext::LINE_JOIN_MITER, IDrawContext::LINE_JOIN_ROUND,
                                                    IDrawContext::LINE_JOIN_BEVEL};
            // Both sides of a peak belong to one path, since only connected segments get a join.
            // The miter tip rises about 18.6 units above its corner at y = 20, so it just fits
            // below the top of the clip.
            for (int k = 0; k < 3; ++k) {
                g.setLineJoin(joins[k]);
                g.moveTo(Point2D(10 + 40 * k, 80));
                g.lineTo(Point2D(25 + 40 * k, 20));
                g.lineTo(Point2D(40 + 40 * k, 80));
                g.stroke();
            }
        });
        cell(sheet, i++, "rect, rounded rect", [](IDrawContext& g) {
            g.setFillColor(ColorRGBA("lightsteelblue"));
            g.setStrokeColor(ColorRGBA("steelblue"));
            g.setStrokeWidth(2);
            g.rect(Rectangle(5, 10, 50, 70));
            filledAndStroked(g);
            g.roundedRect(Rectangle(70, 10, 55, 70), 14);
            filledAndStroked(g);
        });
        cell(sheet, i++, "arc, arcNegative", [](IDrawContext& g) {
            g.setFillColor(ColorRGBA("khaki"));
            g.setStrokeColor(ColorRGBA("darkgoldenrod"));
            g.setStrokeWidth(3);
            // Starting at the centre makes the arc add a line out to its first point, and closing
            // the path brings it back, which gives a pie slice instead of a segment cut off by a
            // chord.
            g.moveTo(Point2D(35, 50));
            g.arc(Point2D(35, 50), 30, 0, 1.5 * pi);
            g.closePath();
            filledAndStroked(g);
            g.moveTo(Point2D(95, 50));
            // The angles are those of the first shape but are run through the other way, from 0
            // down to -pi/2, so this slice is just the upper right quarter that the first one
            // leaves open.
            g.arcNegative(Point2D(95, 50), 30, 0, 1.5 * pi);
            g.closePath();
            filledAndStroked(g);
        });
        cell(sheet, i++, "curveTo, quadTo", [](IDrawContext& g) {
            g.setStrokeColor(ColorRGBA("purple"));
            g.setStrokeWidth(3);
            g.moveTo(Point2D(5, 80));
            g.curveTo(Point2D(30, -20), Point2D(60, 120), Point2D(125, 20));
            g.stroke();
            g.setStrokeColor(ColorRGBA("seagreen"));
            g.moveTo(Point2D(5, 95));
            g.quadTo(Point2D(65, 0), Point2D(125, 95));
            // Both offsets count from the current point (125, 95), not from each other: the
            // control point is (105, 75) and the end is (85, 95).
            g.relQuadTo(Point2D(-20, -20), Point2D(-40, 0));
            g.stroke();
        });
        cell(sheet, i++, "dashes", [](IDrawContext& g) {
            g.setStrokeColor(ColorRGBA("black"));
            g.setStrokeWidth(3);
            // The lengths alternate between drawn and left out: {15, 3, 3, 3} gives a long dash, a
            // gap, a short dash and a gap, then starts again after 24 units.
            const std::vector<std::vector<double>> dashes = {{10, 5}, {2, 4}, {15, 3, 3, 3}, {-1, 2}};
            for (std::size_t k = 0; k < dashes.size(); ++k) {
                g.setDash(std::make_shared<Dash>(dashes[k], 0));
                const double y = 15.0 + 25.0 * static_cast<double>(k);
                g.moveTo(Point2D(5, y));
                g.lineTo(Point2D(125, y));
                g.stroke();
            }
            g.disableDash();
        });

        // ---- fill rules, paths, transformations ----
        cell(sheet, i++, "fill rules: winding, even-odd", [](IDrawContext& g) {
            g.setFillColor(ColorRGBA("tomato"));
            const FillRule rules[] = {FILL_RULE_WINDING, FILL_RULE_EVEN_ODD};
            for (int k = 0; k < 2; ++k) {
                g.setFillRule(rules[k]);
                const double cx = 32 + 66 * k, cy = 48;
                for (int p = 0; p < 5; ++p) {
                    // The angle starts at the top, as y grows downwards, and moves on by 144
                    // degrees, so each line skips a corner and the five lines cross as a star. The
                    // outline runs twice around the middle pentagon: the winding rule fills it and
                    // the even-odd rule leaves it empty.
                    const double a = -pi / 2 + p * 4 * pi / 5;
                    const Point2D point(cx + 30 * std::cos(a), cy + 30 * std::sin(a));
                    if (p == 0)
                        g.moveTo(point);
                    else
                        g.lineTo(point);
                }
                g.closePath();
                g.fill();
            }
        });
        cell(sheet, i++, "translate, rotate, scale", [](IDrawContext& g) {
            g.setStrokeColor(ColorRGBA("black"));
            g.setStrokeWidth(1);
            for (int k = 0; k < 6; ++k) {
                // ScratchGraphics takes a shared pointer, but the context here is only borrowed,
                // so the empty deleter keeps the pointer from destroying it. A new one for each
                // pass also starts from the cell's own coordinates, so the rotations don't add up.
                components::ScratchGraphics s(std::shared_ptr<IDrawContext>(&g, [](IDrawContext*) {}));
                // The last transformation set acts on the shape first: the rectangle is scaled,
                // then turned about its own centre, then moved to (65, 50). For k = 5 it is 120 by
                // 20 units, turned by 150 degrees.
                s.translate(Point2D(65, 50));
                s.rotate(k * pi / 6);
                s.scale(Point2D(1.0 + 0.1 * k, 0.5));
                s.setFillColor(ColorRGBA(k / 6.0, 0.3, 1 - k / 6.0, 0.5));
                s.rect(Rectangle(-40, -20, 80, 40));
                s.fillPreserve();
                s.stroke();
            }
        });
        cell(sheet, i++, "transform: rotate2D(30)", [](IDrawContext& g) {
            g.translate(Point2D(30, 10));
            g.transform(tarsel::math::rotate2D(30));
            // The gradient is set after the transformation, so its points are in the turned
            // coordinates and the colours run along the rectangle's long side.
            g.setFillPattern(rainbow(Point2D(0, 0), Point2D(80, 0)));
            g.rect(Rectangle(0, 0, 80, 40));
            g.fill();
        });
        cell(sheet, i++, "clip and clipRect", [](IDrawContext& g) {
            g.arc(Point2D(65, 45), 40, 0, 2 * pi);
            g.clip();
            // A further clip in cairo only narrows the one in force, so what remains is the part
            // of the circle between y = 20 and y = 80. Of the 13 bars, those left of x = 25 or
            // right of x = 105 don't show at all.
            clipRect(g, Rectangle(0, 20, 130, 60));
            for (int k = 0; k < 13; ++k) {
                g.setFillColor(ColorRGBA(k % 2 ? "orange" : "teal"));
                g.rect(Rectangle(k * 10, 0, 10, 100));
                g.fill();
            }
        });
        cell(sheet, i++, "copyPath, appendPath", [](IDrawContext& g) {
            g.roundedRect(Rectangle(10, 10, 40, 40), 8);
            // The path is copied before the fill, which uses it up. Appended after the
            // translation, it is read in the moved coordinates, so the square from (10, 10) to
            // (50, 50) is outlined from (70, 40) to (110, 80).
            auto path = g.copyPath();
            g.setFillColor(ColorRGBA("orchid"));
            g.fill();
            g.translate(Point2D(60, 30));
            g.appendPath(path);
            g.setStrokeColor(ColorRGBA("darkorchid"));
            g.setStrokeWidth(3);
            g.stroke();
        });
        cell(sheet, i++, "palette (getNextPaletteColor)", [](IDrawContext& g) {
            for (int k = 0; k < 15; ++k) {
                const int column = k % 5, row = k / 5;
                // The call takes no index, so the order of calls alone settles which square gets
                // which colour.
                g.setFillColor(getNextPaletteColor());
                g.rect(Rectangle(column * 26, row * 32, 24, 30));
                g.fill();
            }
        });

        // ---- patterns ----
        const IPattern::Extend extends[] = {IPattern::EXTEND_NONE, IPattern::EXTEND_PAD, IPattern::EXTEND_REPEAT,
                                            IPattern::EXTEND_REFLECT};
        // Matched to the extend modes by position, so both lists must keep the same order.
        const char* extendNames[] = {"none", "pad", "repeat", "reflect"};
        for (int k = 0; k < 4; ++k) {
            cell(sheet, i++, std::string("linear gradient, ") + extendNames[k], [&](IDrawContext& g) {
                // The gradient covers only x from 40 to 80 of the 130 units filled, which leaves
                // room on both sides to show the extend mode. At x = 90, repeat shows the colour
                // of x = 50 and reflect that of x = 70, while none paints nothing.
                auto gradient = rainbow(Point2D(40, 0), Point2D(80, 0));
                gradient->setExtend(extends[k]);
                g.setFillPattern(gradient);
                g.rect(Rectangle(0, 0, 130, 100));
                g.fill();
            });
        }
        cell(sheet, i++, "radial gradient", [](IDrawContext& g) {
            // The small circle lies off centre but wholly inside the large one, which moves the
            // highlight to the upper left. The shape filled is the large circle itself, so the
            // extend mode plays no part.
            auto radial = factory().createRadialPattern(Point2D(55, 40), 5, Point2D(65, 50), 45);
            radial->addColorStop(ColorRGBA("white"), 0);
            radial->addColorStop(ColorRGBA("deepskyblue"), 0.6);
            radial->addColorStop(ColorRGBA("midnightblue"), 1);
            g.setFillPattern(radial);
            g.arc(Point2D(65, 50), 45, 0, 2 * pi);
            g.fill();
        });
        cell(sheet, i++, "surface pattern, repeat", [](IDrawContext& g) {
            auto tile = factory().createImageSurface(16, 16);
            auto t = factory().createContext(tile);
            // Two opposite quarters of the tile are grey and a third holds the dot. The rest stays
            // transparent, so the white sheet shows through between them when the tile repeats
            // every 16 units.
            t->setFillColor(ColorRGBA("lightgray"));
            t->rect(Rectangle(0, 0, 8, 8));
            t->rect(Rectangle(8, 8, 8, 8));
            t->fill();
            t->setFillColor(ColorRGBA("crimson"));
            t->arc(Point2D(12, 4), 3, 0, 2 * pi);
            t->fill();
            auto pattern = factory().createSurfacePattern(tile);
            pattern->setExtend(IPattern::EXTEND_REPEAT);
            g.setFillPattern(pattern);
            g.roundedRect(Rectangle(5, 5, 120, 90), 20);
            g.fill();
        });
        cell(sheet, i++, "opacity 1, 0.5, 0.2", [](IDrawContext& g) {
            const double opacities[] = {1.0, 0.5, 0.2};
            for (int k = 0; k < 3; ++k) {
                auto gradient = rainbow(Point2D(0, 0), Point2D(0, 90));
                gradient->setOpacity(opacities[k]);
                g.setFillPattern(gradient);
                g.rect(Rectangle(5 + 42 * k, 0, 36, 90));
                g.fill();
                // The black square has the same opacity as the bar beneath it, so the bar shows
                // through it more and more from left to right. Opacity belongs to the pattern, so
                // it is set on both.
                auto solid = factory().createSolidPattern(ColorRGBA("black"));
                solid->setOpacity(opacities[k]);
                g.setFillPattern(solid);
                g.rect(Rectangle(15 + 42 * k, 40, 16, 16));
                g.fill();
            }
        });
        cell(sheet, i++, "drawSurface 1.0 and 0.4", [](IDrawContext& g) {
            // A context made without a surface records what is drawn instead of painting pixels,
            // so one recording can be drawn twice. drawSurface takes no position; the translation
            // places the second copy.
            auto recording = factory().createContext();
            recording->setFillPattern(rainbow(Point2D(0, 0), Point2D(50, 50)));
            recording->arc(Point2D(25, 25), 25, 0, 2 * pi);
            recording->fill();
            g.drawSurface(recording->getSurface(), 1.0);
            g.translate(Point2D(60, 40));
            g.drawSurface(recording->getSurface(), 0.4);
        });

        // ---- text ----
        const struct {
            const char* caption;
            Font font;
        } fonts[] = {
            {"text: normal", Font("arial", 16, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL)},
            {"text: bold", Font("arial", 16, Font::SLANT_NORMAL, Font::WEIGHT_BOLD)},
            {"text: italic", Font("arial", 16, Font::SLANT_ITALIC, Font::WEIGHT_NORMAL)},
            {"text: oblique bold", Font("arial", 16, Font::SLANT_OBLIQUE, Font::WEIGHT_BOLD)},
            {"text: serif, monospace", Font("serif", 16, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL)},
        };
        for (const auto& f : fonts) {
            cell(sheet, i++, f.caption, [&](IDrawContext& g) {
                g.setFont(f.font);
                g.setFillColor(ColorRGBA("black"));
                g.moveTo(Point2D(5, 30));
                g.textPath("Gridwell");
                g.fill();
                // Only the last entry's caption matches, and it changes the face for the second
                // line alone.
                if (std::string(f.caption).find("monospace") != std::string::npos) g.setFontFace("monospace");
                g.moveTo(Point2D(5, 60));
                // The escapes are UTF-8 sequences of two and three bytes for characters beyond
                // ASCII, which keeps the text independent of the source file's encoding.
                g.textPath("0123 \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC");
                g.fill();
                // The ink box of the first line, as textBounds gives it.
                g.setFont(f.font);
                g.moveTo(Point2D(5, 30));
                // The bounds already count from the current point, so the move to the line's start
                // must come first and the box is drawn without adding an offset.
                const Rectangle b = g.textBounds("Gridwell");
                g.setStrokeColor(ColorRGBA(1, 0, 0, 0.6));
                g.setStrokeWidth(1);
                g.rect(b);
                g.stroke();
            });
        }
        cell(sheet, i++, "sizes 8 to 24", [](IDrawContext& g) {
            g.setFillColor(ColorRGBA("darkslategray"));
            double y = 8;
            for (double size : {8.0, 11.0, 14.0, 18.0, 24.0}) {
                g.setFontSize(size);
                // Each baseline moves down by the size of its own line plus 2, giving 18, 31, 47,
                // 67 and 93, so the largest text still ends within the 100 units.
                y += size + 2;
                g.moveTo(Point2D(0, y));
                g.textPath("Size " + std::to_string(static_cast<int>(size)));
                g.fill();
            }
        });
        cell(sheet, i++, "stroked text, gradient fill", [](IDrawContext& g) {
            g.setFont(Font("arial", 34, Font::SLANT_NORMAL, Font::WEIGHT_BOLD));
            // The gradient runs from y = 10 to the baseline at 45, about the height of the
            // letters, so the whole range of colours falls on the text.
            g.setFillPattern(rainbow(Point2D(0, 10), Point2D(0, 45)));
            g.setStrokeColor(ColorRGBA("black"));
            g.setStrokeWidth(1.5);
            g.moveTo(Point2D(2, 45));
            g.textPath("Glint");
            filledAndStroked(g);
            g.setFontSize(14);
            g.setFillColor(ColorRGBA("black"));
            g.moveTo(Point2D(2, 80));
            g.textPath("Bad\xFF name\xC0\xAF ok");  // repaired, drawn with U+FFFD
            g.fill();
        });
        cell(sheet, i++, "copyAreaTo (text scrolled)", [](IDrawContext& g) {
            g.setFillColor(ColorRGBA("darkgreen"));
            g.setFontSize(14);
            for (int k = 0; k < 4; ++k) {
                g.moveTo(Point2D(0, 16 + 20 * k));
                g.textPath("line " + std::to_string(k + 1));
                g.fill();
            }
            auto self = std::shared_ptr<IDrawContext>(&g, [](IDrawContext*) {});
            // The first two lines copied 60 to the right and 10 down (overlapping rows).
            Point2D origin(0, 0), corner(60, 40);
            // The area to copy is given in device coordinates, so both corners are converted in
            // place. In this cell, index 27, they become (460, 530) and (520, 570). The offset
            // needs no conversion, since the cell is only moved and not scaled.
            g.userToDevice(origin);
            g.userToDevice(corner);
            g.copyAreaTo(self, Rectangle(origin, corner), Point2D(60, 10));
        });
        cell(sheet, i++, "measuring context", [](IDrawContext& g) {
            auto measure = factory().createContext();
            measure->setFont(Font("arial", 20, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
            measure->moveTo(Point2D(0, 0));
            measure->textPath("ink box");
            measure->setFillColor(ColorRGBA("black"));
            // Only painted marks count towards the recorded size, so the text has to be filled; a
            // path alone would leave nothing to measure.
            measure->fill();
            const Rectangle ink = measure->getSurface()->getSize();
            g.setFont(Font("arial", 20, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
            g.setFillColor(ColorRGBA("black"));
            g.moveTo(Point2D(10, 40));
            g.textPath("ink box");
            g.fill();
            g.setStrokeColor(ColorRGBA("blue"));
            g.setStrokeWidth(1);
            // The box was measured with the text starting at (0, 0), so its y is negative, above
            // the baseline. Adding (10, 40), where the visible text starts, lays it over the same
            // letters, provided that both use the same font.
            g.rect(Rectangle(10 + ink.x, 40 + ink.y, ink.width, ink.height));
            g.stroke();
        });

        // The result is a cairo status, where 0 means success.
        const int status = image->writeToPng(out);
        if (status != 0) {
            std::cerr << "drawing-sheet: writing " << out << " failed (cairo status " << status << ")\n";
            return 1;
        }
        std::cout << out << ": " << i << " cells, " << factory().getInfoString() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "drawing-sheet: " << e.what() << "\n";
        return 1;
    }
}

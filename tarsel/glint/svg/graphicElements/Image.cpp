/*
 * Draws a picture scaled into a rectangle, reading its file when a draw finds no picture held. A
 * load must pass the folder check before the store reads the path. A failure is kept in a flag, so
 * later draws go straight to the placeholder until setImage clears it. Exceptions end in draw,
 * which lets the rest of the scene go on.
 */
#include "tarsel/glint/svg/graphicElements/Image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "tarsel/glint/CairoGlintFactory.h"

namespace tarsel::glint::svg::graphicElements {

namespace fs = std::filesystem;

std::shared_ptr<Image> Image::create() { return make<Image>(); }

void Image::setImage(std::shared_ptr<ISurface> image) {
    picture = std::move(image);
    // After a null image this lets the next draw try the path again.
    loadFailed = false;
}

namespace {

/// A regular file inside the folder after links are resolved (a named pipe would block the read).
bool readableInside(const std::string& path, const std::string& folder) {
    if (path.empty()) return false;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::absolute(folder.empty() ? "." : folder, ec), ec);
    const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec || !fs::is_regular_file(target, ec)) return false;
    // Compares whole path components, not characters: for the folder /skins/a the file
    // /skins/ab/p.png stops at "a" against "ab" and is refused, though its text begins with the
    // folder's.
    const auto [baseEnd, targetIt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return baseEnd == base.end();
}

// NaN fails the first comparison, so only the infinite case needs the second test.
bool usable(double length) { return length > 0.0 && std::isfinite(length); }

}  // namespace

void Image::load(double pictureWidth, double pictureHeight) {
    picture.reset();
    if (!readableInside(path, folder)) return;
    if (!store) store = std::make_shared<PictureStore>();
    picture = store->load(path, pictureWidth, pictureHeight);
}

void Image::drawPlaceholder(std::shared_ptr<IDrawContext> context) {
    context->setFillColor(ColorRGBA(0, 0, 0, 1));
    context->rect(units::solveRectangle({{x, y}, {width, height}}, context));
    context->fill();
}

void Image::draw(std::shared_ptr<IDrawContext> context) {
    try {
        const Rectangle r = units::solveRectangle({{x, y}, {width, height}}, context);
        if (!usable(r.width) || !usable(r.height) || !std::isfinite(r.x) || !std::isfinite(r.y)) return;
        if (!picture && !loadFailed) {
            try {
                load(r.width, r.height);
            } catch (const std::exception&) {
                picture.reset();  // a corrupt file: the placeholder stands in
            }
            loadFailed = !picture;
        }
        if (!picture) {
            drawPlaceholder(context);
            return;
        }
        const Rectangle size = picture->getSize();
        if (!usable(size.width) || !usable(size.height)) return;
        // The translation comes first so that the scale does not act on r.x and r.y. A 200 by 100
        // picture in a 50 by 50 rectangle gets the factors 0.25 and 0.5.
        context->translate(Point2D(r.x, r.y));
        context->scale(Point2D(r.width / size.width, r.height / size.height));
        context->drawSurface(picture, opacity);
    } catch (const std::exception& e) {
        // The scene goes on without this picture.
        static bool reported = false;
        if (!reported) std::cerr << "svg: a picture could not be drawn: " << e.what() << '\n';
        reported = true;
    }
}

std::shared_ptr<GraphicElement> Image::clone() const {
    auto copy = create();
    static_cast<GraphicElement&>(*copy) = *this;
    copy->x = x;
    copy->y = y;
    copy->width = width;
    copy->height = height;
    copy->path = path;
    copy->folder = folder;
    copy->opacity = opacity;
    copy->store = store;
    copy->picture = picture;
    // A copy of an element whose load failed does not try the file again either.
    copy->loadFailed = loadFailed;
    return copy;
}

}  // namespace tarsel::glint::svg::graphicElements

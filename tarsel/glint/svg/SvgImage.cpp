/*
 * Sets up picture objects and turns references into file paths. The document's directory reaches
 * the object in create, before the reference is set, because the path is built from it at once and
 * not recomputed.
 */
#include "tarsel/glint/svg/SvgImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tarsel/glint/svg/SvgRoot.h"
#include "tarsel/glint/svg/ValueSyntax.h"

namespace tarsel::glint::svg {

SvgImage::SvgImage() : image(graphicElements::Image::create()) {}
SvgImage::~SvgImage() = default;

std::shared_ptr<SvgImage> SvgImage::create(const std::shared_ptr<SvgObject>& root) {
    auto object = make<SvgImage>(root);
    if (const auto documentRoot = std::dynamic_pointer_cast<SvgRoot>(root)) {
        object->directory = documentRoot->getDirectory();
        object->image->folder = object->directory;
        object->image->store = documentRoot->getPictureStore();
    }
    return object;
}

void SvgImage::set(const std::string& value, const OpacityStyle_tag&) {
    double opacity = UNSET_VALUE;
    parseOpacity(value, opacity);
    // An opacity of 1.5 is cut to 1; one that is not finite leaves the picture's value.
    if (std::isfinite(opacity)) image->opacity = std::clamp(opacity, 0.0, 1.0);
}

void SvgImage::set(const std::string& value, const HRef_tag&) {
    // Pictures stay inside the document's folder.
    const std::filesystem::path reference(value);
    bool refused =
        value.empty() || reference.is_absolute() || reference.has_root_name() || value.find('\0') != std::string::npos;
    // Whole parts are compared, so a/../b.png is refused and a..b.png is not.
    for (const auto& part : reference) refused = refused || part == "..";
    // A refusal also clears an earlier path.
    image->path = refused ? std::string() : directory + value;
}

}  // namespace tarsel::glint::svg

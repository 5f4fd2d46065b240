/*
 * Collects style sheet text and gradient stop values. The sheet waits for init, when the elements
 * it applies to have been read; the stop's setters check their input first and leave the earlier
 * value when it is unusable.
 */
#include "tarsel/glint/svg/SvgStyle.h"

#include <algorithm>
#include <cmath>

#include "tarsel/glint/svg/StyleSheet.h"
#include "tarsel/glint/svg/ValueGrammars.h"
#include "tarsel/glint/svg/ValueSyntax.h"

namespace tarsel::glint::svg {

std::shared_ptr<SvgStyle> SvgStyle::create(const std::shared_ptr<SvgObject>& root) { return make<SvgStyle>(root); }
SvgStyle::~SvgStyle() = default;

void SvgStyle::init() { applyStyleSheet(text, getSceneGraph()); }

std::shared_ptr<SvgColorStop> SvgColorStop::create(const std::shared_ptr<SvgObject>& root) {
    return make<SvgColorStop>(root);
}
SvgColorStop::~SvgColorStop() = default;

namespace {

double unitInterval(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

void SvgColorStop::set(const std::string& value, const Opacity_tag&) {
    // The unset value is infinite, so text that parseOpacity leaves unread fails the finite test
    // and the alpha stays.
    double opacity = UNSET_VALUE;
    parseOpacity(value, opacity);
    if (std::isfinite(opacity)) color.alpha() = unitInterval(opacity);
}

void SvgColorStop::set(const ColorRGBA& value, const Color_tag&) {
    // All three channels are tested before one is written, so a colour is never half taken over.
    // The negated form also turns away NaN.
    for (int i = 0; i < 3; ++i)
        if (!(value[i] >= 0.0 && value[i] <= 1.0)) return;
    color.red() = value.red();
    color.green() = value.green();
    color.blue() = value.blue();
}

void SvgColorStop::set(const std::string& value, const Offset_tag&) {
    const std::string_view text = detail::trimmed(value);
    const char* it = text.data();
    double number = 0.0;
    if (!grammar::extractDouble(it, text.data() + text.size(), number) || !std::isfinite(number)) return;
    // The sign must follow the number directly. "50%" and "50" both give 0.5, "0.5%" gives 0.005,
    // and "1" stays 1 because only numbers above 1 count as percentages.
    const bool percent = it != text.data() + text.size() && *it == '%';
    offset = unitInterval(percent || number > 1.0 ? number / 100.0 : number);
}

}  // namespace tarsel::glint::svg

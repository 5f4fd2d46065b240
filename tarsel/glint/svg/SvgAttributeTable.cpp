/*
 * Ties each SVG attribute name to the setter call that takes its value. One registerAttribute line
 * names three types: the value type selects the AttributeValue reader for the text, the tag
 * selects the set overload, and the class says whose setter it is. SvgAttributeValues.h must be
 * included here, because its specializations have to be declared before these templates are first
 * instantiated. All entries go into the policy passed in; SvgBuilder's constructor calls this once
 * its element classes are registered.
 */
#include "tarsel/glint/svg/SvgAttributeTable.h"

#include "tarsel/glint/svg/SvgAttributeValues.h"
#include "tarsel/glint/svg/SvgBasicShapes.h"
#include "tarsel/glint/svg/SvgGradient.h"
#include "tarsel/glint/svg/SvgImage.h"
#include "tarsel/glint/svg/SvgPattern.h"
#include "tarsel/glint/svg/SvgPolyline.h"
#include "tarsel/glint/svg/SvgRect.h"
#include "tarsel/glint/svg/SvgRoot.h"
#include "tarsel/glint/svg/SvgStyle.h"
#include "tarsel/glint/svg/SvgUse.h"

namespace tarsel::glint::svg {

// The tag, not the value, keeps attributes of one class apart: x1 and y2 of SvgLine are both Units
// and differ only in X1_tag and Y2_tag. A new attribute therefore needs a tag struct, a set
// overload taking it and a line here.
void registerSvgAttributes(SvgAttributeSetters& s) {
    using units::Unit;
    using Text = std::string;
    using O = SvgObject;

    s.registerAttribute<Unit, SvgRoot::Width_tag, SvgRoot>("width");
    s.registerAttribute<Unit, SvgRoot::Height_tag, SvgRoot>("height");
    s.registerAttribute<Text, SvgRoot::Viewbox_tag, SvgRoot>("viewBox");

    // Read as a plain number, so whatever follows the number is dropped: "10%" gives 10, and text
    // without a number gives 0.
    s.registerAttribute<double, O::StrokeWidth_tag, O>("stroke-width");
    // Paints stay text because they may be url(#id) references, which are resolved only after all
    // elements are read.
    s.registerAttribute<Text, O::Stroke_tag, O>("stroke");
    s.registerAttribute<Text, O::Fill_tag, O>("fill");
    s.registerAttribute<Text, O::Id_tag, O>("id");
    s.registerAttribute<Text, O::Class_tag, O>("class");
    s.registerAttribute<O::Matrix, O::Transform_tag, O>("transform");
    // As text the opacities arrive as written; read as double, "50%" would become 50 and unusable
    // text 0.
    s.registerAttribute<Text, O::OpacityStyle_tag, O>("opacity");
    s.registerAttribute<Text, O::StrokeOpacityStyle_tag, O>("stroke-opacity");
    s.registerAttribute<Text, O::FillOpacityStyle_tag, O>("fill-opacity");
    // The whole attribute is parsed into one Style and arrives in a single set call, whereas fill
    // or stroke beside it arrive one by one.
    s.registerAttribute<graphicElements::Style, O::Style_tag, O>("style");
    s.registerAttribute<double, O::DashOffsetStyle_tag, O>("stroke-dashoffset");
    s.registerAttribute<Text, O::DashArrayStyle_tag, O>("stroke-dasharray");
    s.registerAttribute<Text, O::FontFamily_tag, O>("font-family");
    s.registerAttribute<double, O::FontSize_tag, O>("font-size");
    // For this and the next three entries, an unknown keyword reaches the setter as -1, the start
    // value of these enumerations.
    s.registerAttribute<Font::Weight, O::FontWeight_tag, O>("font-weight");
    s.registerAttribute<Font::Slant, O::FontStyle_tag, O>("font-style");
    s.registerAttribute<IDrawContext::LineCapStyle, O::StrokeLineCap_tag, O>("stroke-linecap");
    s.registerAttribute<IDrawContext::LineJoin, O::StrokeLineJoin_tag, O>("stroke-linejoin");
    s.registerAttribute<double, O::StrokeMiterLimit, O>("stroke-miterlimit");
    s.registerAttribute<Text, O::UserData_tag, O>("user-data");

    s.registerAttribute<Unit, SvgLine::X1_tag, SvgLine>("x1");
    s.registerAttribute<Unit, SvgLine::Y1_tag, SvgLine>("y1");
    s.registerAttribute<Unit, SvgLine::X2_tag, SvgLine>("x2");
    s.registerAttribute<Unit, SvgLine::Y2_tag, SvgLine>("y2");

    s.registerAttribute<Unit, SvgRect::X_tag, SvgRect>("x");
    s.registerAttribute<Unit, SvgRect::Y_tag, SvgRect>("y");
    s.registerAttribute<Unit, SvgRect::WIDTH_tag, SvgRect>("width");
    s.registerAttribute<Unit, SvgRect::HEIGHT_tag, SvgRect>("height");
    // Corner radii are plain numbers here, while rx and ry of the ellipse below are Units.
    s.registerAttribute<double, SvgRect::RX_tag, SvgRect>("rx");
    s.registerAttribute<double, SvgRect::RY_tag, SvgRect>("ry");

    s.registerAttribute<Unit, SvgText::X_tag, SvgText>("x");
    s.registerAttribute<Unit, SvgText::Y_tag, SvgText>("y");

    s.registerAttribute<graphicElements::pathInstruction::PathInstructions, SvgPath::D_tag, SvgPath>("d");

    s.registerAttribute<Unit, SvgCircle::CX_tag, SvgCircle>("cx");
    s.registerAttribute<Unit, SvgCircle::CY_tag, SvgCircle>("cy");
    s.registerAttribute<Unit, SvgCircle::R_tag, SvgCircle>("r");

    s.registerAttribute<Unit, SvgEllipse::CX_tag, SvgEllipse>("cx");
    s.registerAttribute<Unit, SvgEllipse::CY_tag, SvgEllipse>("cy");
    s.registerAttribute<Unit, SvgEllipse::RX_tag, SvgEllipse>("rx");
    s.registerAttribute<Unit, SvgEllipse::RY_tag, SvgEllipse>("ry");

    // The prefix is part of the matched name, here and for SvgImage.
    s.registerAttribute<Text, SvgUse::HRef_tag, SvgUse>("xlink:href");

    // The numbers come as one flat list; nothing in the type pairs them into x and y.
    s.registerAttribute<std::list<double>, SvgPolyline::Points_tag, SvgPolyline>("points");
    s.registerAttribute<std::list<double>, SvgPolygon::Points_tag, SvgPolygon>("points");

    s.registerAttribute<Unit, SvgImage::X_tag, SvgImage>("x");
    s.registerAttribute<Unit, SvgImage::Y_tag, SvgImage>("y");
    s.registerAttribute<Unit, SvgImage::Width_tag, SvgImage>("width");
    s.registerAttribute<Unit, SvgImage::Height_tag, SvgImage>("height");
    s.registerAttribute<Text, SvgImage::HRef_tag, SvgImage>("xlink:href");

    s.registerAttribute<Unit, SvgLinearGradient::X1_tag, SvgLinearGradient>("x1");
    s.registerAttribute<Unit, SvgLinearGradient::Y1_tag, SvgLinearGradient>("y1");
    s.registerAttribute<Unit, SvgLinearGradient::X2_tag, SvgLinearGradient>("x2");
    s.registerAttribute<Unit, SvgLinearGradient::Y2_tag, SvgLinearGradient>("y2");

    s.registerAttribute<Unit, SvgRadialGradient::CX_tag, SvgRadialGradient>("cx");
    s.registerAttribute<Unit, SvgRadialGradient::CY_tag, SvgRadialGradient>("cy");
    s.registerAttribute<Unit, SvgRadialGradient::FX_tag, SvgRadialGradient>("fx");
    s.registerAttribute<Unit, SvgRadialGradient::FY_tag, SvgRadialGradient>("fy");
    s.registerAttribute<Unit, SvgRadialGradient::R_tag, SvgRadialGradient>("r");

    // The offset and the opacity keep their text: "50%" and "0.5" are both one half.
    s.registerAttribute<Text, SvgColorStop::Offset_tag, SvgColorStop>("offset");
    // Unlike fill, a stop's color is parsed at once, so unusable text arrives as opaque black.
    s.registerAttribute<ColorRGBA, SvgColorStop::Color_tag, SvgColorStop>("stop-color");
    s.registerAttribute<Text, SvgColorStop::Opacity_tag, SvgColorStop>("stop-opacity");

    s.registerAttribute<Unit, SvgPattern::X_tag, SvgPattern>("x");
    s.registerAttribute<Unit, SvgPattern::Y_tag, SvgPattern>("y");
    s.registerAttribute<Unit, SvgPattern::Width_tag, SvgPattern>("width");
    s.registerAttribute<Unit, SvgPattern::Height_tag, SvgPattern>("height");
    // The reader is chosen by value type alone, so patternTransform needs a type of its own to get
    // readPatternTransform instead of the readTransform that Matrix3 gets.
    s.registerAttribute<SvgPatternMatrix, SvgPattern::Transform_tag, SvgPattern>("patternTransform");
}

}  // namespace tarsel::glint::svg

// ctest-label: subsystem-15
// Reading whole documents: the reader's rules (tags, attributes, order, the root, directories),
// gradients, style elements and style-sheet files, the image drawable, the resource manager's SVG
// images, and documents built to hurt (entities, deep nesting, pipes, paths out of the folder).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <fstream>

#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/svg/Image.h"
#include "tarsel/glint/svg/SvgAttributeTable.h"
#include "tarsel/glint/svg/SvgBasicShapes.h"
#include "tarsel/glint/svg/SvgBuilder.h"
#include "tarsel/glint/svg/SvgGradient.h"
#include "tarsel/glint/svg/SvgPattern.h"
#include "tarsel/glint/svg/SvgRect.h"
#include "tarsel/glint/svg/graphicElements/Image.h"
#include "tarsel/glint/svg/graphicElements/RefElement.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/glint/testing/PixelHelpers.h"
#include "tarsel/glint/testing/SmallPng.h"
#include "tarsel/xml/XmlDocument.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using namespace tarsel::glint::svg::graphicElements;
using tarsel::glint::testing::Canvas;
namespace fs = std::filesystem;

using Folder = tarsel::com::testing::TempFolder;
using tarsel::com::testing::fileText;

// Builds documents from short strings or temporary folders and checks them by the objects read, by
// the styles and patterns resolved for them, and by the pixels they draw. Text goes through read,
// files through buildFromFile; both give a root that holds the object list and the scene graph.
// Objects are listed children first, and the numeric indexes in the tests rely on that order, so
// adding an element to a document shifts them. Tests that look into the picture store draw the
// root first and read its counters afterwards. Limits are checked through what is left of a
// budget, or through time bounds wide enough for slow machines.
std::shared_ptr<SvgRoot> read(const std::string& text) { return SvgBuilder().buildFromString(text); }

// Walks from the start of the list to entry i. The range check comes first because advancing an
// iterator past the end is undefined; a wrong index then fails the test with its number in the
// message.
std::shared_ptr<SvgObject> objectAt(const std::shared_ptr<SvgRoot>& root, std::size_t i) {
    if (i >= root->getObjects().size()) throw std::out_of_range("no object " + std::to_string(i));
    return *std::next(root->getObjects().begin(), static_cast<std::ptrdiff_t>(i));
}

// An object without a graphic element still gets an entry, "-", so a position in this list is also
// the index to give to objectAt.
std::vector<std::string> tagsOf(const std::shared_ptr<SvgRoot>& root) {
    std::vector<std::string> out;
    for (const auto& o : root->getObjects()) {
        const auto element = o->getGraphicElement();
        out.push_back(element ? root->getSceneGraph()->getTagName(element) : "-");
    }
    return out;
}

// Pixels that nothing paints keep alpha 0, which is how the tests tell "not drawn" from "drawn in
// black".
Canvas drawn(const std::shared_ptr<SvgRoot>& root, int w, int h) {
    Canvas c(w, h);
    root->getSceneGraph()->draw(c.ctx);
    return c;
}

TEST(SvgReader, TagsInAnyCaseAttributesExact) {
    const auto root = read(
        "<svg width='20' height='10'><RECT width='10' height='10' Fill='red'/>"
        "<Rect x='10' width='10' height='10' fill='lime' WIDTH='1'/></svg>");
    // Tag names match in any case but are kept as written. The second shape's WIDTH='1' is not
    // read as width: if it were, the shape would cover only x 10 to 11 and the pixel at x 15 would
    // be empty.
    ASSERT_EQ(root->getObjects().size(), 2u);
    EXPECT_EQ(tagsOf(root), (std::vector<std::string>{"RECT", "Rect"}));
    const Canvas c = drawn(root, 20, 10);
    EXPECT_EQ(c.at(5, 5).a, 0);  // "Fill" is not "fill" (and a text document has no initial fill)
    EXPECT_EQ(c.at(15, 5), tarsel::glint::testing::GREEN);
}

TEST(SvgReader, UnregisteredTagsAreSkippedWithTheirSubtree) {
    const auto root = read(
        "<svg><foreignObject><rect width='5' height='5'/></foreignObject><g><unknown/><circle r='1'/></g>"
        "<!-- a comment --><tspan/></svg>");
    // The rect is lost with the foreignObject around it, whereas the circle survives because its
    // unknown neighbour is only a sibling. A comment node and the tspan add no object either.
    EXPECT_EQ(tagsOf(root), (std::vector<std::string>{"circle", "g"}));
}

TEST(SvgReader, ObjectsAreAnnouncedDeepestFirst) {
    const auto root = read("<svg><g><rect/></g><circle/><defs><g><line/></g></defs></svg>");
    // Each element is listed after its children, and siblings keep their document order: rect
    // before its g, then circle, then line, g and defs. The root is not in the list; it is reached
    // through getGraphicElement on the root itself.
    EXPECT_EQ(tagsOf(root), (std::vector<std::string>{"rect", "g", "circle", "line", "g", "defs"}));
    EXPECT_EQ(root->getSceneGraph()->getTagName(root->getGraphicElement()), "svg");
}

TEST(SvgReader, TheTopElementIsTheRootWhateverItsTag) {
    const auto root = read("<drawing width='30' height='40'><rect width='2' height='2'/></drawing>");
    EXPECT_EQ(root->getBounds(), Rectangle(0, 0, 30, 40));
    EXPECT_EQ(root->getSceneGraph()->getTagName(root->getGraphicElement()), "drawing");
    EXPECT_EQ(root->getObjects().size(), 1u);
}

TEST(SvgReader, ANestedSvgIsAContainer) {
    const auto root =
        read("<svg width='20' height='20'><svg width='500' id='n'><rect width='4' height='4' fill='red'/></svg></svg>");
    // The inner svg's width of 500 must stay with the inner object. The outer bounds keep the 20
    // from the top element.
    EXPECT_EQ(root->getBounds().width, 20);
    // The nested svg is the last object, since its rect is announced before it.
    const auto nested = std::dynamic_pointer_cast<SvgRoot>(root->getObjects().back());
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->getBounds().width, 500);
    EXPECT_EQ(drawn(root, 20, 20).at(2, 2), tarsel::glint::testing::RED);
}

TEST(SvgReader, DefsAreFoundByIdButNotDrawn) {
    const auto root = read(
        "<svg><defs><rect id='hidden' width='10' height='10' fill='red'/></defs>"
        "<rect x='10' width='10' height='10' fill='url(#g)'/>"
        "<linearGradient id='g'><stop offset='0' stop-color='blue'/><stop offset='1' "
        "stop-color='blue'/></linearGradient>"
        "</svg>");
    // Ids are looked up with their leading '#', the same form that references use. The gradient
    // stands after the rect that is filled with it, so references can only be resolved once the
    // whole document has been read.
    EXPECT_TRUE(root->getSceneGraph()->getElementById("#hidden"));
    const Canvas c = drawn(root, 20, 10);
    EXPECT_EQ(c.at(5, 5).a, 0);
    EXPECT_EQ(c.at(15, 5), tarsel::glint::testing::BLUE);
}

TEST(SvgReader, ElementTextAndStyleElements) {
    const auto root = read(
        "<svg><style>.k { fill: #00ff00 } rect { stroke: red }</style>"
        "<rect class='k' width='10' height='10'/><text x='1' y='9'><!--c-->skipped</text></svg>");
    // Index 1, because the style element is an object too and comes first.
    const auto rect = objectAt(root, 1);
    const Style s = root->getSceneGraph()->getStyle(rect->getGraphicElement());
    // Both rules match the rect, and each supplies the property that the other leaves out: the
    // class rule the fill, the tag rule the stroke.
    EXPECT_EQ(s.getFillPattern()->getColor(), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(s.getStrokePattern()->getColor(), ColorRGBA(1, 0, 0, 1));
    const auto text = std::dynamic_pointer_cast<Text>(objectAt(root, 2)->getGraphicElement());
    // Text that follows a comment is not collected: with a comment as the first node, the
    // element's text stays empty.
    EXPECT_EQ(text->text, "");
}

TEST(SvgReader, GradientsDrawTheirEndColours) {
    const auto root = read(
        "<svg width='100' height='40'>"
        "<rect width='100' height='20' fill='url(#lin)'/>"
        "<rect y='20' width='40' height='20' fill='url(#rad)'/>"
        "<linearGradient id='lin'><stop offset='0%' stop-color='red'/><stop offset='100%' "
        "stop-color='blue'/></linearGradient>"
        "<radialGradient id='rad'><stop offset='0' stop-color='lime'/><stop offset='1' "
        "stop-color='black'/></radialGradient>"
        "</svg>");
    const Canvas c = drawn(root, 100, 40);
    // Pixel centres lie slightly inside the ends of the gradient, so the bounds leave some room.
    // At x = 1.5 of 100 the mix is 1.5 percent blue, about 4 of 255, with red near 251; x = 98 is
    // the mirror image.
    EXPECT_GT(c.at(1, 10).r, 240);
    EXPECT_LT(c.at(1, 10).b, 15);
    EXPECT_GT(c.at(98, 10).b, 240);
    EXPECT_LT(c.at(98, 10).r, 15);
    EXPECT_GT(c.at(20, 30).g, 200);  // the centre of the radial paint
    EXPECT_LT(c.at(0, 20).g, 80);    // its corner, beyond the end circle
    // Two references make two patterns.
    const auto a = root->getObjects().front()->getGraphicElement();
    EXPECT_NE(root->getSceneGraph()->getStyle(a).getFillPattern(),
              root->getSceneGraph()->getStyle(objectAt(root, 1)->getGraphicElement()).getFillPattern());
}

TEST(SvgReader, GradientDefaultsAndStopsInDocumentOrder) {
    const auto root = read(
        "<svg><linearGradient id='l'><stop offset='1' stop-color='red'/><stop offset='0.5' "
        "stop-opacity='0.5'/></linearGradient>"
        "<radialGradient id='r' cx='30%'/></svg>");
    // The two stops are objects 0 and 1, which puts the linear gradient at 2 and the radial one at
    // 3.
    const auto linear = std::dynamic_pointer_cast<SvgLinearGradient>(objectAt(root, 2));
    ASSERT_TRUE(linear);
    ASSERT_EQ(linear->getColorStops().size(), 2u);
    // Stops are neither sorted nor clamped to rising offsets: the one at 1 stays ahead of the one
    // at 0.5. A stop without stop-color is black, here with its stop-opacity of 0.5 as alpha.
    EXPECT_EQ(boost::get<1>(linear->getColorStops()[0]), 1.0);
    EXPECT_EQ(boost::get<0>(linear->getColorStops()[1]), ColorRGBA(0, 0, 0, 0.5));
    const auto pattern = std::dynamic_pointer_cast<ILinearPattern>(linear->createPattern());
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->getLinearPoints().start, Point2D(0, 0));
    EXPECT_EQ(pattern->getLinearPoints().end, Point2D(100, 0));
    const auto radial = std::dynamic_pointer_cast<IRadialPattern>(
        std::dynamic_pointer_cast<SvgRadialGradient>(objectAt(root, 3))->createPattern());
    ASSERT_TRUE(radial);
    // Only centre1 follows cx. With no focal point given, centre0 stays at its default of 50, 50
    // and does not move along to 30.
    EXPECT_EQ(radial->getRadialCircles().centre0, Point2D(50, 50));
    EXPECT_EQ(radial->getRadialCircles().centre1, Point2D(30, 50));
}

TEST(SvgReader, EntitiesAndDoctypesAreNotExpanded) {
    // A document type with declarations of its own is refused; an entity it would declare stays
    // as written, which no reader takes for a colour.
    EXPECT_THROW(read("<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY big 'red'>]><svg/>"), tarsel::xml::XmlException);
    const auto root = read(
        "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>"
        "<svg><rect width='2' height='2' fill='&big;'/><rect fill='&#x72;ed'/></svg>");
    const auto rect = root->getObjects().front();
    // A fill that cannot be read as a colour leaves the property unset, and as nothing else was
    // set, the element has no style entry at all.
    EXPECT_FALSE(root->getSceneGraph()->getStyleRef(rect->getGraphicElement()));
    const auto own = root->getSceneGraph()->getStyleRef(objectAt(root, 1)->getGraphicElement());
    ASSERT_TRUE(own);  // XML's own character references are read
    EXPECT_EQ(own->getFillPattern()->getColor(), ColorRGBA(1, 0, 0, 1));
}

TEST(SvgReader, BadDocumentsThrow) {
    for (const char* text : {"", "not xml", "<svg><rect></svg>", "<?xml version='1.0'?>", "<!-- only -->"})
        EXPECT_THROW(read(text), tarsel::xml::XmlException) << text;
    std::string deep;
    // 100000 open levels must end in an XmlException and must not use up the call stack. The 200
    // closed levels below mark the other side: a depth limit has to let those through.
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    EXPECT_THROW(read("<svg>" + deep), tarsel::xml::XmlException);
    std::string nested = "<svg>";
    for (int i = 0; i < 200; ++i) nested += "<g>";
    for (int i = 0; i < 200; ++i) nested += "</g>";
    EXPECT_NO_THROW(read(nested + "</svg>"));
}

TEST(SvgReader, DocumentDirectories) {
    Folder folder;
    const std::string file = folder.write("skins/knob.svg", "<svg width='1' height='1'/>");
    // A file's directory ends in a slash. Text has no place on disk, so its directory is the empty
    // string.
    EXPECT_EQ(SvgBuilder().buildFromFile(file)->getDirectory(), (folder.path / "skins").string() + "/");
    EXPECT_EQ(read("<svg/>")->getDirectory(), "");
}

TEST(SvgReader, StyleSheetFilesComeAfterStyleElements) {
    Folder folder;
    folder.write("skin.css", "rect { fill: blue; stroke: red }\n.a\n{ stroke-width: 7 }");
    // The processing instruction is broken over two lines on purpose: the href has to be found
    // behind a line break as well.
    const std::string file =
        folder.write("skin.svg",
                     "<?xml version='1.0'?>\n<?xml-stylesheet type='text/css'\n href='skin.css'?>\n"
                     "<svg><style>rect { fill: lime }</style><rect class='a' width='2' height='2'/></svg>");
    const auto root = SvgBuilder().buildFromFile(file);
    const Style s = root->getSceneGraph()->getStyle(objectAt(root, 1)->getGraphicElement());
    // Both sources have a rule for rect that sets the fill. The style element's lime wins over the
    // sheet's blue, while the stroke, which only the sheet sets, still comes through.
    EXPECT_EQ(s.getFillPattern()->getColor(), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(s.getStrokePattern()->getColor(), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(s.getStrokeWidth(), 7);  // the sheet's line break is kept: ".a" stays a selector
}

TEST(SvgReader, StyleSheetsOutsideTheFolderAreRefused) {
    Folder folder;
    folder.write("outside.css", "rect { fill: red }");
    folder.write("in/ok.css", "");
    // Four ways for a reference to fail: climbing out with "..", an absolute path, a file that
    // does not exist, and a path that goes down one folder and then up two.
    for (const std::string& name : std::vector<std::string>{"../outside.css", (folder.path / "outside.css").string(),
                                                            "missing.css", "sub/../../outside.css"}) {
        const std::string file =
            folder.write("in/doc.svg", "<?xml-stylesheet href='" + name + "'?><svg><rect width='1' height='1'/></svg>");
        try {
            SvgBuilder().buildFromFile(file);
            ADD_FAILURE() << name << " was read";
        } catch (const std::runtime_error& e) {
            // A sheet that is missing and one that lies outside give the same message. It joins
            // the document's folder and the name as written in the document, not a resolved path.
            EXPECT_EQ(std::string(e.what()), "loading " + (folder.path / "in").string() + "/" + name + " failed.");
        }
    }
    // A link inside the folder that leads out of it is refused as well.
    fs::create_symlink(folder.path / "outside.css", folder.path / "in" / "link.css");
    const std::string linked = folder.write("in/doc.svg", "<?xml-stylesheet href='link.css'?><svg/>");
    EXPECT_THROW(SvgBuilder().buildFromFile(linked), std::runtime_error);
    // An empty sheet is read and changes nothing; a document read from text reads no file.
    const std::string empty = folder.write("in/doc.svg", "<?xml-stylesheet href='ok.css'?><svg/>");
    EXPECT_NO_THROW(SvgBuilder().buildFromFile(empty));
    // The same kind of reference that throws for a file is ignored here, because a document read
    // from text loads no sheet.
    EXPECT_NO_THROW(read("<?xml-stylesheet href='../outside.css'?><svg/>"));
}

TEST(SvgReader, StyleSheetReferences) {
    // The reference is found by searching the text, not by parsing it. After "xml-stylesheet" the
    // next href counts, even one in a later element (c.png). Blanks after the equals sign are
    // skipped. The value must open with a quote and ends at the next quote of either kind, so
    // d.css may close with the other one and the last case stops at "x href=". An empty result
    // means that there is no sheet.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<?xml-stylesheet href='a.css'?>", "a.css"},
        {"<?xml-stylesheet type='text/css' href=  \"b.css\"?>", "b.css"},
        {"<?xml-stylesheet?><image href='c.png'/>", "c.png"},
        {"xml-stylesheet href='d.css\"", "d.css"},
        {"<?xml-stylesheet href=e.css?>", ""},
        {"<svg href='a'/>", ""},
        {"<?xml-stylesheet href='' ?>", ""},
        {"<?xml-stylesheet href='x href='y.css'", "x href="},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(findStyleSheetReference(text), expected) << text;
}

TEST(SvgReader, PipesAndFoldersAreNotRead) {
    Folder folder;
    const std::string fifo = (folder.path / "pipe.svg").string();
    // Opening a pipe for reading normally waits until somebody writes to it. Nobody does here, so
    // a reader that opened it in the plain way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(SvgBuilder().buildFromFile(fifo), tarsel::xml::XmlException);
    EXPECT_THROW(SvgBuilder().buildFromFile(folder.path.string()), tarsel::xml::XmlException);
    EXPECT_THROW(SvgBuilder().buildFromFile((folder.path / "missing.svg").string()), tarsel::xml::XmlException);
}

TEST(SvgImageDrawable, AMissingFileLeavesTheFallbackAndThrows) {
    // A new image already holds a built-in document of 50 by 50, and a failed loadFile leaves that
    // in place, so the object can still be measured, drawn and scaled.
    const auto image = svg::Image::create();
    EXPECT_THROW(image->loadFile("/nonexistent/gw.svg"), std::exception);
    EXPECT_EQ(image->getBoundingBox(nullptr), Rectangle(0, 0, 50, 50));
    EXPECT_EQ(image->toString(), "svg.Image");
    Canvas c(30, 20);
    image->draw(c.ctx);
    EXPECT_EQ(c.at(0, 0), tarsel::glint::testing::BLACK);
    EXPECT_EQ(c.at(29, 19), tarsel::glint::testing::BLACK);  // 100% of the clip
    image->setSize(Dimension(100, 100), true);
    const auto m = image->getSceneGraph()->getTransformation(image->getSceneGraph()->getRootElement());
    // 100 asked for, divided by the fallback's own 50, gives a scale of 2 on both axes.
    EXPECT_EQ(m(0, 0), 2);
    EXPECT_EQ(m(1, 1), 2);
}

TEST(SvgImageDrawable, SetSize) {
    const auto image = svg::Image::create();
    image->loadString("<svg width='100' height='50'><rect width='10' height='10'/></svg>");
    // A width of 0 would lead to a scale of 0, so the call sets no transformation. The null
    // reference also shows that no identity matrix is stored in its place.
    image->setSize(Dimension(0, 100), true);
    EXPECT_EQ(image->getSceneGraph()->getTransformationRef(image->getSceneGraph()->getRootElement()), nullptr);
    // Without stretching, the size is taken without scaling the root element.
    image->setSize(Dimension(200, 200), false);
    EXPECT_EQ(image->getSceneGraph()->getTransformationRef(image->getSceneGraph()->getRootElement()), nullptr);
    image->setSize(Dimension(200, 200), true);
    const auto m = image->getSceneGraph()->getTransformation(image->getSceneGraph()->getRootElement());
    // Each axis is scaled by itself, without keeping the proportions: 200 / 100 = 2 across and 200
    // / 50 = 4 down.
    EXPECT_EQ(m(0, 0), 2);
    EXPECT_EQ(m(1, 1), 4);
    // A document without a size is never scaled by it.
    const auto sizeless = svg::Image::create();
    sizeless->loadString("<svg/>");
    sizeless->setSize(Dimension(10, 10), true);
    EXPECT_EQ(sizeless->getSceneGraph()->getTransformationRef(sizeless->getSceneGraph()->getRootElement()), nullptr);
    // A failed text load keeps the document.
    EXPECT_THROW(image->loadString("<svg"), tarsel::xml::XmlException);
    // The box is that of the document before the failed load, in its own units: the earlier
    // stretch to 200 by 200 does not show in it.
    EXPECT_EQ(image->getBoundingBox(nullptr), Rectangle(0, 0, 100, 50));
}

// A component repaints only its dirty rectangle, and percentages are shares of the clip: a sized
// document must still draw with the lengths of its whole size there, stretched or not, wherever
// the component lies.
TEST(SvgImageDrawable, APartOfASizedDocumentKeepsTheWholeSizesLengths) {
    struct Case {
        bool stretch;
        Point2D origin;
    };
    for (const Case& c : {Case{false, {0, 0}}, Case{true, {0, 0}}, Case{true, {10, 20}}}) {
        SCOPED_TRACE(::testing::Message() << "stretch " << c.stretch << " at " << c.origin);
        const auto image = svg::Image::create();
        image->loadString("<svg width='50' height='50'><rect width='100%' height='100%' fill='red'/></svg>");
        // Both ways have to fill 200 by 100. Stretched, the document's 50 by 50 is scaled by 4 and
        // 2; not stretched, its percentages are shares of the new size.
        image->setSize(Dimension(200, 100), c.stretch);
        // Large enough for the 200 by 100 picture at the furthest origin, which ends at 210, 120.
        Canvas canvas(220, 130);
        canvas.ctx->translate(c.origin);
        canvas.ctx->clip(Rectangle(150, 60, 20, 20));  // the dirty rectangle, far from the origin
        image->draw(canvas.ctx);
        // The middle of the clip, measured from the origin. If 100% meant the clip's 20 units, the
        // rect would end at 20, or at 80 by 40 when stretched, and would never reach 160, 70.
        EXPECT_EQ(canvas.at(static_cast<int>(c.origin.x()) + 160, static_cast<int>(c.origin.y()) + 70),
                  tarsel::glint::testing::RED);
        EXPECT_EQ(canvas.at(static_cast<int>(c.origin.x()) + 5, static_cast<int>(c.origin.y()) + 5).a, 0);  // clipped
    }
}

TEST(SvgResourceImages, SvgFilesFromAStylesFolder) {
    Folder folder;
    folder.write("styles/default/knob.svg", "<svg width='12' height='8'><rect width='6' height='8' fill='red'/></svg>");
    folder.write("outside.svg", "<svg width='4' height='4'/>");
    fs::create_symlink(folder.path / "outside.svg", folder.path / "styles" / "link.svg");
    FileResourceManager manager;
    // From here on, names such as "default/knob.svg" are relative to the styles folder.
    manager.setHomeDir((folder.path / "styles").string());
    EXPECT_THROW(manager.createImage("default/knob.svg"), std::exception);  // no loader installed
    installSvgImageLoader(manager);
    // The same name threw a moment ago, so it is the installed loader that makes SVG files
    // readable to the manager.
    ASSERT_TRUE(manager.loadImage("Knob", "default/knob.svg"));
    const auto image = std::dynamic_pointer_cast<IImageSurface>(manager.getImage("Knob"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Rectangle(0, 0, 12, 8));
    EXPECT_EQ(Canvas::pixelOf(*image, 2, 2), tarsel::glint::testing::RED);
    // The surface has the document's 12 by 8 size, but the rect is only 6 wide, so the right half
    // stays transparent.
    EXPECT_EQ(Canvas::pixelOf(*image, 9, 2).a, 0);
    // Both names lead to the same file outside the home folder, one through a link and one through
    // "..", and neither may be loaded.
    EXPECT_THROW(manager.createImage("link.svg"), std::exception);
    EXPECT_THROW(manager.createImage("../outside.svg"), std::exception);
}

// ---- pictures ----

/// A PNG of the size, red on its left half and blue on its right.
void writePng(const std::string& file, int w, int h) {
    auto& factory = CairoGlintFactory::getInstance();
    const auto image = factory.createImageSurface(w, h);
    const auto ctx = factory.createContext(image);
    ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    ctx->rect(Rectangle(0, 0, w / 2.0, h));
    ctx->fill();
    ctx->setFillColor(ColorRGBA(0, 0, 1, 1));
    ctx->rect(Rectangle(w / 2.0, 0, w / 2.0, h));
    ctx->fill();
    // A fatal assertion in a helper returns only from the helper, so the calling test goes on. It
    // marks the test as failed, and the picture's checks further down then fail as well.
    ASSERT_EQ(image->writeToPng(file), 0);
}

TEST(SvgPictures, PngAndSvgPicturesAreStretchedIntoTheirRectangles) {
    Folder folder;
    folder.write("pics/b.svg", "<svg width='10' height='10'><rect width='10' height='10' fill='lime'/></svg>");
    // The content starts with a PNG signature, so the failure comes while decoding it and not from
    // an unknown kind of file.
    folder.write("broken.png", "\x89PNG\r\n\x1a\n truncated");
    fs::create_directories(folder.path / "pics");
    writePng((folder.path / "pics" / "a.png").string(), 40, 20);  // drawn 1:1, so corners stay sharp
    const std::string doc =
        folder.write("skin.svg",
                     "<svg width='100' height='60'>"
                     "<image x='10' y='10' width='40' height='20' xlink:href='pics/a.png'/>"
                     "<image x='60' y='10' width='20' height='20' xlink:href='pics/b.svg' opacity='0.5'/>"
                     "<image x='10' y='40' width='10' height='10' xlink:href='broken.png'/>"
                     "<image x='30' y='40' width='10' height='10' xlink:href='../outside.png'/>"
                     "<image x='50' y='40' width='0' height='10' xlink:href='pics/a.png'/>"
                     "<rect x='90' y='50' width='5' height='5' fill='red'/></svg>");
    const auto root = SvgBuilder().buildFromFile(doc);
    const auto picture =
        std::dynamic_pointer_cast<graphicElements::Image>(root->getObjects().front()->getGraphicElement());
    ASSERT_TRUE(picture);
    // The path in the document is joined to the document's own folder when it is read, so drawing
    // does not depend on the working directory.
    EXPECT_EQ(picture->toString(), "Image[" + (folder.path / "pics" / "a.png").string() + "]");
    const Canvas c = drawn(root, 100, 60);
    // The rectangle covers the pixels 10 to 49 across and 10 to 29 down. The first and last of
    // them are checked here, and the two just outside, (9, 9) and (50, 30), further down.
    EXPECT_EQ(c.at(10, 10), tarsel::glint::testing::RED);  // the picture's corners
    EXPECT_EQ(c.at(49, 29), tarsel::glint::testing::BLUE);
    EXPECT_EQ(c.at(9, 9).a, 0);
    EXPECT_EQ(c.at(50, 30).a, 0);
    // An opacity of 0.5 on opaque lime gives an alpha of about 128. Green is 128 as well because
    // the colour channels are stored multiplied by alpha.
    EXPECT_NEAR(c.at(70, 20).a, 128, 2);  // half the opacity
    EXPECT_NEAR(c.at(70, 20).g, 128, 2);
    EXPECT_EQ(c.at(15, 45), tarsel::glint::testing::BLACK);  // a corrupt file: the placeholder
    EXPECT_EQ(c.at(35, 45), tarsel::glint::testing::BLACK);  // a file outside the folder: refused
    EXPECT_EQ(c.at(50, 45).a, 0);                            // no width: nothing
    EXPECT_EQ(c.at(92, 52), tarsel::glint::testing::RED);    // and the rest is drawn
    // A path that leads out of the folder is dropped on reading: the element keeps an empty path
    // and draws as a placeholder, while the document itself still loads.
    EXPECT_EQ(std::dynamic_pointer_cast<graphicElements::Image>(objectAt(root, 3)->getGraphicElement())->path, "");
}

TEST(SvgPictures, ADocumentShowingItselfEnds) {
    Folder folder;
    const std::string doc =
        folder.write("self.svg",
                     "<svg width='20' height='20'><image width='20' height='20' xlink:href='self.svg'/>"
                     "<rect width='5' height='5' fill='red'/></svg>");
    const auto root = SvgBuilder().buildFromFile(doc);
    // The picture covers the same corner, but the rect comes later in the document and is painted
    // over whatever stands in for the picture. Reaching this line at all shows that the nesting
    // ends.
    EXPECT_EQ(drawn(root, 20, 20).at(2, 2), tarsel::glint::testing::RED);
}

TEST(SvgPictures, PathsOfDocumentsReadFromText) {
    const auto root = read("<svg><image xlink:href='pics/a.png'/><image xlink:href='/etc/passwd'/></svg>");
    const auto first = std::dynamic_pointer_cast<graphicElements::Image>(objectAt(root, 0)->getGraphicElement());
    const auto second = std::dynamic_pointer_cast<graphicElements::Image>(objectAt(root, 1)->getGraphicElement());
    // With no folder to resolve against, a relative path stays as written, while an absolute one
    // is emptied just as for a file.
    EXPECT_EQ(first->path, "pics/a.png");
    EXPECT_EQ(second->path, "");
}

// Null if object i is not a picture. Callers use the result without a check, so the index has to
// match the order in which the document lists its objects.
std::shared_ptr<graphicElements::Image> pictureAt(const std::shared_ptr<SvgRoot>& root, std::size_t i) {
    return std::dynamic_pointer_cast<graphicElements::Image>(objectAt(root, i)->getGraphicElement());
}

// Markup for count pictures of one file, each a pixel wider than the one before: 3 from 20 gives
// widths 20, 21 and 22. The differing widths matter, because an SVG is read again for each size
// while a PNG is shared between sizes.
std::string shown(const std::string& file, int count, int firstWidth) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<image width='" + std::to_string(firstWidth + i) + "' height='10' xlink:href='" + file + "'/>";
    return out;
}

TEST(SvgPictures, DocumentsOnTheWayToAPictureAreRefused) {
    Folder folder;
    // The two files show each other, so following every picture would never end. A document that
    // is already on the way down from the root counts as refused and leaves a placeholder.
    folder.write("b.svg", "<svg width='20' height='20'>" + shown("a.svg", 3, 20) +
                              "<rect width='5' height='5' fill='red'/></svg>");
    const std::string a = folder.write("a.svg", "<svg width='20' height='20'>" + shown("b.svg", 3, 20) + "</svg>");
    const auto root = SvgBuilder().buildFromFile(a);
    drawn(root, 20, 20);
    const auto store = root->getPictureStore();
    EXPECT_EQ(store->documentsRead(), 3u);  // b.svg at each of the three widths; a.svg never again
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(pictureAt(root, i)->getImage()) << i;
    EXPECT_EQ(drawn(root, 20, 20).at(2, 1), tarsel::glint::testing::RED);  // b.svg's rectangle over its placeholders
}

TEST(SvgPictures, APngIsDecodedOnceAndPixelsAreBudgeted) {
    Folder folder;
    writePng((folder.path / "small.png").string(), 40, 20);
    folder.write("big1.png", tarsel::glint::testing::blackPng(2048, 2048));
    folder.write("big2.png", tarsel::glint::testing::blackPng(2048, 2048));
    folder.write("big3.png", tarsel::glint::testing::blackPng(2, 2));
    // The objects in order: small.png at 0 to 4, big1.png at 5, big2.png at 6, big3.png at 7 and
    // big1.png again at 8.
    const auto root = SvgBuilder().buildFromFile(folder.write(
        "a.svg", "<svg width='20' height='20'>" + shown("small.png", 5, 10) + shown("big1.png", 1, 10) +
                     shown("big2.png", 1, 10) + shown("big3.png", 1, 10) + shown("big1.png", 1, 10) + "</svg>"));
    drawn(root, 20, 20);
    ASSERT_TRUE(pictureAt(root, 0)->getImage());
    // The five elements have widths from 10 to 14 and still hold the same image object, so the
    // decoded file is reused and the scaling is left to drawing.
    EXPECT_EQ(pictureAt(root, 0)->getImage(), pictureAt(root, 4)->getImage());
    ASSERT_TRUE(pictureAt(root, 5)->getImage());
    EXPECT_EQ(pictureAt(root, 5)->getImage(), pictureAt(root, 8)->getImage());
    EXPECT_FALSE(pictureAt(root, 6)->getImage());  // it would pass the budget: a placeholder
    EXPECT_TRUE(pictureAt(root, 7)->getImage());   // a small one still fits
    // Only what was decoded is charged, and each file once: 800 + 4194304 + 4 = 4195108. The
    // refused big2.png costs nothing, which is why big3.png still fits after it.
    EXPECT_EQ(root->getPictureStore()->pixelsUsed(), 40u * 20u + 2048u * 2048u + 2u * 2u);
}

TEST(SvgPictures, SvgPicturesAreBudgetedByDocumentsAndByTheElementsTheyDraw) {
    Folder folder;
    std::string many;
    for (int i = 0; i < 99; ++i) many += "<rect width='1' height='1'/>";
    folder.write("many.svg", "<svg width='10' height='10'>" + many + "</svg>");
    folder.write("one.svg", "<svg width='10' height='10'><rect width='1' height='1'/></svg>");
    // 99 shapes and the root: each element showing the picture draws 100 elements.
    const auto root = SvgBuilder().buildFromFile(folder.write(
        "a.svg", "<svg width='10' height='10'>" + shown("many.svg", 1, 10) + std::string() +
                     [] {
                         std::string same;
                         // All of these have the same size as the first picture, so many.svg is
                         // read once and only the count of drawn elements grows.
                         for (int i = 0; i < 250; ++i) same += "<image width='10' height='10' xlink:href='many.svg'/>";
                         return same;
                     }() +
                     shown("one.svg", 20, 10) + "</svg>"));
    drawn(root, 10, 10);
    const auto store = root->getPictureStore();
    int withPicture = 0;
    // Objects 0 to 250 show many.svg: the single element first and then the 250 from the loop.
    for (std::size_t i = 0; i < 251; ++i) withPicture += pictureAt(root, i)->getImage() != nullptr;
    // Every element that shows the picture is charged its 100 elements, although the document is
    // read only once. Those that come after the limit get no image.
    EXPECT_EQ(withPicture, static_cast<int>(PictureStore::maximalShownElements / 100));
    // The 20 elements for one.svg have different widths and would need 20 reads. The limit on
    // documents is reached before the last of them, at index 270, gets its picture.
    EXPECT_EQ(store->documentsRead(), PictureStore::maximalDocuments);  // many.svg once, one.svg 15 times
    EXPECT_FALSE(pictureAt(root, 251 + 19)->getImage());
}

TEST(SvgPictures, PicturesNestDeeperThanFourDocumentsAreRefused) {
    Folder folder;
    folder.write("d6.svg", "<svg width='10' height='10'><rect width='10' height='10' fill='red'/></svg>");
    // d0 shows d1, d1 shows d2, and so on down to d6, which holds a plain rect. Every file exists,
    // so the chain can stop early only because of the nesting limit.
    for (int i = 5; i >= 0; --i)
        folder.write("d" + std::to_string(i) + ".svg",
                     "<svg width='10' height='10'>" + shown("d" + std::to_string(i + 1) + ".svg", 1, 10) + "</svg>");
    const auto root = SvgBuilder().buildFromFile((folder.path / "d0.svg").string());
    drawn(root, 10, 10);
    // The top document d0 is not counted, since the store counts only documents read for pictures.
    EXPECT_EQ(root->getPictureStore()->documentsRead(), PictureStore::maximalNesting);
}

TEST(SvgReader, TheSetterTableHoldsEveryAttribute) {
    SvgAttributeSetters setters;
    registerSvgAttributes(setters);
    const auto& all = setters.getAttributeSetters();
    // The table may hold several setters under one name, so it has more entries (68) than names
    // (43). Registering or removing an attribute changes these numbers, and they have to be
    // adjusted together with the table.
    EXPECT_EQ(all.size(), 68u);
    std::set<std::string> names;
    for (const auto& entry : all) names.insert(entry.first);
    EXPECT_EQ(names.size(), 43u);
    for (const char* shared : {"x", "y", "width", "height"}) EXPECT_EQ(all.count(shared), 4u) << shared;
    EXPECT_EQ(all.count("xlink:href"), 2u);
}

// ---- patterns ----

TEST(SvgPatternElement, TheTileRepeatsFromTheShapesCorner) {
    const auto root = read(
        "<svg width='80' height='80'><rect x='20' y='30' width='40' height='40' fill='url(#p)'/>"
        "<defs><pattern id='p' width='10' height='10'><rect width='5' height='5' fill='red'/></pattern></defs></svg>");
    const Canvas c = drawn(root, 80, 80);
    // Positions count from the shape's corner at 20, 30 in tiles of 10. The pixel (30, 40) is 10,
    // 10 away and so starts the next tile, in red; (36, 46) is 16, 16 away, which is 6, 6 within a
    // tile and beyond its 5 by 5 rect.
    EXPECT_EQ(c.at(30, 40), tarsel::glint::testing::RED);
    EXPECT_EQ(c.at(21, 31), tarsel::glint::testing::RED);
    EXPECT_EQ(c.at(36, 46).a, 0);
    EXPECT_EQ(c.at(10, 10).a, 0);  // outside the shape
}

TEST(SvgPatternElement, HugeAndNegativeTilesAreBounded) {
    // Too large, negative, smaller than a pixel, and a number beyond the range of a double. The
    // test accepts two outcomes for each: a tile whose sides keep within the limit, or a none
    // paint that draws nothing. A missing paint is not accepted.
    for (const char* size : {"width='100000' height='100000'", "width='-10' height='10'", "width='0.5' height='10'",
                             "width='1e400' height='1e400'"}) {
        const auto root = read(std::string("<svg width='20' height='20'><rect width='20' height='20' fill='url(#p)'/>"
                                           "<defs><pattern id='p' ") +
                               size + "><rect width='100%' height='100%' fill='red'/></pattern></defs></svg>");
        const auto rect = root->getObjects().front()->getGraphicElement();
        const auto paint = root->getSceneGraph()->getStyle(rect).getFillPattern();
        ASSERT_TRUE(paint) << size;
        if (const auto tile = std::dynamic_pointer_cast<ISurfacePattern>(paint)) {
            const Rectangle side = tile->getSurface()->getSize();
            EXPECT_LE(side.width, SvgPattern::maximalTileSide) << size;
            EXPECT_LE(side.height, SvgPattern::maximalTileSide) << size;
        } else {
            EXPECT_TRUE(std::dynamic_pointer_cast<Style::NonePattern>(paint)) << size;
            EXPECT_EQ(drawn(root, 20, 20).inkedPixels(), 0) << size;
        }
    }
}

// Null when the fill is something other than a tile, for instance the none paint of a pattern that
// was turned down.
std::shared_ptr<ISurfacePattern> fillTile(const std::shared_ptr<SvgRoot>& root, std::size_t i) {
    return std::dynamic_pointer_cast<ISurfacePattern>(
        root->getSceneGraph()->getStyle(objectAt(root, i)->getGraphicElement()).getFillPattern());
}

TEST(SvgPatternElement, PaintsResolvedTogetherShareOneTile) {
    const auto root = read(
        "<svg width='20' height='20'><defs><pattern id='p' width='10' height='10'><rect width='5' height='5' "
        "fill='red'/></pattern></defs><rect width='20' height='20' fill='url(#p)'/><circle r='9' "
        "fill='url(#p)'/></svg>");
    // Objects: the pattern's rect, the pattern, defs, then the two shapes.
    const auto first = fillTile(root, 3);
    const auto second = fillTile(root, 4);
    ASSERT_TRUE(first && second);
    // Each shape has a pattern object of its own, as opacity and matrix are set on the pattern and
    // must not spill over to the other shape. The drawn surface behind them is the same.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getSurface(), second->getSurface());
    // A paint made afterwards draws its tile anew.
    const auto pattern = std::dynamic_pointer_cast<SvgPattern>(objectAt(root, 1));
    ASSERT_TRUE(pattern);
    const auto later = std::dynamic_pointer_cast<ISurfacePattern>(pattern->createPattern());
    ASSERT_TRUE(later);
    // Sharing lasts only while the document's references are being resolved. A later createPattern
    // call draws again, so calling it often costs a new surface each time.
    EXPECT_NE(later->getSurface(), first->getSurface());
}

TEST(SvgPatternElement, LargeTilesAreDrawnSmallerAndStretchedBack) {
    const auto root = read(
        "<svg width='64' height='64'><defs><pattern id='p' width='4096' height='4096'><rect width='2048' "
        "height='4096' fill='red'/></pattern></defs><rect width='64' height='64' fill='url(#p)'/></svg>");
    const auto tile = fillTile(root, 3);
    ASSERT_TRUE(tile);
    // Each side of 4096 is drawn at a quarter, 1024. The pattern's matrix leads from the shape's
    // units to the tile's, so it holds 0.25 and not 4: the point 4096 lands on 1024.
    EXPECT_EQ(tile->getSurface()->getSize(), Rectangle(0, 0, 1024, 1024));
    EXPECT_EQ(tile->getMatrix()(0, 0), 0.25);
    EXPECT_EQ(tile->getMatrix()(1, 1), 0.25);
    const Canvas c = drawn(root, 64, 64);
    EXPECT_EQ(c.at(10, 10), tarsel::glint::testing::RED);  // the left half of the tile, at its size
    EXPECT_EQ(c.at(60, 60), tarsel::glint::testing::RED);
    // The budget is charged with the pixels really drawn, 1024 by 1024, and not with the 4096 by
    // 4096 that the document asks for.
    EXPECT_EQ(root->remainingTilePixels(), SvgRoot::tilePixelBudget - std::uint64_t{1024} * 1024);
}

TEST(SvgPatternElement, TheTilesOfADocumentHaveABudget) {
    std::string text = "<svg width='10' height='10'><defs>";
    // Ten different patterns, so no tile can be shared and each one is charged by itself.
    for (int i = 0; i < 10; ++i)
        text += "<pattern id='p" + std::to_string(i) +
                "' width='1024' height='1024'><rect width='9' height='9' fill='red'/></pattern>";
    text += "</defs>";
    for (int i = 0; i < 10; ++i) text += "<rect width='9' height='9' fill='url(#p" + std::to_string(i) + ")'/>";
    const auto root = read(text + "</svg>");
    int tiles = 0;
    int none = 0;
    // Every pattern gives two objects, its rect and itself, which makes 20. The defs element has
    // index 20, and the ten filled rects follow at 21 to 30.
    for (std::size_t i = 21; i < 31; ++i) {
        const auto paint = root->getSceneGraph()->getStyle(objectAt(root, i)->getGraphicElement()).getFillPattern();
        tiles += std::dynamic_pointer_cast<ISurfacePattern>(paint) != nullptr;
        none += std::dynamic_pointer_cast<Style::NonePattern>(paint) != nullptr;
    }
    // Each tile takes 1024 * 1024 = 1048576 pixels, so four of them use up 4194304 and leave
    // exactly nothing. The other six shapes get a none paint and are drawn without a fill.
    EXPECT_EQ(tiles, 4);  // 4 M pixels
    EXPECT_EQ(none, 6);
    EXPECT_EQ(root->remainingTilePixels(), 0u);
}

// ---- use ----

std::shared_ptr<RefElement> useElement(const std::shared_ptr<SvgRoot>& root, const std::string& id) {
    return std::dynamic_pointer_cast<RefElement>(root->getSceneGraph()->getElementById(id));
}

TEST(SvgUseElement, EachCopyIsDrawnWhereItIsUsed) {
    const auto root = read(
        "<svg width='60' height='20'><defs><rect id='box' width='8' height='8' fill='red'/>"
        "<g id='pair'><rect width='4' height='4' fill='blue'/><rect x='4' y='4' width='4' height='4' "
        "fill='lime'/></g></defs>"
        "<use id='u1' xlink:href='#box' transform='translate(10 2)'/>"
        "<use id='u2' xlink:href='#pair' transform='translate(30 2)'/>"
        "<use id='u3' xlink:href='#box' transform='translate(45 2)' fill='blue'/></svg>");
    const Canvas c = drawn(root, 60, 20);
    EXPECT_EQ(c.at(0, 0).a, 0);  // nothing of defs where it stands
    // A copy is moved by its use's transform: the box lies at 10 to 17 across and 2 to 9 down. In
    // the same way the lime rect of the pair starts at 30 + 4, 2 + 4.
    EXPECT_EQ(c.at(14, 6), tarsel::glint::testing::RED);
    EXPECT_EQ(c.at(31, 3), tarsel::glint::testing::BLUE);
    EXPECT_EQ(c.at(35, 7), tarsel::glint::testing::GREEN);
    EXPECT_EQ(c.at(49, 6), tarsel::glint::testing::RED);  // the rect's own fill wins over the use's
    const auto u1 = useElement(root, "#u1");
    ASSERT_TRUE(u1);
    EXPECT_EQ(u1->toString(), "RefElement[&Rect]");
    ElementList below;
    // The last argument asks for all levels below and not just the direct children. The use has
    // the copy of the rect beneath it, and the copy is itself a RefElement pointing at the
    // original.
    root->getSceneGraph()->getChildren(u1, below, true);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0]->toString(), "RefElement[&Rect]");
    ElementList pair;
    root->getSceneGraph()->getChildren(useElement(root, "#u2"), pair, true);
    EXPECT_EQ(pair.size(), 3u);  // the group's copy and its two shapes' copies
}

TEST(SvgUseElement, TheUsesStyleFillsWhatTheReferenceLeavesUnset) {
    const auto root = read(
        "<svg width='20' height='10'><defs><rect id='plain' width='8' height='8'/></defs>"
        "<use xlink:href='#plain' fill='red' x='99'/></svg>");
    // The rect sets no fill, so it takes the red of the use. The x='99' has no effect: the copy
    // still covers the pixel at 4, 4, and only a transform would move it.
    EXPECT_EQ(drawn(root, 20, 10).at(4, 4), tarsel::glint::testing::RED);
}

TEST(SvgUseElement, UnresolvedUsesDrawNothing) {
    // None of these resolves: the '#' is missing, the id is unknown, a blank trails the id, the
    // target is in another file, or there is nothing at all. The second use is there because a
    // plain href, without the xlink prefix, is not read either.
    for (const char* href : {"box", "#missing", "#box ", "other.svg#box", ""}) {
        const auto root =
            read(std::string("<svg><defs><rect id='box' width='8' height='8'/></defs><use id='u' xlink:href='") + href +
                 "'/><use id='v' href='#box'/></svg>");
        for (const char* id : {"#u", "#v"}) {
            const auto use = useElement(root, id);
            ASSERT_TRUE(use) << href;
            EXPECT_EQ(use->toString(), "RefElement[NULL]") << href;
            Canvas c(4, 4);
            // An unresolved use has an unset box, not an empty one at the origin, so it cannot
            // widen the box of a group around it.
            EXPECT_EQ(use->getBoundingBox(c.ctx), Rectangle::unset()) << href;
        }
        EXPECT_EQ(drawn(root, 10, 10).inkedPixels(), 0) << href;
    }
}

TEST(SvgUseElement, UsesThatComeBackToThemselvesStayUnresolved) {
    const auto root = read(
        "<svg width='10' height='10'><use id='self' xlink:href='#self'/>"
        "<use id='a' xlink:href='#b'/><use id='b' xlink:href='#a'/>"
        "<g id='g'><rect width='2' height='2' fill='black'/><use id='inside' xlink:href='#g'/></g></svg>");
    // Every loop is cut where it would close: a use of itself, two uses of each other, and a use
    // inside the group that it refers to. What lies around the cut still draws, as the group's
    // black rect shows.
    EXPECT_EQ(useElement(root, "#self")->toString(), "RefElement[NULL]");
    // Of the two, the one resolved first takes the other; the second would close the loop.
    const int resolved =
        (useElement(root, "#a")->getReference() != nullptr) + (useElement(root, "#b")->getReference() != nullptr);
    EXPECT_EQ(resolved, 1);
    const Canvas c = drawn(root, 10, 10);
    EXPECT_EQ(c.at(1, 1), tarsel::glint::testing::BLACK);
}

TEST(SvgUseElement, NestedUsesStopGrowing) {
    // Each level uses the level below twice: 2^40 copies unbounded.
    std::string text = "<svg width='10' height='10'><defs><rect id='l0' width='1' height='1'/>";
    for (int i = 1; i <= 40; ++i)
        text += "<g id='l" + std::to_string(i) + "'><use xlink:href='#l" + std::to_string(i - 1) +
                "'/><use xlink:href='#l" + std::to_string(i - 1) + "'/></g>";
    text += "</defs><use xlink:href='#l40'/></svg>";
    const auto start = std::chrono::steady_clock::now();
    const auto root = read(text);
    drawn(root, 10, 10);
    // The limit of a minute only tells an end from no end. The exact bounds are the two that
    // follow.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(root->remainingCopyBudget(), 0u);
    // The bound allows two vertices for each copy. The extra 1000 leaves room for the elements of
    // the text itself: one rect, 40 groups, 81 uses, the defs and the root.
    EXPECT_LE(root->getSceneGraph()->vertexCount(), 2 * SvgRoot::copyBudget + 1000);
}

// ---- enormous arcs ----

/// Every pixel of b within tolerance of a's, channel by channel.
void expectSamePixels(const Canvas& a, const Canvas& b, int tolerance, const std::string& what) {
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const auto p = a.at(x, y);
            const auto q = b.at(x, y);
            if (std::abs(p.a - q.a) > tolerance || std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance ||
                std::abs(p.b - q.b) > tolerance) {
                if (differing++ < 3)
                    ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << p << " against " << q;
            }
        }
    EXPECT_EQ(differing, 0) << what;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as an empty one is found at every
// position.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Radii of 1e40 once kept cairo busy for minutes on a 64x64 image (its fixed-point device
// coordinates wrap). Such an arc is now drawn with its radii bounded on the device, and near the
// image it looks as an arc of radius 1e5 does (which bends by 0.02 pixel over the image): R is
// replaced by both radii in turn and the pictures compared, within an eighth of a pixel's
// coverage (cairo flattens the two curves into different polylines, each within 0.1 pixel).
TEST(SvgHugeArcs, EnormousRadiiDrawAsLargeOnesDo) {
    // The stroke is there so that outlines are compared as well as areas. The scaled case leaves
    // it out: a width of 2 under a scale of 1000 would be 2000 pixels and cover the whole image.
    const std::string paint = " fill='#0f0' stroke='red' stroke-width='2'";
    // Every capital R in these strings is replaced by the radius, so a new case must not use that
    // letter for anything else.
    const std::string cases[] = {
        "<path d='M 10 10 L 20 20 A R R 0 0 1 30 30 z'" + paint + "/>",  // a small arc: the chord
        "<path d='M 10 40 A R R 0 1 1 50 20 z'" + paint + "/>",          // large arcs: a half plane
        "<path d='M 10 40 A R R 0 1 0 50 20 z'" + paint + "/>",
        "<path d='M 10 40 A R 5 30 1 1 50 20'" + paint + "/>",  // a flat ellipse: two parallel rays
        "<path d='M 10 40 A R 5 30 0 1 50 20'" + paint + "/>",
        "<path d='M 10 40 a R R 0 1 1 40 -20'" + paint + "/>",
        "<circle cx='32' cy='20' r='R'" + paint + "/>",
        "<ellipse cx='32' cy='32' rx='R' ry='8'" + paint + "/>",
        "<ellipse cx='32' cy='20' rx='10' ry='R'" + paint + "/>",
        // The bound is on the device: a radius of 1e4 under a scale of 1000 is as large.
        "<g transform='scale(1000)'><path d='M 0.01 0.04 A R R 0 1 1 0.05 0.02 z' fill='#0f0'/></g>",
    };
    for (const auto& shape : cases) {
        // The scaled case needs other radii to end up at the same sizes: 100 times 1000 is the 1e5
        // used for comparison, and 1e4 times 1000 is 1e7 on the device.
        const bool scaled = shape.find("scale") != std::string::npos;
        const auto document = [&](const char* radius) {
            return "<svg width='64' height='64'>" + replaceAll(shape, "R", radius) + "</svg>";
        };
        const auto start = std::chrono::steady_clock::now();
        const Canvas huge = drawn(read(document(scaled ? "1e4" : "5.5e40")), 64, 64);
        // Checked before the second picture is drawn, so the time covers reading and drawing the
        // huge radius alone.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << shape;
        const Canvas large = drawn(read(document(scaled ? "100" : "1e5")), 64, 64);
        // Two blank pictures would also be equal. This makes sure that the reference shows
        // something before the comparison counts.
        EXPECT_GT(large.inkedPixels(), 40) << shape;
        // 32 of 256 steps is the eighth of a pixel's coverage mentioned above.
        expectSamePixels(huge, large, 32, shape);
    }
}

// The document the fuzzer found (committed to its seed corpus as well) draws at once.
TEST(SvgHugeArcs, TheFuzzersDocumentDrawsAtOnce) {
    const std::string text =
        fileText(std::string(GRIDWELL_SOURCE_DIR) + "/fuzz/corpus/fuzz_svg_document/huge_arc_radius");
    ASSERT_FALSE(text.empty());
    // Makes sure that the file still holds its enormous radius. With other content the test would
    // pass without drawing a huge arc.
    ASSERT_NE(text.find("A55555555555555555555555555555555555555555"), std::string::npos);
    const auto start = std::chrono::steady_clock::now();
    const Canvas c = drawn(read(text), 64, 64);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Speed alone is not enough: a reader that dropped the arc and drew nothing would be fast too.
    EXPECT_GT(c.inkedPixels(), 0);
}

}  // namespace

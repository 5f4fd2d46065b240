// Reads an SVG file with Gridwell's reader and draws it into a PNG file, so that a person can look
// at what a skin becomes.
//
//     svgrender in.svg out.png [width height]
//
// Without a size the image has the document's size; with one, the document is stretched to it.
#include <cmath>
#include <exception>
#include <iostream>
#include <string>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/Image.h"

int main(int argc, char** argv) {
    using namespace tarsel::glint;
    if (argc != 3 && argc != 5) {
        std::cerr << "usage: svgrender in.svg out.png [width height]\n";
        return 2;
    }
    try {
        const auto image = svg::Image::create();
        image->loadFile(argv[1]);
        Rectangle box = image->getBoundingBox(nullptr);
        if (argc == 5) {
            box.width = std::stod(argv[3]);
            box.height = std::stod(argv[4]);
            image->setSize(Dimension(box.width, box.height), true);
        }
        const auto side = [](double v) {
            return std::isfinite(v) && v >= 1 && v <= 16384 ? static_cast<int>(std::ceil(v)) : 0;
        };
        if (side(box.width) == 0 || side(box.height) == 0) {
            std::cerr << "svgrender: the document has no usable size; give one\n";
            return 1;
        }
        auto& factory = CairoGlintFactory::getInstance();
        const auto surface = factory.createImageSurface(side(box.width), side(box.height));
        image->draw(factory.createContext(surface));
        if (surface->writeToPng(argv[2]) != 0) {
            std::cerr << "svgrender: cannot write " << argv[2] << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "svgrender: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

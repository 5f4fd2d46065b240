// The drawing factory over cairo: a process-wide singleton without state.
#pragma once

#include "tarsel/glint/IGlintFactory.h"

namespace tarsel::glint {

class CairoGlintFactory : public IGlintFactory {
public:
    /// The process-wide factory, made on first use and deleted at exit; a call after that
    /// throws std::logic_error "Dead Reference Detected".
    static IGlintFactory& getInstance();

    std::string getInfoString() const override;
    std::shared_ptr<IDrawContext> createContext() override;
    std::shared_ptr<IDrawContext> createContext(std::shared_ptr<ISurface> surface) override;
    std::shared_ptr<IImageSurface> createImageSurface(std::shared_ptr<tarsel::com::IDataHandler> data) override;
    std::shared_ptr<IImageSurface> createImageSurface(const int& width, const int& height) override;
    std::shared_ptr<IRecordingSurface> createRecordingSurface(const int& width, const int& height) override;
    std::shared_ptr<IRecordingSurface> createRecordingSurface() override;
    std::shared_ptr<ISolidPattern> createSolidPattern(const ColorRGBA& color) override;
    std::shared_ptr<ILinearPattern> createLinearPattern(const Point2D& start, const Point2D& end) override;
    std::shared_ptr<IRadialPattern> createRadialPattern(const Point2D& centre0, double radius0, const Point2D& centre1,
                                                        double radius1) override;
    std::shared_ptr<ISurfacePattern> createSurfacePattern(std::shared_ptr<ISurface> surface) override;
};

}  // namespace tarsel::glint

// The model object of a hosted plug-in (in this process, bridged, or a Lua script): a processor
// adapter whose processor is a plug-in node, plus what only a plug-in has. Its editor opens in a
// toolkit window whose position is kept, normalised to the screen, in the node's "editor_X" and
// "editor_Y" parameters (X = (left + width) / (screenWidth + width), Y likewise; X <= 0: no
// position stored). The window's client property "lockEditorBoundsChanging" brackets every
// change made from one side, so that it is not echoed back from the other.
//
// Threads: the editor operations and the window callbacks run on the GUI thread; the node's
// property events arrive on the thread that changes the editor's size or position parameters.
#pragma once

#include <memory>
#include <string>

#include <boost/serialization/version.hpp>

#include "processing/IPlugin.h"
#include "processing/IPluginAdapter.h"
#include "processing/IPluginEditorWindow.h"
#include "processing/ProcessorAdapter.h"

namespace gwl::processing {

class PluginAdapter : public ProcessorAdapter, public IPluginAdapter {
public:
    /// The client property of the editor window that holds position updates back.
    static const std::string lockProperty;  // "lockEditorBoundsChanging"
    /// How long after opening the stored position is restored (the plug-in sizes its editor first).
    static constexpr int restoreDelayMs = 100;

    PluginAdapter() = default;
    ~PluginAdapter() override;

    std::string getName() const override;
    std::int32_t getNumPrograms() override;
    std::string getProgramName(std::int32_t index) override;
    void setProgram(std::int32_t index) override;

    /// Opens the node's editor in the window and binds the window and the position parameters to
    /// each other; nothing for a window without its native window or an adapter without a node.
    void openEditor(std::shared_ptr<IPluginEditorWindow> window) override;
    void closeEditor(std::shared_ptr<IPluginEditorWindow> window) override;
    bool hasEditor() override;
    void idle() override;
    bool isSynth() override;
    /// The location of the node's implementation; "" for a node without one.
    std::string getLocation() override;
    std::shared_ptr<IEditorWindow> getRemoteWindow() override;
    bool isBridged() override;
    bool isScript() override;
    std::string execute(std::string text) override;

    /// The processor as a plug-in node; empty when it is none.
    std::shared_ptr<IPlugin> getPlugin() const;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);  // PluginAdapter.cpp

    std::shared_ptr<APluginImpl> getImpl() const;
};

/// The window's position as stored in "editor_X"/"editor_Y": (X, Y), both 0 when either
/// quotient is 0.
tarsel::glint::Point2D normalisedEditorPosition(const tarsel::glint::Rectangle& bounds,
                                                const tarsel::glint::Dimension& screen);
/// The window's top-left corner for a stored position (X, Y).
tarsel::glint::Point2D editorLocationOf(const tarsel::glint::Point2D& position, const tarsel::glint::Rectangle& bounds,
                                        const tarsel::glint::Dimension& screen);

}  // namespace gwl::processing

BOOST_CLASS_VERSION(gwl::processing::PluginAdapter, 0)

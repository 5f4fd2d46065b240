// The pin views: the inputs and outputs of a processor node and the circuit's own entry and exit.
// `GwlIO` carries a word of state flags (bit 1: the active pin of a switch or step processor) and a
// display text drawn on the pin; the four kinds are `GwlConcreteIO<T>` over the tags of `ioTypes`
// and differ only in their name, their type id and the class their delegate is looked up for.
//
// Saved form: `GwlIO` class version 1 (the node base, the state word, from version 1 the display
// text); each concrete kind class version 0, its `GwlIO` base alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/serialization/base_object.hpp>

#include "gui/components/GwlNode.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

class GwlIO : public GwlNode {
public:
    static constexpr const char* STATE_PROPERTY = "property state";
    static constexpr const char* DISPLAY_TEXT_PROPERTY = "property display txt";
    /// The bit of the active pin of a switch or step processor.
    static constexpr unsigned ACTIVE_BIT = 1;

    ~GwlIO() override;

    /// Fires "property display txt" with (old, new), also for an unchanged text.
    virtual void setDisplayText(const std::string& text);
    virtual const std::string& getDisplayText() const;
    /// Bit (number modulo 32) of the state word.
    virtual bool isState(unsigned bit) const;
    /// Sets or clears the bit, fires "property state" with the (old, new) words and has the parent
    /// redraw itself, also when the word did not change.
    virtual void setState(unsigned bit, bool on);

    std::uint32_t getStateWord() const { return state; }
    // Other names of the same operations.
    void setFlag(unsigned bit, bool on) { setState(bit, on); }
    void setLabel(const std::string& text) { setDisplayText(text); }

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlIO();

private:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::uint32_t state = 0;
    std::string displayText;
};

namespace ioTypes {
struct Input {
    static constexpr const char* name = "GwlInput";
    static constexpr const char* typeId = "gwl.gui.io.Input";
};
struct Output {
    static constexpr const char* name = "GwlOutput";
    static constexpr const char* typeId = "gwl.gui.io.Output";
};
struct Entry {
    static constexpr const char* name = "GwlEntry";
    static constexpr const char* typeId = "gwl.gui.io.Entry";
};
struct Exit {
    static constexpr const char* name = "GwlExit";
    static constexpr const char* typeId = "gwl.gui.io.Exit";
};
}  // namespace ioTypes

template <class T>
class GwlConcreteIO : public GwlIO {
public:
    static std::shared_ptr<GwlConcreteIO> create() {
        return tarsel::glint::components::AComponent::create<GwlConcreteIO>();
    }

    /// The delegate registered for exactly this kind.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override {
        return lookAndFeel ? lookAndFeel->getUI<GwlConcreteIO>() : nullptr;
    }
    /// Sets the kind's type id (and nothing of the component base's completion).
    void postConstructor() override { setTypeId(T::typeId); }
    ~GwlConcreteIO() override = default;

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlConcreteIO() { GwlComponent::setName(T::name); }

private:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<GwlIO>(*this);
    }
};

GWL_VIEW_OWNED_BY_ARCHIVE(GwlIO)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteIO<ioTypes::Input>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteIO<ioTypes::Output>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteIO<ioTypes::Entry>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteIO<ioTypes::Exit>)

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlIO, 1)

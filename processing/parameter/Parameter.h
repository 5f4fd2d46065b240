// A named float value inside a range that tells its listeners every time it is set.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/version.hpp>

#include "com/Serializable.h"
#include "com/events/ValueChangedSender.h"
#include "processing/PObject.h"
#include "processing/parameter/RunningState.h"

namespace processing::parameter {

// PObject comes first, as in every object of the saved state (see ProcessorNode).
class Parameter : public PObject, public com::events::ValueChangedSender<float>, public com::Serializable {
public:
    /// A parameter with that index under a new shared pointer whose self pointer is set.
    static std::shared_ptr<Parameter> create(std::int32_t index);

    /// Range 0 to 1, value 0, named "Parameter:" followed by the number of live parameters.
    explicit Parameter(std::int32_t index = 0);
    ~Parameter() override;

    /// Stores x brought into the range (NaN and infinities count as 0) and sends it to the
    /// listeners, also when the value did not change.
    void setValue(float x);
    float getValue() const { return value.load(std::memory_order_relaxed); }
    /// The value, read in the single order of every set (see ValueWrites).
    float getValueInOrder() const { return value.load(std::memory_order_seq_cst); }
    /// The display text when set, else the value with three decimals ("0.500").
    std::string getDisplay() const;
    // The display and unit texts change on whatever thread changes the value (the audio thread
    // among them) while the editor reads them: both are copied in and out under their own lock.
    // A new display text is told to the display listeners (with the value), on the thread that
    // set it: a text that comes after its value (a plug-in answers it later) still reaches the
    // knobs that show it.
    void setDisplay(const std::string& text);
    com::events::ValueChangedSender<float>& getDisplayChangedSender() { return displayChanged; }
    void setUnit(const std::string& text);
    void setGroup(const std::string& text) { group = text; }
    std::string getUnit() const;
    const std::string& getGroup() const { return group; }
    std::string getDisplayText() const;
    void setReadOnly(bool flag) { readOnly = flag; }
    bool isReadOnly() const { return readOnly; }
    std::int32_t getIndex() const { return index; }
    std::int32_t getNumber() const { return number; }

    /// The live parameters of the process.
    static std::int32_t getLiveCount() { return liveCount.load(); }

    /// Lower and upper end of the range; owners set them directly, which does not re-clamp.
    float min = 0.0f;
    float max = 1.0f;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version) {
        ar & boost::serialization::base_object<PObject>(*this);
        if (Archive::is_loading::value && version == 0) {
            std::string oldName;
            ar & oldName;
            setName(oldName);
        }
        ar & group;
        std::string unitText = getUnit();
        ar & unitText;
        std::string displayText = getDisplayText();
        ar & displayText;
        if (Archive::is_loading::value) {
            setUnit(unitText);
            setDisplay(displayText);
        }
        ar & min;
        ar & max;
        // A save only reads: automation may set the value on the audio thread meanwhile. A save
        // of a playing circuit writes the value copied at a block boundary.
        const float* copied = Archive::is_saving::value ? RunningState::capturedValueOf(this) : nullptr;
        float v = copied ? *copied : getValue();
        ar & v;
        if (Archive::is_loading::value) value.store(v, std::memory_order_relaxed);
        ar & number;
        ar & index;
        ar & readOnly;
    }

private:
    float clamp(float x) const;

    static std::atomic<std::int32_t> liveCount;

    std::atomic<float> value{0.0f};
    std::int32_t number;
    std::int32_t index;
    std::string group;
    mutable std::mutex texts;  // guards display and unit
    std::string display;
    std::string unit;
    bool readOnly = false;
    com::events::ValueChangedSender<float> displayChanged;
};

}  // namespace processing::parameter

BOOST_CLASS_VERSION(processing::parameter::Parameter, 1)

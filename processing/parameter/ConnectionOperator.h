// The operators of a parameter connection: each maps a value forward (source towards target) and
// back (target towards source). All but the inverse have parameters of their own, which the user
// turns like any other parameter; a change of one makes the owning connection recompute.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>

#include "com/events/ListenerList.h"
#include "processing/ArchiveOwnership.h"
#include "processing/StateTrailer.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"

namespace processing::parameter {

class ConnectionOperator {
public:
    virtual float forward(float x) = 0;
    virtual float inverse(float x) = 0;
    virtual ~ConnectionOperator() = default;

    /// The operator's display name.
    const std::string& getOperatorName() const { return name; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The name comes from the concrete class. Operators are held by shared pointers only.
        if constexpr (Archive::is_loading::value) ownedByArchive(ar, this);
    }

protected:
    ConnectionOperator() = default;
    explicit ConnectionOperator(std::string name) : name(std::move(name)) {}

private:
    std::string name;
};

/// 1 - x both ways.
class InverseConnection : public ConnectionOperator {
public:
    static std::string getName() { return "Inverse Operator"; }
    InverseConnection();
    float forward(float x) override;
    float inverse(float x) override;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & boost::serialization::base_object<ConnectionOperator>(*this);
    }
};

/// (x + offset) - 0.5 forward, (x - offset) + 0.5 back: offset 0.5 passes values through.
class OffsetConnection : public ConnectionOperator, public HasParameter {
public:
    static std::string getName() { return "Offset Operator"; }
    OffsetConnection();
    float forward(float x) override;
    float inverse(float x) override;
    std::shared_ptr<Parameter> getParameter(std::uint64_t) override { return offset; }
    std::uint64_t numParameters() override { return 1; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & boost::serialization::base_object<ConnectionOperator>(*this);
        ar & offset;
    }

private:
    std::shared_ptr<Parameter> offset;
};

/// The curve slope^(1 - x) from 0..1 onto slope..1 (forward of the exponential operator, inverse of
/// the logarithmic one), its inverse clamped to 0..1 the other way. k is cached from the slope.
/// Not a class of the archive: each leaf writes its fields after the operator base itself.
class SlopeOperator : public ConnectionOperator, public HasParameter, public processing::RunningState {
public:
    std::shared_ptr<Parameter> getParameter(std::uint64_t) override { return slope; }
    std::uint64_t numParameters() override { return 1; }
    float getK() const { return k->load(std::memory_order_relaxed); }

    // k follows the slope on whatever thread sets it (automation among them): it is saved as it
    // stood with the slope's value.
    bool captureRunning() noexcept override {
        capturedK.capture(getK());
        return true;
    }
    void releaseRunning() noexcept override { capturedK.release(); }

protected:
    // The archive body of both leaf classes after their base: k, then the slope.
    template <class Archive>
    void saveFields(Archive& ar) const {
        const float cached = capturedK.savedOr(getK());
        ar << cached;
        ar << slope;
    }
    template <class Archive>
    void loadFields(Archive& ar) {
        float cached = 0.0f;
        ar >> cached;
        ar >> slope;
        if (!slope) throw gwl::processing::DamagedState("damaged state: an operator without its slope");
        // k keeps the loaded value until the slope next changes.
        k->store(cached, std::memory_order_relaxed);
        listen();
    }

    SlopeOperator(std::string name, const char* parameterName, bool exponential);
    /// The curve s^(1 - x); 0.0001 for 0.
    float curve(float x) const;
    /// Its inverse, clamped to 0..1; 0 for 0.
    float uncurve(float x) const;

private:
    void listen();

    bool exponential;  // k = -ln s for the exponential operator, ln s for the logarithmic one
    std::shared_ptr<Parameter> slope;
    // Shared with the slope's listener, which may run while the operator goes.
    std::shared_ptr<std::atomic<float>> k = std::make_shared<std::atomic<float>>(0.0f);
    processing::CapturedCopy<float> capturedK;
    com::events::ScopedValueChangedConnection slopeListener;
};

class ExpConnection : public SlopeOperator {
public:
    static std::string getName() { return "EXP Operator"; }
    ExpConnection();
    float forward(float x) override { return curve(x); }
    float inverse(float x) override { return uncurve(x); }

    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        ar << boost::serialization::base_object<ConnectionOperator>(*this);
        saveFields(ar);
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        ar >> boost::serialization::base_object<ConnectionOperator>(*this);
        loadFields(ar);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

class LogConnection : public SlopeOperator {
public:
    static std::string getName() { return "LOG Operator"; }
    LogConnection();
    float forward(float x) override { return uncurve(x); }
    float inverse(float x) override { return curve(x); }

    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        ar << boost::serialization::base_object<ConnectionOperator>(*this);
        saveFields(ar);
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        ar >> boost::serialization::base_object<ConnectionOperator>(*this);
        loadFields(ar);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

/// x * m * 10 forward, x / (m * 10) back (the largest float for m = 0); the parameter's display
/// shows the factor m * 10.
class MultiplierConnection : public ConnectionOperator, public HasParameter {
public:
    static std::string getName() { return "Multiplier Operator"; }
    MultiplierConnection();
    float forward(float x) override;
    float inverse(float x) override;
    std::shared_ptr<Parameter> getParameter(std::uint64_t) override { return multiplier; }
    std::uint64_t numParameters() override { return 1; }

    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        ar << boost::serialization::base_object<ConnectionOperator>(*this);
        ar << multiplier;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        ar >> boost::serialization::base_object<ConnectionOperator>(*this);
        ar >> multiplier;
        if (!multiplier) throw gwl::processing::DamagedState("damaged state: an operator without its multiplier");
        listen();  // the display keeps the loaded text until the value next changes
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    void listen();

    std::shared_ptr<Parameter> multiplier;
    com::events::ScopedValueChangedConnection displayListener;
};

/// Clamps into min..max (the lower bound first, so min > max gives max); the same both ways.
class MinMaxConnection : public ConnectionOperator, public HasParameter {
public:
    static std::string getName() { return "MinMax Operator"; }
    MinMaxConnection();
    float forward(float x) override;
    float inverse(float x) override { return forward(x); }
    std::shared_ptr<Parameter> getParameter(std::uint64_t index) override;
    std::uint64_t numParameters() override { return 2; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & boost::serialization::base_object<ConnectionOperator>(*this);
        ar & min;
        ar & max;
    }

private:
    std::shared_ptr<Parameter> min;
    std::shared_ptr<Parameter> max;
};

/// Makes an operator that an archive reads through a pointer, owned by the archive from the start:
/// operators are held only by shared pointers, and one whose read fails in its class information
/// would otherwise be left without an owner.
template <class Archive, class T>
requires std::derived_from<T, ConnectionOperator>
void load_construct_data(Archive& ar, T* object, const unsigned int /*version*/) {
    constructOwnedByArchive(ar, object);
}

}  // namespace processing::parameter

// The archive registration the plug-in uses, for tests that write and read processors: the
// graph's own classes, then every built-in processor in key order, through the model factory.
// Tests round-trip through it instead of registering the classes themselves, so that the archive
// code of the processors is compiled once, in their own units.
#pragma once

#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/Registration.h"

namespace processing::testkit {

struct FactoryRegistrars {
    template <class Archive>
    void operator()(Archive& ar) const {
        registerBuiltinProcessors();
        gwl::processing::ModelFactory::instance().registerTypes(ar);
    }
};

inline constexpr FactoryRegistrars factoryRegistrars{};

}  // namespace processing::testkit

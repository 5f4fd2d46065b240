// A test's hold on the process's model factory: while it lives the test may register keys,
// creators and archive functions of its own; when it goes, the factory holds again exactly what
// it held when the hold was made. The factory lives as long as the process, so without it a
// test's keys (and creators that refer to the test's locals) would stay for every later test of
// the program. Make it after the registrations the test relies on: a registration function runs
// once per process, and what it stored inside the hold would be gone for good afterwards.
#pragma once

#include "processing/ModelFactory.h"

namespace processing::testkit {

class ModelFactoryRestorer {
public:
    ModelFactoryRestorer()
        : factory(gwl::processing::ModelFactory::instance()),
          creators(factory.creators),
          saveRegistrars(factory.saveRegistrars),
          loadRegistrars(factory.loadRegistrars) {}
    ~ModelFactoryRestorer() {
        factory.creators = creators;
        factory.saveRegistrars = saveRegistrars;
        factory.loadRegistrars = loadRegistrars;
    }
    ModelFactoryRestorer(const ModelFactoryRestorer&) = delete;
    ModelFactoryRestorer& operator=(const ModelFactoryRestorer&) = delete;

private:
    gwl::processing::ModelFactory& factory;
    decltype(gwl::processing::ModelFactory::creators) creators;
    decltype(gwl::processing::ModelFactory::saveRegistrars) saveRegistrars;
    decltype(gwl::processing::ModelFactory::loadRegistrars) loadRegistrars;
};

}  // namespace processing::testkit

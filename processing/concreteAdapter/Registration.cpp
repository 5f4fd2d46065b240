/*
 * Makes the built-in processors and ties each creator to its string key in the model factory. A
 * creator builds its object with makeProcessor and, for Volume and DCTester, connects one
 * parameter handler afterwards. The entries made here go in under a once flag; the switch and step
 * processors are then left to their own registration function.
 */
#include "processing/concreteAdapter/Registration.h"

#include <mutex>

#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/BuiltinKeys.h"
#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/Pan.h"
#include "processing/concreteAdapter/PeakTracker.h"
#include "processing/concreteAdapter/ProcessorConventions.h"
#include "processing/concreteAdapter/SwitchStepRegistration.h"
#include "processing/concreteAdapter/Volume.h"

namespace processing {

std::shared_ptr<ProcessAdapter> createVolume(std::shared_ptr<IHostInfo> hostInfo) {
    auto volume = makeProcessor<Volume>(hostInfo, 1.0f);
    // The handler is connected only after makeProcessor has returned, when the object is complete
    // and held by its shared pointer.
    volume->connectVolumeParameter();
    return volume;
}

std::shared_ptr<ProcessAdapter> createPan(std::shared_ptr<IHostInfo> hostInfo) { return makeProcessor<Pan>(hostInfo); }

std::shared_ptr<ProcessAdapter> createPeakTracker(std::shared_ptr<IHostInfo> hostInfo) {
    return makeProcessor<PeakTracker>(hostInfo);
}

std::shared_ptr<ProcessAdapter> createMidiProcessor(std::shared_ptr<IHostInfo> hostInfo) {
    return makeProcessor<MidiProcessor>(hostInfo);
}

std::shared_ptr<ProcessAdapter> createDCTester(std::shared_ptr<IHostInfo> hostInfo) {
    auto tester = makeProcessor<DCTester>(hostInfo);
    tester->connectDelayParameter();
    return tester;
}

void registerBuiltinProcessors() {
    static std::once_flag once;
    // A caller that arrives while another thread is still registering waits here, so on return it
    // finds the keys in place. If the lambda throws, the flag stays unset and the next call runs
    // it again from the top.
    std::call_once(once, [] {
        using gwl::processing::ModelFactory;
        using builtinKeys::internalPackage;
        using builtinKeys::makeKey;
        using builtinKeys::privatePackage;
        ModelFactory& factory = ModelFactory::instance();
        factory.registerType<Volume>(makeKey(internalPackage, "Volume"), ModelFactory::Creator(createVolume));
        factory.registerType<Pan>(makeKey(internalPackage, "Pan"), ModelFactory::Creator(createPan));
        factory.registerType<PeakTracker>(makeKey(internalPackage, "PeakTracker"),
                                          ModelFactory::Creator(createPeakTracker));
        factory.registerType<MidiProcessor>(makeKey(internalPackage, "MidiProcessor"),
                                            ModelFactory::Creator(createMidiProcessor));
        factory.registerType<DCTester>(makeKey(privatePackage, "DCTester"), ModelFactory::Creator(createDCTester));
        factory.registerType<DCTester>("private_int.DCTester", ModelFactory::Creator(createDCTester));
    });
    // This stands outside the once flag and so runs on every call; the flag above does not keep it
    // from repeating.
    registerSwitchStepProcessors();
}

}  // namespace processing

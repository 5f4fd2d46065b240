/*
 * Builds the switch, step and ADSR trigger processors and enters them in the shared model factory.
 * Each counted creator takes the number for its own side, lets countOr2 fill in a missing one and
 * hands the result to makeProcessor. Registration puts such a creator under its key twice: as it
 * stands, and wrapped in a plain creator whose counts are fixed in advance.
 */
#include "processing/concreteAdapter/SwitchStepRegistration.h"

#include <mutex>

#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/concreteAdapter/BuiltinKeys.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/concreteAdapter/ProcessorConventions.h"

namespace processing {

namespace {
// The count a type name gives, or 2 when it gives none.
int countOr2(int number) { return number < 0 ? 2 : number; }
}  // namespace

std::shared_ptr<ProcessAdapter> createADSRTrigger(std::shared_ptr<IHostInfo> hostInfo) {
    return makeProcessor<ADSRTrigger>(hostInfo);
}

std::shared_ptr<ProcessAdapter> createInputSwitch(std::shared_ptr<IHostInfo> hostInfo, int inputs, int) {
    // Only a negative number becomes 2: -1 gives two inputs and 5 gives five, while 0 passes
    // through unchanged and is refused instead of defaulted.
    return makeProcessor<InputSwitch>(hostInfo, countOr2(inputs));
}

// The unnamed input number is ignored, but the parameter must stay so that the function still fits
// ModelFactory::IndexedCreator.
std::shared_ptr<ProcessAdapter> createOutputSwitch(std::shared_ptr<IHostInfo> hostInfo, int, int outputs) {
    return makeProcessor<OutputSwitch>(hostInfo, countOr2(outputs));
}

std::shared_ptr<ProcessAdapter> createInputStep(std::shared_ptr<IHostInfo> hostInfo, int inputs, int) {
    return makeProcessor<InputStep>(hostInfo, countOr2(inputs));
}

std::shared_ptr<ProcessAdapter> createOutputStep(std::shared_ptr<IHostInfo> hostInfo, int, int outputs) {
    return makeProcessor<OutputStep>(hostInfo, countOr2(outputs));
}

void registerSwitchStepProcessors() {
    static std::once_flag once;
    // Concurrent callers wait here until the first has finished, so none returns before the keys
    // are in place. If the lambda throws, the flag stays unset and a later call runs it again.
    std::call_once(once, [] {
        using gwl::processing::ModelFactory;
        using builtinKeys::internalPackage;
        using builtinKeys::makeKey;
        ModelFactory& factory = ModelFactory::instance();
        factory.registerType<ADSRTrigger>(makeKey(internalPackage, "ADSRTrigger"),
                                          ModelFactory::Creator(createADSRTrigger));
        // The counted creator first: a key with a plain creator takes no further one.
        auto counted = [&factory]<class T>(const std::string& key, ModelFactory::IndexedCreator creator, int inputs,
                                           int outputs) {
            // When registerType returns false, the plain creator is left out as well.
            if (!factory.registerType<T>(key, creator)) return;
            // The factory keeps this lambda after the call has ended, so the creator and both
            // counts are captured by copy.
            factory.registerCreator(key,
                                    ModelFactory::Creator([creator, inputs, outputs](ModelFactory::HostInfoPtr host) {
                                        return creator(std::move(host), inputs, outputs);
                                    }));
        };
        // The 0 stands for the side createInputSwitch ignores, so a plain creation yields two
        // inputs.
        counted.operator()<InputSwitch>("internal.InputSwitch", createInputSwitch, 2, 0);
        counted.operator()<OutputSwitch>("internal.OutputSwitch", createOutputSwitch, 0, 2);
        counted.operator()<InputStep>("internal.InputStep", createInputStep, 2, 0);
        counted.operator()<OutputStep>("internal.OutputStep", createOutputStep, 0, 2);
    });
}

}  // namespace processing

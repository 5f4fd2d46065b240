#include "processing/interprocess/Registration.h"

#include <mutex>

#include "processing/ModelFactory.h"
#include "processing/interprocess/RemoteChReceiver.h"

namespace gwl::processing::interprocess {

void registerInterprocessProcessors() {
    static std::once_flag once;
    std::call_once(once, [] {
        ModelFactory::instance().registerType<RemoteChReceiver>(
            RemoteChReceiver::typeKey, ModelFactory::TextCreator([](ModelFactory::HostInfoPtr host,
                                                                    std::string id) -> ModelFactory::ProcessAdapterPtr {
                return RemoteChReceiver::create(std::move(host), id);
            }));
    });
}

}  // namespace gwl::processing::interprocess

#include "processing/PObject.h"

#include <locale>

namespace processing {

PObject::PObject(const std::string& name) : name(name) {}

PObject::~PObject() { notifyListeners(this, com::events::OnDestroy<PObject>(this)); }

void PObject::setName(const std::string& text) {
    std::locale locale;
    auto begin = text.begin();
    auto end = text.end();
    while (begin != end && std::isspace(*begin, locale)) ++begin;
    while (end != begin && std::isspace(*(end - 1), locale)) --end;
    name.assign(begin, end);
}

}  // namespace processing

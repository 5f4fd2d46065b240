/*
 * Instantiates the list delegate for the toolkit's two list classes, so that other files can link
 * against these instances.
 */
#include "tarsel/glint/components/ui/basic/BasicListUI.h"

#include <string>

#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/StringColumnBrowser.h"
#include "tarsel/glint/components/ui/basic/BasicListUIImpl.h"

namespace tarsel::glint::components::ui::basic {

template class BasicListUI<List<std::string>>;
template class BasicListUI<StringColumnBrowserList>;

}  // namespace tarsel::glint::components::ui::basic

/*
 * Holds the template's out-of-line members, compiled once here for users of the header.
 */
#include "tarsel/glint/components/AButton.h"

namespace tarsel::glint::components {

template <class M>
AButton<M>::AButton() {
    getFont().size = 15;
}

template <class M>
AButton<M>::~AButton() = default;

template class AButton<DefaultButtonModell>;

}  // namespace tarsel::glint::components

#include "tools/BqBlockMan.h"

namespace quantor {

TBlockMan::TBlockMan(int Reserved) {
    (void)Reserved;
}

TBlockMan::~TBlockMan() = default;

TBlockManForPrice::TBlockManForPrice(int Reserved) : TBlockMan(Reserved) {
    scaleQuantities_ = true;
    writePerUnit_ = true;
}

} // namespace quantor

/*
 * Stores image keys in order of adding, so an index is a position that holds until Clear.
 */
#include "vcl/ImgList.h"

namespace vcl {
namespace {
// Image returns a reference, so the out-of-range answer needs static lifetime.
const std::string kNoImage;
}

void TImageList::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
    Changed("Size");
}

int TImageList::Add(std::string key) {
    images_.push_back(std::move(key));
    Changed("Images");
    return Count() - 1;
}

const std::string& TImageList::Image(int index) const {
    if (index < 0 || index >= Count()) return kNoImage;
    return images_[static_cast<std::size_t>(index)];
}

void TImageList::Clear() {
    images_.clear();
    Changed("Images");
}

} // namespace vcl

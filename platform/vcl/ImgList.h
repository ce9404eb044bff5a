#pragma once
// An image list: the images a renderer draws for an index, named by resource key.
#include "vcl/Controls.h"

#include <string>
#include <vector>

namespace vcl {

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner = nullptr) : TComponent(owner) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);
    int Count() const { return static_cast<int>(images_.size()); }
    // Adds an image by its resource key and answers its index.
    int Add(std::string key);
    const std::string& Image(int index) const; // empty outside 0..Count-1
    void Clear();

private:
    int width_ = 16;
    int height_ = 16;
    std::vector<std::string> images_;
};

} // namespace vcl

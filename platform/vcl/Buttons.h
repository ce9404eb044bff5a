#pragma once
// Speed buttons: flat buttons that may stay down, alone or as one of a group.
#include "vcl/Controls.h"

namespace vcl {

// GroupIndex 0: a plain button. Otherwise the buttons of one parent with the same GroupIndex
// act as one group: a click puts the button down and the others up; with AllowAllUp a click on
// the button that is down puts it up.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner = nullptr);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v) { groupIndex_ = v; }
    bool Down() const { return down_; }
    void SetDown(bool v);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool v) { allowAllUp_ = v; }
    bool Flat() const { return flat_; }
    void SetFlat(bool v) { flat_ = v; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v);
    void Click() override;

private:
    int groupIndex_ = 0;
    bool down_ = false;
    bool allowAllUp_ = false;
    bool flat_ = false;
    int imageIndex_ = -1;
};

} // namespace vcl

/*
 * Keeps a speed button's down state in step with its group: Click becomes a SetDown call, and
 * SetDown finds the other buttons through the parent's child list.
 */
#include "vcl/Buttons.h"

namespace vcl {

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetDown(bool v) {
    if (groupIndex_ == 0) v = false;
    if (v == down_) return;
    // Putting up the only down button is refused here: with A down and B up, A.SetDown(false)
    // changes nothing.
    if (!v && !allowAllUp_) {
        // A group without all-up keeps one button down.
        bool otherDown = false;
        if (TWinControl* p = Parent()) {
            for (int i = 0; i < p->ControlCount(); ++i) {
                auto* b = dynamic_cast<TSpeedButton*>(p->Controls(i));
                if (b && b != this && b->groupIndex_ == groupIndex_ && b->down_) otherDown = true;
            }
        }
        if (!otherDown) return;
    }
    down_ = v;
    Changed("Down");
    if (v) {
        if (TWinControl* p = Parent()) {
            for (int i = 0; i < p->ControlCount(); ++i) {
                auto* b = dynamic_cast<TSpeedButton*>(p->Controls(i));
                if (b && b != this && b->groupIndex_ == groupIndex_ && b->down_) {
                    b->down_ = false;
                    b->Changed("Down");
                }
            }
        }
    }
}

void TSpeedButton::SetImageIndex(int v) {
    if (v == imageIndex_) return;
    imageIndex_ = v;
    Invalidate();
}

void TSpeedButton::Click() {
    // Without AllowAllUp, a click on a button already down calls SetDown(true), which returns
    // early and leaves it down. The state settles before the inherited Click runs.
    if (groupIndex_ != 0) {
        if (down_ && allowAllUp_)
            SetDown(false);
        else
            SetDown(true);
    }
    TGraphicControl::Click();
}

} // namespace vcl

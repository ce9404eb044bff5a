#pragma once
// A list of items with a check box each; every item may carry an object or an integer.
#include "vcl/Controls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

class TCheckListBox : public TWinControl {
public:
    explicit TCheckListBox(TComponent* owner = nullptr);
    int Count() const { return static_cast<int>(items_.size()); }
    int Add(std::string text, std::intptr_t data = 0);
    void Insert(int index, std::string text, std::intptr_t data = 0);
    void Delete(int index); // ignored outside 0..Count-1
    void Clear();
    // Answers empty text, data 0 and unchecked outside 0..Count-1.
    const std::string& Item(int index) const;
    std::intptr_t Data(int index) const;
    int IndexOfData(std::intptr_t data) const; // -1 when absent
    int IndexOf(std::string_view text) const;
    bool Checked(int index) const;
    // Changing a tick by code fires nothing; ToggleByUser also fires OnClickCheck.
    void SetChecked(int index, bool v);
    void ToggleByUser(int index);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int v);

    TNotifyEvent OnClickCheck;

private:
    struct TItem {
        std::string Text;
        std::intptr_t Data = 0;
        bool Checked = false;
    };
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    std::vector<TItem> items_;
    int itemIndex_ = -1;
};

} // namespace vcl

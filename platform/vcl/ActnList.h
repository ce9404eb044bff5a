#pragma once
// Actions: named commands with a shortcut, collected in an action list that answers the
// form's shortcuts.
#include "vcl/Controls.h"

#include <vector>

namespace vcl {

class TActionList;

class TAction : public TComponent {
public:
    explicit TAction(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TAction() override;
    std::string Caption;
    std::string Hint;
    TShortCut ShortCut = scNone;
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    // Fires OnExecute when enabled; answers whether it ran.
    bool Execute();
    TNotifyEvent OnExecute;
    TActionList* ActionList() const { return list_; }
    void SetActionList(TActionList* list);

private:
    friend class TActionList;
    TActionList* list_ = nullptr;
};

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TActionList() override;
    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TAction* Actions(int i) const;
    // Runs the first enabled, visible action with that shortcut.
    bool HandleShortCut(TShortCut sc) override;

private:
    friend class TAction;
    std::vector<TAction*> actions_;
};

} // namespace vcl

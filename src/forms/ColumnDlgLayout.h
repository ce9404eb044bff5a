#pragma once
// The layout of the column settings dialog "列控制显示": the column list and its two buttons.
namespace vcl {
class TButton;
class TCheckListBox;
class TForm;
} // namespace vcl

namespace quantor {

struct TColumnDialogComponents {
    vcl::TCheckListBox* ckbColumns = nullptr;
    vcl::TButton* btnOk = nullptr;     // "确定", result OK
    vcl::TButton* btnCancel = nullptr; // "取消", result Cancel
};

void BuildColumnDialog(vcl::TForm& Form, TColumnDialogComponents& c);

} // namespace quantor

#pragma once
// TAppRateForm "费率设置": preset fee rates from "$APPDIR/Data/费率设置信息.Ini" on up to three
// pages. The file is read line by line: "[caption]" starts the next page (a fourth ends the
// reading), any other line is a row of fields each ended by "@": 名称, 计算基础, 费率, 备注.
// "选择" with a focused row of the active page chooses it and closes; with none it does nothing.
#include "vcl/Forms.h"

#include <array>
#include <string>
#include <vector>

namespace pages {
class TNxPageControl;
}
namespace treelist {
class TdxTreeList;
}
namespace vcl {
class TButton;
}

namespace quantor {

struct TRatePage {
    std::string Caption; // empty: the page keeps its design caption
    std::vector<std::array<std::string, 4>> Rows;
};

// The pages the lines describe (always three); Active tells whether the first page is made
// active at the end (not when a fourth header ended the reading).
std::array<TRatePage, 3> ParseRateLines(const std::vector<std::string>& Lines, bool& Active);

// The file: "Data/费率设置信息.Ini" in the application folder.
std::string RateSettingsFile();

class TAppRateForm : public vcl::TForm {
public:
    TAppRateForm();
    pages::TNxPageControl* pcCur = nullptr;
    std::array<treelist::TdxTreeList*, 3> tlInfo{};
    vcl::TButton* btnSelect = nullptr; // "选择"
    vcl::TButton* btnClose = nullptr;  // "关闭"

    bool Chosen() const { return chosen_; }
    // The rate of the focused row of the active page (0 when it is not a number or no row is
    // focused); 1 when no page is active.
    double GetSelectedRate() const;
    // Fills the pages afresh from the lines (see the header comment).
    void ParseRateFile(const std::vector<std::string>& Lines);

private:
    void Build();
    treelist::TdxTreeList* ActiveGrid() const;
    bool chosen_ = false;
};

} // namespace quantor

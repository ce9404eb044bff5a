/*
 * Turns a text file of preset rates into three grids and hands out the rate of the focused row.
 * The constructor builds the controls first, since the filling needs them, and then passes the
 * file's lines to ParseRateFile. That method leaves the parsing to ParseRateLines, which touches
 * no control, and copies its pages into the grids. The buttons only record whether a choice was
 * made; GetSelectedRate reads the active grid anew at each call, so it has to be asked while the
 * form exists.
 */
#include "ui/AppRateFrm.h"

#include "common/PathUtils.h"
#include "pages/NxPageControl.h"
#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

// Cuts spaces and control characters at both ends. The cast matters: where char is signed, the
// bytes of a UTF-8 Chinese character are negative and would otherwise count as blanks.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// The size test keeps a lone "[" out, while "[]" is a header with an empty caption. The line is
// not trimmed first, so "[A] " is no header.
bool IsHeader(const std::string& line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// A field is stored when its "@" is met: "a@b@" gives "a", "b" and two empty fields, and text
// behind the last "@" is dropped. Fields after the fourth are ignored.
std::array<std::string, 4> Fields(const std::string& line) {
    std::array<std::string, 4> fields;
    std::size_t field = 0;
    std::string current;
    for (char c : line) {
        if (field >= fields.size()) break;
        if (c == '@') {
            fields[field++] = current;
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    return fields;
}

constexpr const char* ColumnCaptions[] = {"序号", "名称", "计算基础", "费率", "备注"};
// Column 0 holds the row number, so field 2 of a row stands in column 3.
constexpr int RateColumn = 3;

} // namespace

std::array<TRatePage, 3> ParseRateLines(const std::vector<std::string>& Lines, bool& Active) {
    std::array<TRatePage, 3> pages;
    int page = 0;
    bool afterHeader = false;
    Active = true;
    for (const std::string& line : Lines) {
        // The line right behind a header is taken as a row whatever it holds: "[A]", "", "x@"
        // gives page A two rows, the first with four empty fields. Elsewhere blank lines are
        // skipped.
        if (!afterHeader && Trim(line).empty()) continue;
        if (!afterHeader && IsHeader(line)) {
            // page counts from 1, and 0 means that no header was met yet; rows before the first
            // header are dropped below. A fourth header stops the reading but keeps the three
            // pages already filled.
            if (++page > 3) {
                Active = false;
                break;
            }
            pages[static_cast<std::size_t>(page - 1)].Caption = line.substr(1, line.size() - 2);
            afterHeader = true;
            continue;
        }
        afterHeader = false;
        if (page >= 1) pages[static_cast<std::size_t>(page - 1)].Rows.push_back(Fields(line));
    }
    return pages;
}

std::string RateSettingsFile() {
    return common::ParsePath("$APPDIR/Data/费率设置信息.Ini");
}

TAppRateForm::TAppRateForm() {
    Build();
    const std::string path = RateSettingsFile();
    if (!rtl::FileExists(path)) return;
    rtl::TStringList lines;
    try {
        lines.LoadFromFile(path);
    } catch (const rtl::EPlatformError&) {
        return; // an unreadable file shows empty pages
    }
    std::vector<std::string> text;
    for (int i = 0; i < lines.Count(); ++i)
        text.push_back(lines[i]);
    ParseRateFile(text);
}

void TAppRateForm::Build() {
    Name = "AppRateForm";
    SetCaption("费率设置");
    SetPosition(vcl::poScreenCenter);
    SetBounds(0, 0, 560, 360);
    pcCur = vcl::Make<pages::TNxPageControl>(this);
    pcCur->Name = "pcCur";
    pcCur->SetBounds(0, 0, 560, 310);
    pcCur->SetParent(this);
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        pages::TNxTabSheet* sheet = pcCur->AddPage(this, "NxTabSheet" + n);
        sheet->Name = "NxTabSheet" + n;
        auto* grid = vcl::Make<treelist::TdxTreeList>(this);
        grid->Name = "tlInfo" + n;
        grid->SetAlign(vcl::alClient);
        grid->SetParent(sheet);
        for (const char* caption : ColumnCaptions)
            grid->CreateColumn<treelist::TdxTreeListColumn>()->SetCaption(caption);
        tlInfo[static_cast<std::size_t>(i)] = grid;
    }
    btnSelect = vcl::Make<vcl::TButton>(this);
    btnSelect->Name = "btnSelect";
    btnSelect->SetCaption("选择");
    btnSelect->SetBounds(380, 320, 75, 25);
    btnSelect->SetParent(this);
    btnSelect->OnClick.Set(
        [this](vcl::TComponent*) {
            treelist::TdxTreeList* grid = ActiveGrid();
            if (!grid || !grid->FocusedNode()) return; // nothing chosen yet: nothing happens
            chosen_ = true;
            SetModalResult(vcl::mrOk);
        },
        this);
    btnClose = vcl::Make<vcl::TButton>(this);
    btnClose->Name = "btnClose";
    btnClose->SetCaption("关闭");
    btnClose->SetCancel(true);
    btnClose->SetBounds(465, 320, 75, 25);
    btnClose->SetParent(this);
    btnClose->OnClick.Set(
        [this](vcl::TComponent*) {
            // Clears a choice left from an earlier showing of the same form.
            chosen_ = false;
            SetModalResult(vcl::mrCancel);
        },
        this);
}

void TAppRateForm::ParseRateFile(const std::vector<std::string>& Lines) {
    bool active = true;
    const std::array<TRatePage, 3> pages = ParseRateLines(Lines, active);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string design = "NxTabSheet" + std::to_string(i + 1);
        // The design name is set again for an empty caption, so that a second filling does not
        // keep the caption of the first.
        pcCur->Pages(static_cast<int>(i))->SetCaption(pages[i].Caption.empty() ? design : pages[i].Caption);
        treelist::TdxTreeList* grid = tlInfo[i];
        grid->Clear();
        for (std::size_t r = 0; r < pages[i].Rows.size(); ++r) {
            treelist::TdxTreeListNode* row = grid->Add();
            row->SetValues(0, rtl::Variant(static_cast<int>(r + 1)));
            for (int f = 0; f < 4; ++f)
                row->SetValues(f + 1, rtl::Variant(pages[i].Rows[r][static_cast<std::size_t>(f)]));
        }
    }
    // Otherwise the page that is active now stays active.
    if (active) pcCur->SetActivePageIndex(0);
}

treelist::TdxTreeList* TAppRateForm::ActiveGrid() const {
    const int page = pcCur ? pcCur->ActivePageIndex() : -1;
    return page >= 0 && page < 3 ? tlInfo[static_cast<std::size_t>(page)] : nullptr;
}

double TAppRateForm::GetSelectedRate() const {
    treelist::TdxTreeList* grid = ActiveGrid();
    if (!grid) return 1;
    treelist::TdxTreeListNode* row = grid->FocusedNode();
    return row ? rtl::StrToFloatDef(row->Strings(RateColumn), 0) : 0;
}

} // namespace quantor

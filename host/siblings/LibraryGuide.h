#pragma once
// The reference library's guide "项目指引": the bill library (Mode 0), the norm library (Mode 1)
// or the resources (Mode 2) as a tree of chapters and entries in the grid "tlGuide" (编码, 名称,
// 单位), opened at the entry of Code when the library has it, else at the first line. It only
// shows the library; "关闭" (or Esc) closes it.
#include "siblings/LibraryDatabase.h"
#include "vcl/Forms.h"

#include <string>

namespace treelist {
class TdxTreeList;
class TdxTreeListNode;
} // namespace treelist
namespace vcl {
class TButton;
class TLabel;
} // namespace vcl

namespace siblings {

class TLibraryGuideForm : public vcl::TForm {
public:
    TLibraryGuideForm();
    // Fills the grid from Database for Mode and focuses the line of Code; Library names the
    // library in the title line.
    void Fill(TLibraryDatabase& Database, int Mode, const std::string& Library, const std::string& Code);
    // The focused line's code (empty with none).
    std::string FocusedCode() const;

    vcl::TLabel* lbLibrary = nullptr;
    treelist::TdxTreeList* tlGuide = nullptr;
    vcl::TButton* btnClose = nullptr;
};

// The code a guide looks for: a bill code of the project without its serial and mark.
std::string GuideLookupCode(int Mode, const std::string& Code);

} // namespace siblings

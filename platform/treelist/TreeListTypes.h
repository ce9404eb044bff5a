#pragma once
// Small value types shared by the tree-list grid, its columns and its observers.
#include <cstdint>
#include <string>

namespace treelist {

// A colour as 0x00BBGGRR; values with the top byte 0xFF name a system colour.
using TColor = std::uint32_t;
constexpr TColor RGBColor(unsigned r, unsigned g, unsigned b) {
    return static_cast<TColor>((r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16));
}
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNavy = 0x800000;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clHighlightText = 0xFF00000E;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clInfoBk = 0xFF000018;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Modifier keys held with a key or a mouse action.
enum TShiftFlag : unsigned { ssShift = 1u, ssAlt = 2u, ssCtrl = 4u };
using TShiftState = unsigned;

// Key codes the grid itself reacts to.
constexpr int VK_RETURN = 13;
constexpr int VK_ESCAPE = 27;

enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum class TDragMode { dmManual, dmAutomatic };

// Where MoveTo puts a row relative to the destination row.
enum class TNodeAttachMode {
    natAdd,           // last among the destination's siblings
    natAddFirst,      // first among the destination's siblings
    natAddChild,      // last child of the destination
    natAddChildFirst, // first child of the destination
    natInsert         // just before the destination, under its parent
};

// What the grid is busy with; Editing is 2 on purpose (callers test that value).
enum class TTreeListState { Normal = 0, Dragging = 1, Editing = 2 };

struct TFontInfo {
    std::string Name = "宋体";
    int Size = 9;
    bool Bold = false;
    TColor Color = clWindowText;
};

} // namespace treelist

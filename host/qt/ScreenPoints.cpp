#include "qt/ScreenPoints.h"

#include "qt/FormView.h"
#include "qt/TreeListView.h"
#include "treelist/DxTreeList.h"
#include "vcl/Forms.h"

#include <QApplication>
#include <QScrollBar>

#include <optional>

namespace qtui {

using treelist::TdxTreeList;
using treelist::TdxTreeListColumn;
using treelist::TdxTreeListNode;

vcl::TPoint ModelScreenOrigin(const vcl::TControl& control) {
    vcl::TPoint origin;
    for (const vcl::TControl* c = &control; c; c = c->Parent()) {
        origin.X += c->Left();
        origin.Y += c->Top();
    }
    return origin;
}

namespace {

// The grid's column whose cells cover x (grid coordinates), with x's offset inside it; the
// columns are laid out as the grid counts them: the indicator, then each shown column in turn.
struct TColumnHit {
    int Index = -1;
    int Offset = 0;
    int Width = 0;
};

std::optional<TColumnHit> ColumnAt(const TdxTreeList& grid, int x) {
    int left = grid.ShowIndicator ? grid.IndicatorWidth : 0;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const TdxTreeListColumn* column = grid.Columns(i);
        if (!column->Visible() || column->Width() <= 0) continue;
        if (x >= left && x < left + column->Width()) return TColumnHit{i, x - left, column->Width()};
        left += column->Width();
    }
    return std::nullopt;
}

// A point on a cell of the view's grid, mapped onto the cell the view shows. A point on the
// border between two rows is taken as the lower edge of the row above: popups open below
// their cell.
std::optional<QPoint> OnGridCell(const TTreeListView& view, vcl::TPoint point) {
    TdxTreeList* grid = view.Grid();
    if (!grid || !view.isVisible() || grid->DefaultRowHeight <= 0) return std::nullopt;
    const vcl::TPoint origin = ModelScreenOrigin(*grid);
    const int x = point.X - origin.X, y = point.Y - origin.Y;
    const int header = grid->ShowHeader ? grid->HeaderHeight : 0;
    if (x < 0 || x > grid->Width() || y <= header || y > grid->Height()) return std::nullopt;
    const std::optional<TColumnHit> column = ColumnAt(*grid, x);
    if (!column) return std::nullopt;
    TdxTreeListNode* node = grid->GetNodeAt(x, y - 1);
    if (!node) return std::nullopt;
    const int top = grid->NodeTop(node);
    if (top < 0) return std::nullopt;
    const QRect cell = view.visualRect(view.ListModel()->IndexOf(node, column->Index));
    if (cell.isEmpty()) return std::nullopt;
    const int dx = column->Offset * cell.width() / std::max(1, column->Width);
    const int dy = (y - top) * cell.height() / grid->DefaultRowHeight;
    return view.viewport()->mapToGlobal(cell.topLeft() + QPoint(dx, dy));
}

// A point inside a form a view shows, mapped by the view's place on the screen.
std::optional<QPoint> OnForm(const TFormView& view, vcl::TPoint point) {
    const vcl::TForm* form = view.Form();
    if (!form || !view.isVisible()) return std::nullopt;
    const int x = point.X - form->Left(), y = point.Y - form->Top();
    if (x < 0 || y < 0 || x > form->Width() || y > form->Height()) return std::nullopt;
    return view.mapToGlobal(QPoint(x, y));
}

} // namespace

QPoint ModelToScreen(vcl::TPoint point) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible()) continue;
        for (const TTreeListView* view : window->findChildren<TTreeListView*>())
            if (std::optional<QPoint> at = OnGridCell(*view, point)) return *at;
    }
    for (QWidget* window : windows) {
        if (!window->isVisible()) continue;
        if (auto* view = dynamic_cast<TFormView*>(window))
            if (std::optional<QPoint> at = OnForm(*view, point)) return *at;
        for (const TFormView* view : window->findChildren<TFormView*>())
            if (std::optional<QPoint> at = OnForm(*view, point)) return *at;
    }
    return {point.X, point.Y};
}

} // namespace qtui

// Images of the widget model as the window shows them: toolbar and menu items take their icon
// from the image list that serves them, image-column cells draw their entry's image.
#include "qt/ImageIcons.h"
#include "QtTestApp.h"
#include "qt/FormView.h"
#include "qt/TreeListView.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "vcl/ImgList.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

namespace {

// Brings the icon a widget shows and the picture generated for a resource key to the same 16 by 16
// ARGB32 form, so the two can be compared pixel by pixel. The fixture fills two image lists with
// such keys, and items point into them by index. The first test follows an index through a
// toolbar, a popup menu and a submenu to the expected key. The second sets cell values in an image
// column and counts coloured pixels where each cell is drawn.
QImage IconImage(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage Generated(const std::string& key) {
    return qtui::GeneratedImage(key, QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

class ImageIconsTest : public ::testing::Test {
protected:
    ImageIconsTest() : form(vcl::MakeForm<vcl::TForm>()) {
        form->SetBounds(0, 0, 400, 200);
        // Index 0 is INSERT_ROW in this list and BOOKMARK in the other, so the picture shown for
        // index 0 tells which list served the item.
        barImages = vcl::Make<vcl::TImageList>(form.get());
        barImages->Add("res/INSERT_ROW");
        barImages->Add("res/DELETE_ROW");
        subImages = vcl::Make<vcl::TImageList>(form.get());
        subImages->Add("res/BOOKMARK");
    }
    // The form is the item's owner, while parent.Add puts it in the bar or menu. The result keeps
    // the type T, which the submenu case needs for SetSubMenuImages.
    template <typename T = tbx::TTBXItem>
    T* Item(tbx::TTBCustomItem& parent, const char* name, const char* caption, int image) {
        auto* item = vcl::Make<T>(form.get());
        item->Name = name;
        item->SetCaption(caption);
        item->SetImageIndex(image);
        parent.Add(item);
        return item;
    }

    vcl::TFormPtr<vcl::TForm> form;
    vcl::TImageList* barImages;
    vcl::TImageList* subImages;
};

TEST_F(ImageIconsTest, ItemsShowTheImageOfTheListThatServesThem) {
    auto* dock = vcl::Make<tbx::TTBXDock>(form.get());
    dock->SetParent(form.get());
    dock->SetAlign(vcl::alTop);
    auto* bar = vcl::Make<tbx::TTBXToolbar>(form.get());
    bar->SetCurrentDock(dock);
    bar->SetImages(barImages);
    Item(bar->Items(), "tbDelete", "", 1);
    Item(bar->Items(), "tbInsert", "插入", 0);
    // The list has two entries, so 5 lies past its end.
    Item(bar->Items(), "tbNoImage", "", 5);
    auto* popup = vcl::Make<tbx::TTBXPopupMenu>(form.get());
    popup->SetImages(barImages);
    Item(popup->Items(), "pmInsert", "插入清单", 0);
    // The index -1 names no entry; the image to look for is that of the child, taken from
    // subImages.
    auto* marks = Item<tbx::TTBXSubmenuItem>(popup->Items(), "pmMarks", "书签", -1);
    marks->SetSubMenuImages(subImages);
    Item(*marks, "pmGoto", "转到书签", 0);

    // The lookups below go by object name, so each button must carry the Name of its item.
    qtui::TFormView view(*form);
    // A toolbar item without a caption is its image; a captioned one keeps its text's width.
    auto* del = view.findChild<QToolButton*>("tbDelete");
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(IconImage(del->icon()), Generated("res/DELETE_ROW"));
    EXPECT_EQ(del->toolButtonStyle(), Qt::ToolButtonIconOnly);
    auto* insert = view.findChild<QToolButton*>("tbInsert");
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->toolButtonStyle(), Qt::ToolButtonTextOnly);
    auto* none = view.findChild<QToolButton*>("tbNoImage");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->icon().isNull()); // an index outside the list

    // Menu entries: the popup menu's list, and inside a submenu its own list.
    QMenu menu;
    view.Peers().FillMenu(menu, &popup->Items());
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(IconImage(menu.actions()[0]->icon()), Generated("res/INSERT_ROW"));
    QMenu* sub = menu.actions()[1]->menu();
    ASSERT_NE(sub, nullptr);
    // The submenu is filled by a call of its own, with the submenu item as the parent, before its
    // actions are counted.
    view.Peers().FillMenu(*sub, marks);
    ASSERT_EQ(sub->actions().size(), 1);
    EXPECT_EQ(IconImage(sub->actions()[0]->icon()), Generated("res/BOOKMARK"));

    // Same key, same picture; another key, another one.
    EXPECT_EQ(Generated("res/BOOKMARK"), Generated("res/BOOKMARK"));
    // If all keys gave one picture, the icon comparisons above would prove nothing.
    EXPECT_NE(Generated("res/BOOKMARK"), Generated("res/DELETE_ROW"));
}

TEST_F(ImageIconsTest, ImageCellsDrawTheirEntrysImage) {
    auto* grid = vcl::Make<treelist::TdxTreeList>(form.get());
    grid->SetParent(form.get());
    grid->SetAlign(vcl::alClient);
    auto* kind = grid->CreateColumn<treelist::TdxTreeListImageColumn>("kind");
    kind->SetCaption("章节");
    kind->SetWidth(120);
    for (const char* d : {"部分", "项(章)", "目"}) {
        // The three lists run in parallel. The image index is added before the value, while Count
        // still gives the entry's position: the first pass adds image "0" and value "1", the
        // second "1" and "2", the third "2" and "3".
        kind->ImageIndexes.Add(std::to_string(kind->Values.Count()));
        kind->Values.Add(std::to_string(kind->Values.Count() + 1));
        kind->Descriptions.Add(d);
    }
    kind->ShowDescription = true;
    treelist::TdxTreeListNode* listed = grid->Add();
    // "2" is the second value, so this row gets image index "1" and the second description.
    listed->SetValues(0, rtl::Variant(std::string("2")));
    treelist::TdxTreeListNode* unlisted = grid->Add();
    // "9" is not among the values 1 to 3, so there is no entry to take an image from.
    unlisted->SetValues(0, rtl::Variant(std::string("9")));

    qtui::TFormView view(*form);
    auto* tree = dynamic_cast<qtui::TTreeListView*>(view.WidgetOf(grid));
    ASSERT_NE(tree, nullptr);
    view.show();
    QApplication::processEvents();
    // The viewport is grabbed, not the whole tree, because visualRect answers in viewport
    // coordinates.
    const QImage shot = tree->viewport()->grab().toImage();
    // Counts strongly coloured pixels in the leftmost 20 columns of the cell. Black, white and
    // grey have saturation 0 and don't count, and the intersection keeps the reads inside the
    // image.
    auto colouredPixels = [&](treelist::TdxTreeListNode* row) {
        const QRect r = tree->visualRect(tree->ListModel()->IndexOf(row, 0)).intersected(shot.rect());
        int coloured = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x < r.left() + 20 && x <= r.right(); ++x)
                if (QColor(shot.pixel(x, y)).hsvSaturation() > 80) ++coloured;
        return coloured;
    };
    EXPECT_GT(colouredPixels(listed), 40);
    EXPECT_EQ(colouredPixels(unlisted), 0);
    // The model gives the description as the cell's text, not the stored "2".
    EXPECT_EQ(tree->ListModel()->data(tree->ListModel()->IndexOf(listed, 0)).toString(),
              QStringLiteral("项(章)"));
}

} // namespace

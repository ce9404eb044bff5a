/*
 * Puts a module's form into a main window with menus for saving, undo, moving rows and switching
 * pages. The menu commands first store or drop open cell edits, then act on the model, and
 * SyncUndo afterwards reads the undo captions, enabled states and modified mark back from it. The
 * modified mark comes from comparing the current undo step with the one remembered at the last
 * save. Once a document is set, an event filter on the application offers keys to the window's own
 * shortcuts and then to the document before the focused widget gets them. Closing the window saves
 * first.
 */
#include "qt/HostFrame.h"

#include "common/Dialogs.h"
#include "contract/IntfBQ.h"
#include "iodata/IoModule.h"
#include "qt/QtConvert.h"
#include "qt/TreeListView.h"
#include "rtl/IniFile.h"
#include "suite/ProjectDocument.h"
#include "tbx/TBX.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>

#include <iterator>

namespace qtui {

namespace {

QString WithCaption(const char* verb, const std::string& caption) {
    QString text = QString::fromUtf8(verb);
    if (!caption.empty()) text += QLatin1Char(' ') + ToQString(caption);
    return text;
}

struct TMoveItem {
    const char* Text;
    const char* Name;
    const char* Command;
    Qt::Key Key;
};
// By the module's move kind; the flag of kind k is bit k.
constexpr TMoveItem MoveItems[] = {
    {"上移(&U)", "actMoveUp", "MOVEUP", Qt::Key_Up},
    {"下移(&D)", "actMoveDown", "MOVEDOWN", Qt::Key_Down},
    {"升级(&L)", "actLevelUp", "MOVELEFT", Qt::Key_Left},
    {"降级(&R)", "actLevelDown", "MOVERIGHT", Qt::Key_Right},
};

// Null for a window that is no TIntfForm or whose module is of another kind; the frame then has no
// page menu and its move items stay disabled.
quantor::TIntfBQ* BillModuleOf(vcl::TForm& window) {
    auto* form = dynamic_cast<quantor::TIntfForm*>(&window);
    return form ? dynamic_cast<quantor::TIntfBQ*>(form->Module) : nullptr;
}

} // namespace

QString THostFrame::UndoText(const std::string& caption) {
    return WithCaption("撤销", caption);
}

QString THostFrame::RedoText(const std::string& caption) {
    return WithCaption("重做", caption);
}

THostFrame::THostFrame(vcl::TForm& window, iodata::TIoModule* io, TSaveHandler save, QWidget* parent)
    : QMainWindow(parent), io_(io), saveHandler_(std::move(save)), window_(&window) {
    // The move flags are followed from before the window shows: its OnShow reports them.
    bill_ = BillModuleOf(window);
    if (bill_) {
        // An earlier listener is kept and called first, and the destructor puts it back.
        previousMoveState_ = bill_->OnMoveStateChanged;
        bill_->OnMoveStateChanged.Set(
            [this](vcl::TComponent* sender, int flags) {
                previousMoveState_(sender, flags);
                SyncMoves(flags);
            },
            this);
    }

    projectMenu_ = menuBar()->addMenu(QStringLiteral("项目(&P)"));
    save_ = projectMenu_->addAction(QStringLiteral("保存(&S)"));
    save_->setObjectName(QStringLiteral("actSave"));
    save_->setShortcut(QKeySequence::Save);
    projectMenu_->addSeparator();
    close_ = projectMenu_->addAction(QStringLiteral("关闭(&C)"));
    close_->setObjectName(QStringLiteral("actClose"));
    close_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    editMenu_ = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    undo_ = editMenu_->addAction(UndoText({}));
    undo_->setObjectName(QStringLiteral("actUndo"));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = editMenu_->addAction(RedoText({}));
    redo_->setObjectName(QStringLiteral("actRedo"));
    redo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    editMenu_->addSeparator();
    // kind indexes both arrays, so moves_ must not be longer than MoveItems.
    for (std::size_t kind = 0; kind < moves_.size(); ++kind) {
        const TMoveItem& item = MoveItems[kind];
        QAction* action = editMenu_->addAction(QString::fromUtf8(item.Text));
        action->setObjectName(QString::fromLatin1(item.Name));
        action->setShortcut(QKeySequence(Qt::CTRL | item.Key));
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, kind] { Move(static_cast<int>(kind)); });
        moves_[kind] = action;
    }
    if (bill_) AddPageMenu();
    // Shown only once the move actions exist, so the flags reported by OnShow can enable them.
    if (!window.Visible()) window.Show();

    connect(save_, &QAction::triggered, this, [this] { SaveProject(); });
    connect(close_, &QAction::triggered, this, [this] { close(); });
    connect(undo_, &QAction::triggered, this, [this] { Undo(); });
    connect(redo_, &QAction::triggered, this, [this] { Redo(); });
    connect(editMenu_, &QMenu::aboutToShow, this, [this] { SyncUndo(); });

    view_ = new TFormView(window, this);
    view_->OnInput = [this] { SyncUndo(); };
    setCentralWidget(view_);
    // Installed on the application because keys go to the child widgets, not to the frame;
    // eventFilter sorts out those of other windows.
    qApp->installEventFilter(this);
    const QString file = io_ ? QFileInfo(ToQString(io_->FileName())).fileName() : QString();
    const QString caption = ToQString(window.Caption());
    // "[*]" shows as "*" while the project has changes since the last save.
    const QString mark = io_ ? QStringLiteral("[*]") : QString();
    setWindowTitle(file.isEmpty() ? caption + mark : file + mark + QStringLiteral(" - ") + caption);
    // The project as it stands on opening counts as saved.
    savedStep_ = io_ ? io_->LastUndoStep() : nullptr;
    // The menu bar's height is added so that the form keeps its own: 800 by 600 with a bar of 22
    // asks for 800 by 622.
    resize(FitToScreen(
        QSize(std::max(1, window.Width()), std::max(1, window.Height()) + menuBar()->sizeHint().height())));
    SyncUndo();
}

// The bill window's bottom pages, by page index, as the host's document offers them (slot 40):
// the window shows no tabs for them.
void THostFrame::AddPageMenu() {
    static constexpr const char* Pages[] = {"单价计算", "清单工料", "单价组成"};
    pageMenu_ = menuBar()->addMenu(QStringLiteral("页面(&V)"));
    for (int page = 0; page < static_cast<int>(std::size(Pages)); ++page) {
        QAction* action = pageMenu_->addAction(QString::fromUtf8(Pages[page]));
        action->setObjectName(QStringLiteral("actPage%1").arg(page));
        connect(action, &QAction::triggered, this, [this, page] {
            CommitEditors();
            bill_->SelectPages(page, -1);
        });
    }
}

QSize THostFrame::FitToScreen(QSize wanted) const {
    // Without a real screen (offscreen rendering) the window keeps its designed size.
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal")) return wanted;
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) return wanted;
    // Room for the window manager's frame around it.
    const QSize room = shown->availableGeometry().size() - QSize(16, 48);
    // An available 1920 by 1040 leaves 1904 by 992, so a wanted 2000 by 900 becomes 1904 by 900.
    // On a tiny screen the limit is not taken below 320 by 240.
    return wanted.boundedTo(room.expandedTo(QSize(320, 240)));
}

THostFrame::~THostFrame() {
    qApp->removeEventFilter(this);
    // A listener set by someone else since then is left alone.
    if (bill_ && bill_->OnMoveStateChanged.Object() == this) bill_->OnMoveStateChanged = previousMoveState_;
    // The peers go before the frame's own widgets; the module window stays.
    view_->OnInput = nullptr;
    // Left to Qt, the view would go in the base class's destructor, after this class's members.
    delete view_;
}

void THostFrame::SyncUndo() {
    const bool canUndo = io_ && io_->CanUndo();
    const bool canRedo = io_ && io_->CanRedo();
    undo_->setText(UndoText(canUndo ? io_->UndoCaption() : std::string()));
    redo_->setText(RedoText(canRedo ? io_->RedoCaption() : std::string()));
    undo_->setEnabled(canUndo);
    redo_->setEnabled(canRedo);
    // Steps are compared by identity: saved at one step, the project is modified after the next
    // edit and unmodified again once undo leads back to that step.
    setWindowModified(io_ && static_cast<const void*>(io_->LastUndoStep()) != savedStep_);
}

bool THostFrame::SaveProject() {
    // Done before the save, so that text still in a cell editor is saved too and its undo step is
    // covered by savedStep_.
    CommitEditors();
    std::string error;
    // Without a handler the save counts as done. After a failure savedStep_ stays, and with it the
    // modified mark.
    const bool saved = saveHandler_ ? saveHandler_(error) : true;
    if (!saved) common::ShowErrorMsg(error.empty() ? std::string("项目保存失败。") : error);
    if (saved && io_) savedStep_ = io_->LastUndoStep();
    SyncUndo();
    return saved;
}

void THostFrame::DropEditors() {
    for (TTreeListView* grid : findChildren<TTreeListView*>())
        grid->DropEditor();
}

void THostFrame::CommitEditors() {
    for (TTreeListView* grid : findChildren<TTreeListView*>())
        grid->CommitEditor();
}

bool THostFrame::Undo() {
    // The open edit is discarded, not stored: storing it could add a step, and the undo would then
    // take back that one.
    DropEditors();
    bool done = false;
    // Nothing to undo returns false in silence; a message is shown just for a step that was tried
    // and failed.
    if (io_ && io_->CanUndo()) {
        done = io_->Undo();
        if (!done) common::ShowErrorMsg(io_->LastError());
    }
    SyncUndo();
    return done;
}

bool THostFrame::Redo() {
    DropEditors();
    bool done = false;
    if (io_ && io_->CanRedo()) {
        done = io_->Redo();
        if (!done) common::ShowErrorMsg(io_->LastError());
    }
    SyncUndo();
    return done;
}

QAction* THostFrame::MoveAction(int kind) const {
    return kind >= 0 && kind < static_cast<int>(moves_.size()) ? moves_[static_cast<std::size_t>(kind)]
                                                               : nullptr;
}

void THostFrame::SyncMoves(int flags) {
    // Flags of 5 have bits 0 and 2 set, so moving up and raising the level are enabled and the
    // other two are not. The null test covers flags that arrive before the actions are made.
    for (std::size_t kind = 0; kind < moves_.size(); ++kind)
        if (moves_[kind]) moves_[kind]->setEnabled(bill_ && (flags & (1 << kind)) != 0);
}

bool THostFrame::Move(int kind) {
    QAction* action = MoveAction(kind);
    // Also guards the index below, since MoveAction gives null for a kind out of range.
    if (!bill_ || !action || !action->isEnabled()) return false;
    CommitEditors();
    const bool moved = bill_->ExecCommand(MoveItems[kind].Command, 0, 0) == 1;
    view_->Peers().InputDone(); // the window's controls, then the undo items
    SyncUndo();
    return moved;
}

bool THostFrame::SaveScreenshot(const std::string& fileName) {
    const bool shown = isVisible();
    if (!shown) {
        setAttribute(Qt::WA_DontShowOnScreen, true);
        show();
    }
    QApplication::processEvents();
    const QPixmap pixmap = grab();
    if (!shown) hide();
    return !pixmap.isNull() && pixmap.save(ToQString(fileName), "PNG");
}

namespace {

// Widths are stored by name, for example Grid1.Column2, so a grid or column that is renamed loses
// its stored width.
std::string WidthKey(const treelist::TdxTreeList& grid, const treelist::TdxTreeListColumn& column) {
    return grid.Name + "." + column.Name;
}

} // namespace

// The store is not owned and is used until close, so it must stay alive until it is replaced or
// the frame is gone. Null ends the storing.
void THostFrame::SetUserStore(rtl::TMemIniFile* store) {
    userStore_ = store;
    for (TTreeListView* view : view_->findChildren<TTreeListView*>()) {
        view->OnUserResized = nullptr;
        treelist::TdxTreeList* grid = view->Grid();
        if (!store || !grid || grid->Name.empty()) continue;
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            treelist::TdxTreeListColumn* column = grid->Columns(i);
            if (column->Name.empty()) continue;
            // 0 stands for no stored width, and the column keeps its own.
            const int width = store->ReadInteger(ColumnWidthSection, WidthKey(*grid, *column), 0);
            if (width > 0) column->SetWidth(width);
        }
        view->OnUserResized = [this, view](int index, int width) {
            treelist::TdxTreeList* g = view->Grid();
            if (!userStore_ || !g || index < 0 || index >= g->ColumnCount() || width <= 0) return;
            treelist::TdxTreeListColumn* column = g->Columns(index);
            if (!column->Name.empty())
                userStore_->WriteInteger(ColumnWidthSection, WidthKey(*g, *column), width);
        };
    }
}

void THostFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (focused_) return;
    focused_ = true;
    FocusFirstControl();
}

void THostFrame::FocusFirstControl() {
    QWidget* target = window_->ActiveControl() ? view_->Peers().WidgetOf(window_->ActiveControl()) : nullptr;
    if (!target || !target->isVisibleTo(this)) {
        // With no usable active control two passes are made: grids owned by the window, then any
        // visible grid; the first one found wins.
        target = nullptr;
        // The window's own grids before those of the panes docked into it.
        for (const bool own : {true, false})
            for (TTreeListView* grid : view_->findChildren<TTreeListView*>())
                if (!target && grid->isVisibleTo(this) && (!own || grid->Grid()->Owner() == window_))
                    target = grid;
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
}

bool THostFrame::ItemTakesKey(unsigned shortCut) const {
    for (int i = 0; i < window_->ComponentCount(); ++i) {
        auto* item = dynamic_cast<tbx::TTBCustomItem*>(window_->Components(i));
        // A submenu's shortcut only names the key: its click does nothing.
        if (!item || item->ShortCut() != shortCut || dynamic_cast<tbx::TTBXSubmenuItem*>(item)) continue;
        // A hidden or disabled item does not end the search; another with the same key may take
        // it.
        if (item->Visible() && item->Enabled()) return true;
    }
    return false;
}

bool THostFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !document_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Menus and dialogs are windows of their own and keep their keys.
    if (!widget || widget->window() != this) return false;
    // Once, when the key reaches the widget with the keyboard (not again on its way up).
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : widget != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Qt reports Shift+Tab as Key_Backtab; the model gets Tab with the shift state.
    const vcl::TKey vk = key->key() == Qt::Key_Backtab ? vcl::VK_TAB : ToVirtualKey(key->key());
    if (vk == 0) return false;
    const vcl::TShiftState shift = ToShiftState(key->modifiers());
    const vcl::TShortCut shortCut = vcl::ShortCut(vk, shift);
    if (ItemTakesKey(shortCut)) {
        // The window's own shortcut runs before the focused control sees the key, and only
        // it (F2 is the characteristics pane's, in a grid too).
        window_->IsShortCut(shortCut);
        view_->Peers().InputDone();
        return true;
    }
    std::uint16_t hostKey = vk;
    document_->OnModuleKeyDown(window_, hostKey, static_cast<std::uint16_t>(shift));
    view_->Peers().InputDone();
    return false; // the key goes on as it came
}

void THostFrame::closeEvent(QCloseEvent* event) {
    // The question comes up only after a failed save, and any answer but yes keeps the window
    // open.
    if (!SaveProject() && common::ShowQueryMsg("项目未能保存。仍然关闭窗口吗?") != common::mrYes) {
        event->ignore();
        return;
    }
    // Column widths have been gathered in memory and are written out here, once the close is
    // certain.
    if (userStore_) userStore_->UpdateFile();
    event->accept();
}

} // namespace qtui

#pragma once
// The host's frame around a module's main window: a menu bar with the project menu (save,
// close) and the edit menu (undo and redo, each showing the caption of the step it would
// perform), and the module's window as the client area.
//
// Keys go first to the frame's shortcuts (Ctrl+S, Ctrl+Z, Ctrl+Y), then to the focused
// widget, then to the module window's PressKey (its own shortcuts). The undo items follow the
// data module's history after every input and whenever the menu opens.
//
// Closing the window saves the project: every command is already in the project file, and
// the save records the focused item and checkpoints. A save that fails is reported, and the
// user chooses whether to close anyway.
//
// The edit menu also moves the focused rows: 上移, 下移, 升级 and 降级 (Ctrl+Up, Ctrl+Down,
// Ctrl+Left, Ctrl+Right) send the module MOVEUP, MOVEDOWN, MOVELEFT and MOVERIGHT. Each is
// enabled while the move flags the bill module last reported allow it; a window without a
// bill module leaves them disabled.
//
// A bill module's window also gets the page menu: 单价计算, 清单工料 and 单价组成 show that
// bottom page of the window (the host's page selection of the module), which shows no tabs.
//
// The frame shows the module window (running its OnShow) when it is not shown yet. The module
// window and the data module must outlive the frame.
#include "qt/FormView.h"

#include <QMainWindow>

#include "rtl/Event.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace iodata {
class TIoModule;
}
namespace quantor {
class TIntfBQ;
}
namespace rtl {
class TMemIniFile;
}
namespace suite {
class TProjectDocument;
}
namespace vcl {
class TComponent;
}

namespace qtui {

class THostFrame : public QMainWindow {
public:
    // The project's save: false with a message in `error`.
    using TSaveHandler = std::function<bool(std::string& error)>;

    // `io` (may be null: no undo) holds the undo history.
    THostFrame(vcl::TForm& window, iodata::TIoModule* io, TSaveHandler save, QWidget* parent = nullptr);
    ~THostFrame() override;

    TFormView& View() const { return *view_; }
    QAction* SaveAction() const { return save_; }
    QAction* CloseAction() const { return close_; }
    QAction* UndoAction() const { return undo_; }
    QAction* RedoAction() const { return redo_; }
    QMenu* ProjectMenu() const { return projectMenu_; }
    QMenu* EditMenu() const { return editMenu_; }
    QMenu* PageMenu() const { return pageMenu_; } // null without a bill module
    // The move items by the module's move kind: 0 up, 1 down, 2 promote, 3 demote.
    QAction* MoveAction(int kind) const;

    // The host document whose key event carries the host keys to the module (may be null):
    // every key pressed in the window goes to it first, as the host's document window sees
    // keys before its pages, and then on as it came. A key an enabled menu or toolbar item
    // of the module window has as its shortcut runs that item instead, before the focused
    // control, which then does not see the key.
    void SetDocument(suite::TProjectDocument* document) { document_ = document; }
    suite::TProjectDocument* Document() const { return document_; }
    // The user's option store (may be null): the grids' column widths the user chose are
    // kept there, per grid and column name, taken at once and written when the window closes.
    void SetUserStore(rtl::TMemIniFile* store);
    static constexpr const char* ColumnWidthSection = "ColumnWidths";

    // Reads the undo history into the undo and redo items (texts, enabled), and into the
    // title's mark of a project changed since the last save.
    void SyncUndo();
    // The project menu's save, after writing an open cell editor; a failure is shown to the
    // user. False when it failed.
    bool SaveProject();
    // Undo and redo of the data module, after dropping an open cell editor; a refusal is
    // shown to the user. False when nothing was done.
    bool Undo();
    bool Redo();
    // Sends the module the move command of `kind` (0 up, 1 down, 2 promote, 3 demote) after
    // writing an open cell editor. True when the module moved the rows.
    bool Move(int kind);
    // Enables each move item by the flags (bit 0 up, bit 1 down, bit 2 promote, bit 3 demote).
    void SyncMoves(int flags);
    // Renders the whole frame to a PNG file (also on the offscreen platform). False when the
    // file could not be written.
    bool SaveScreenshot(const std::string& fileName);

    // Texts of the undo and redo items for a step's caption (empty: none).
    static QString UndoText(const std::string& caption);
    static QString RedoText(const std::string& caption);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The designed size, made to fit the available part of the screen.
    QSize FitToScreen(QSize wanted) const;
    void DropEditors();
    void CommitEditors();
    // Gives the keyboard to the module window's active control, else to its first grid.
    void FocusFirstControl();
    void AddPageMenu();
    // True when an enabled command item of the module window has the key as its shortcut.
    bool ItemTakesKey(unsigned shortCut) const;

    iodata::TIoModule* io_;
    TSaveHandler saveHandler_;
    TFormView* view_;
    QMenu* projectMenu_;
    QMenu* editMenu_;
    QMenu* pageMenu_ = nullptr;
    QAction* save_;
    QAction* close_;
    QAction* undo_;
    QAction* redo_;
    std::array<QAction*, 4> moves_{};
    quantor::TIntfBQ* bill_ = nullptr; // the module behind the window, when it is a bill module
    rtl::TEvent<vcl::TComponent*, int> previousMoveState_; // chained, and given back at the end
    vcl::TForm* window_;
    suite::TProjectDocument* document_ = nullptr;
    rtl::TMemIniFile* userStore_ = nullptr;
    bool focused_ = false;            // the keyboard was given on the first show
    const void* savedStep_ = nullptr; // the last undo step at the last save (or the opening)
};

} // namespace qtui

#pragma once
// One undo step: the changes recorded by an undo group, its caption and module, and the
// data object handed to EndUndo (owned here).
#include "iodata/IoTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace iodata {

class TIoModule;

// Change kinds of a recorded change.
constexpr int ckAdd = 1;
constexpr int ckDelete = 2;
constexpr int ckModify = 4;

// Perform kinds passed to BeforePerform/AfterPerform.
constexpr int pkUndo = 0;
constexpr int pkRedo = 1;

// The bytes in which the before and the after image of one row differ, so that a recorded
// change of a row keeps what changed rather than two whole images. Either image is made
// from the other; the hashes of both tell an image that is neither, which is refused.
class TRowDelta {
public:
    static TRowDelta Between(const TRowImage& before, const TRowImage& after);
    // Throw rtl::EPlatformError when `after` (`before`) is not the image the delta was made
    // from.
    TRowImage BeforeOf(const TRowImage& after) const { return Apply(after, false); }
    TRowImage AfterOf(const TRowImage& before) const { return Apply(before, true); }
    bool Empty() const { return runs_.empty(); }
    // Memory the delta holds.
    std::size_t Bytes() const;

private:
    struct TRun {
        std::uint32_t Offset = 0;
        std::string Before, After;
    };
    TRowImage Apply(const TRowImage& from, bool forward) const;
    std::vector<TRun> runs_;
    int columns_ = 0;
    std::size_t beforeHash_ = 0, afterHash_ = 0;
};

struct TIoUndoChange {
    int Kind = ckModify;
    TIoTable* Table = nullptr;
    std::string ID;
    bool HadBefore = false; // a row existed before the group
    bool HasAfter = false;  // a row exists after the group
    TRowImage Before, After;
    // After already holds the stored row as it now is, so the group's end need not read it
    // back. Set by a writer that wrote the whole row; every RecordBefore clears it.
    bool AfterKnown = false;
    // What the stored row was when RecordBefore answered this change, for its caller:
    // srUnknown, srBefore (the before image, no row when !HadBefore) or srAfter (After).
    int StoredAs = 0;
    // A change of a row that stays: Before and After are empty and Delta holds what
    // changed; the stored row is the after image (once undone: the before image). Set by a
    // writer or by the group's end; RecordBefore, and the hooks of the step, see whole
    // images again.
    bool Packed = false;
    TRowDelta Delta;
    // Keeps only what changed between Before and After (both whole, HadBefore and HasAfter).
    void Pack();
    // The same with the after image given (the stored row the writer just wrote).
    void PackAgainst(const TRowImage& after);
    // Set by RecordBefore for a writer that holds the before image: Before is empty until
    // the writer packs the change with PackBetween.
    bool BeforeOmitted = false;
    void PackBetween(const TRowImage& before, const TRowImage& after);
    // Whole images again, from the stored row (`current`: the after image).
    void Unpack(TRowImage current);
};
constexpr int srUnknown = 0;
constexpr int srBefore = 1;
constexpr int srAfter = 2;

// Base of the data objects a caller hands to EndUndo.
class TIoUndoData {
public:
    virtual ~TIoUndoData() = default;
};

class TIoUndo {
public:
    TIoUndo() = default;
    virtual ~TIoUndo() = default;
    TIoUndo(const TIoUndo&) = delete;
    TIoUndo& operator=(const TIoUndo&) = delete;

    // Hooks, in the order of the step's life. Kind: pkUndo or pkRedo.
    virtual void BeforePerform(int kind) { (void)kind; }
    virtual void AfterPerform(int kind) { (void)kind; }
    virtual void BeforeAddData(const TIoUndoChange& change) { (void)change; }
    virtual void BeforeDeleteData(const TIoUndoChange& change) { (void)change; }
    virtual void BeforeModifyData(const TIoUndoChange& change) { (void)change; }
    // Whether BeforeModifyData must be called for the modified rows a table keeps packed (see
    // TIoUndoChange::Packed): those rows are made whole for the call, which costs a copy and
    // two passes over each row. A step whose modify hook does nothing answers false.
    virtual bool SeesPackedChanges() const { return true; }
    // Runs once the module has set caption and module ID, when the group opens.
    virtual void Create() {}
    // Writes the before images (undo) or after images (redo) of every change; the module
    // runs them inside one transaction. Throws rtl::EPlatformError on a database error.
    virtual void PerformUndo();
    virtual void PerformRedo();

    const std::string& Caption() const { return caption_; }
    int ModuleID() const { return moduleID_; }
    TIoUndoData* Data() const { return data_.get(); }
    const std::vector<TIoUndoChange>& Changes() const { return changes_; }
    TIoModule* Module() const { return module_; }
    // The recorded change of the row; nullptr when the step did not change it.
    TIoUndoChange* FindChange(const TIoTable& table, std::string_view id);

private:
    friend class TIoModule;
    std::unordered_map<std::string, std::size_t> index_; // made on the first FindChange
    TIoModule* module_ = nullptr;
    std::string caption_;
    int moduleID_ = 0;
    std::unique_ptr<TIoUndoData> data_;
    std::vector<TIoUndoChange> changes_;
};

// The class passed to BeginUndo: makes the group's undo object.
using TIoUndoClass = std::function<std::unique_ptr<TIoUndo>()>;

template <typename T> TIoUndoClass UndoClassOf() {
    return [] { return std::unique_ptr<TIoUndo>(std::make_unique<T>()); };
}

} // namespace iodata

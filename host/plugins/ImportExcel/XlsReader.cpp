// The .xls reader, through FreeXL (BIFF5 and BIFF8 workbooks; text comes back as UTF-8).
// FreeXL crashes on some damaged workbooks, so the plug-in reads them in a helper process
// ("ImportExcelXls" beside the plug-in): a crash there is a damaged file here.
#include "SheetBook.h"

#include "common/PathUtils.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <freexl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

// Reads .xls workbooks through FreeXL, in a child process where one can be started. ReadXls spawns
// the helper with its standard output on a pipe, collects what it writes, and turns the exit
// status into either an error or a call to DecodeSheetBook. The helper itself runs ReadXlsDirect
// and EncodeSheetBook; without a helper, ReadXlsDirect runs in this process. The encoder and
// decoder must change together, as they share one unversioned layout of 32-bit counts and raw
// text. The variable declared here passes this process's environment to the child.
extern char** environ;

namespace excelimport {

namespace {

const char* kDamaged = "不是有效的 .xls 文件, 或文件已损坏";

// Owns one FreeXL handle: the constructor either leaves a workbook open or throws, and copying is
// barred so that the handle is closed once.
class TXlsHandle {
public:
    explicit TXlsHandle(const std::string& FileName) {
        const int rc = freexl_open(FileName.c_str(), &handle_);
        if (rc != FREEXL_OK && handle_) {
            // A failed open still holds what it read; the destructor of a throwing
            // constructor does not run.
            freexl_close(handle_);
            handle_ = nullptr;
        }
        if (rc == FREEXL_FILE_NOT_FOUND) throw ESheetError("无法打开文件: " + FileName);
        if (rc != FREEXL_OK) {
            // An encrypted workbook fails the full open; the header still says so.
            const void* info = nullptr;
            unsigned int password = 0;
            const bool crypted = freexl_open_info(FileName.c_str(), &info) == FREEXL_OK &&
                                 freexl_get_info(info, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
                                 password == FREEXL_BIFF_OBFUSCATED;
            // Closed before either throw, whether or not the password query succeeded.
            if (info) freexl_close(info);
            if (crypted) throw ESheetError("文件已加密, 请在 Excel 中取消密码后再导入");
            throw ESheetError(kDamaged);
        }
    }
    ~TXlsHandle() {
        if (handle_) freexl_close(handle_);
    }
    TXlsHandle(const TXlsHandle&) = delete;
    TXlsHandle& operator=(const TXlsHandle&) = delete;
    const void* Get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

// Numbers need no date handling here, since FreeXL delivers dates and times as types of their own
// with the text already made. A null text and an unlisted type both give an empty cell.
std::string CellText(const FreeXL_CellValue& Cell) {
    switch (Cell.type) {
    case FREEXL_CELL_INT:
        return std::to_string(Cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return NumberText(Cell.value.double_value, {}, false, false);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return Cell.value.text_value ? Cell.value.text_value : "";
    default:
        return {};
    }
}

} // namespace

TSheetBook ReadXlsDirect(const std::string& FileName) {
    TXlsHandle xls(FileName);
    unsigned int password = 0, count = 0;
    // A workbook may open without error and still be marked as encrypted, so this is asked before
    // any cell is read.
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        throw ESheetError("文件已加密, 请在 Excel 中取消密码后再导入");
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) throw ESheetError(kDamaged);
    TSheetBook book;
    // FreeXL takes 16-bit sheet indexes; the second bound keeps the cast from wrapping.
    for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
        const auto index = static_cast<unsigned short>(i);
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short cols = 0;
        // The dimensions and cell values refer to the active worksheet, so selecting it has to
        // come before both.
        if (freexl_get_worksheet_name(xls.Get(), index, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(xls.Get(), index) != FREEXL_OK ||
            freexl_worksheet_dimensions(xls.Get(), &rows, &cols) != FREEXL_OK)
            throw ESheetError(kDamaged);
        if (rows > kMaxRows || cols > kMaxColumns) throw ESheetError(kDamaged);
        TSheet sheet;
        sheet.Name = name ? name : "";
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell{};
                // An unreadable cell stays empty and does not fail the whole workbook.
                if (freexl_get_cell_value(xls.Get(), r, c, &cell) != FREEXL_OK) continue;
                sheet.SetCell(r, c, CellText(cell));
            }
        sheet.Trim();
        book.Sheets.push_back(std::move(sheet));
    }
    if (book.Sheets.empty()) throw ESheetError(kDamaged);
    return book;
}

namespace {

// The length goes first, lowest byte first, so 300 is written as 2C 01 00 00. The text can then
// hold any byte without escaping.
void PutString(std::string& Out, std::string_view Text) {
    const auto n = static_cast<std::uint32_t>(Text.size());
    for (int i = 0; i < 4; ++i)
        Out += static_cast<char>((n >> (8 * i)) & 0xFF);
    Out.append(Text);
}

// Walks over bytes it does not own. at_ never passes the end, because each read compares its need
// with what remains before moving; that also keeps the subtraction from wrapping.
class TReader {
public:
    explicit TReader(std::string_view Bytes) : bytes_(Bytes) {}
    std::uint32_t Count() {
        if (bytes_.size() - at_ < 4) throw ESheetError(kDamaged);
        std::uint32_t n = 0;
        // The step through unsigned char matters where char is signed: a byte such as 0x80 would
        // otherwise extend its sign into the higher bits.
        for (int i = 0; i < 4; ++i)
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        return n;
    }
    std::string String() {
        const std::uint32_t n = Count();
        if (bytes_.size() - at_ < n) throw ESheetError(kDamaged);
        std::string text(bytes_.substr(at_, n));
        at_ += n;
        return text;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The helper beside the plug-in, else in the application folder's "plugins".
std::string HelperPath() {
    Dl_info info{};
    // Asks the loader which file contains a function of this module, which gives the plug-in's own
    // path wherever it is installed.
    if (dladdr(reinterpret_cast<void*>(&EncodeSheetBook), &info) && info.dli_fname) {
        const std::filesystem::path beside =
            std::filesystem::path(info.dli_fname).parent_path() / "ImportExcelXls";
        if (std::filesystem::is_regular_file(beside)) return beside.string();
    }
    const std::string inApp = common::AppFolder() + "/plugins/ImportExcelXls";
    return std::filesystem::is_regular_file(inApp) ? inApp : std::string();
}

// Closes its descriptor on every way out, thrown errors included. A value of -1 means there is
// nothing left to close.
struct TFd {
    int Fd = -1;
    ~TFd() {
        if (Fd >= 0) close(Fd);
    }
};

} // namespace

// Layout: sheet count, then per sheet its name and row count, then per row its cell count and
// cells. Each row carries its own length, so ragged rows survive the trip.
std::string EncodeSheetBook(const TSheetBook& Book) {
    std::string out;
    const auto count = [&](std::size_t n) {
        const auto v = static_cast<std::uint32_t>(n);
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    count(Book.Sheets.size());
    for (const TSheet& sheet : Book.Sheets) {
        PutString(out, sheet.Name);
        count(sheet.Rows.size());
        for (const auto& row : sheet.Rows) {
            count(row.size());
            for (const std::string& cell : row)
                PutString(out, cell);
        }
    }
    return out;
}

// Mirrors EncodeSheetBook step by step. Nothing is reserved from the counts: a false one runs into
// the end of the bytes and throws in TReader.
TSheetBook DecodeSheetBook(std::string_view Bytes) {
    TReader in(Bytes);
    TSheetBook book;
    const std::uint32_t sheets = in.Count();
    for (std::uint32_t s = 0; s < sheets; ++s) {
        TSheet sheet;
        sheet.Name = in.String();
        const std::uint32_t rows = in.Count();
        if (rows > kMaxRows) throw ESheetError(kDamaged);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint32_t cells = in.Count();
            if (cells > kMaxColumns) throw ESheetError(kDamaged);
            std::vector<std::string> row;
            for (std::uint32_t c = 0; c < cells; ++c)
                row.push_back(in.String());
            sheet.Rows.push_back(std::move(row));
        }
        book.Sheets.push_back(std::move(sheet));
    }
    // Bytes left over mean that the counts did not describe the data.
    if (!in.AtEnd()) throw ESheetError(kDamaged);
    return book;
}

TSheetBook ReadXls(const std::string& FileName) {
    const std::string helper = HelperPath();
    if (helper.empty()) return ReadXlsDirect(FileName);
    int pipeFds[2];
    // Close-on-exec keeps both ends out of the child; only the duplicate made on its standard
    // output stays open there.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw ESheetError("无法读取文件: " + FileName);
    TFd readEnd{pipeFds[0]}, writeEnd{pipeFds[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Fd, STDOUT_FILENO);
    // posix_spawn wants writable argument strings, hence the copies.
    std::string arg0 = helper, arg1 = FileName;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // No child exists in this case, so there is nothing to wait for.
    if (rc != 0) return ReadXlsDirect(FileName);
    // While this process holds a write end, read would never report the end of the data.
    close(writeEnd.Fd);
    writeEnd.Fd = -1;
    std::string out;
    char buf[65536];
    bool tooBig = false;
    // The pipe is drained before waiting. A child with more output than the pipe holds would block
    // in its write, and waiting first would then never finish.
    for (;;) {
        const ssize_t n = read(readEnd.Fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out.size() + static_cast<std::size_t>(n) > kMaxPartBytes) {
            tooBig = true;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    // The child may be blocked on the full pipe, so it is ended before the wait below.
    if (tooBig) kill(pid, SIGKILL);
    int status = 0;
    // Waiting also reaps the child, so it leaves no zombie; a signal that interrupts the call only
    // repeats it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (tooBig) throw ESheetError("文件太大, 无法导入");
    // The output is decoded only after exit code 0. Death by a signal or another exit code counts
    // as damage, while code 2 means that the output is the message for the user.
    if (!WIFEXITED(status)) throw ESheetError(kDamaged);
    if (WEXITSTATUS(status) == 2) throw ESheetError(out.empty() ? std::string(kDamaged) : out);
    if (WEXITSTATUS(status) != 0) throw ESheetError(kDamaged);
    return DecodeSheetBook(out);
}

} // namespace excelimport

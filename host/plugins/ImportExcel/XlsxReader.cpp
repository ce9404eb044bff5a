// The .xlsx reader: the zip parts through minizip (from memory), the XML through pugixml.
// Shared strings, inline strings, numbers with their formats (leading zeros, dates), booleans
// and error values; empty cells stay empty.
#include "SheetBook.h"

#include "rtl/Utf8.h"

#include <minizip/unzip.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace excelimport {

namespace {

// Reads an .xlsx workbook held in memory. ReadXlsx checks the leading bytes, then TZipParts
// indexes the archive so that parts can be fetched by name in any order. Relationships, shared
// strings and styles are loaded before the sheets, because ReadSheet and CellText look up cells in
// them. Each sheet entry leads through its relationship id to a part, which becomes one TSheet in
// workbook order. Damage found on the way throws ESheetError, so the caller gets no partial book.
const char* kDamaged = "不是有效的 .xlsx 文件, 或文件已损坏";

// ---- minizip over a buffer

struct TMemFile {
    // A view only: the caller's bytes must outlive the TZipParts that reads them.
    std::string_view Bytes;
    ZPOS64_T Pos = 0;
};

// Only reading is allowed. The returned stream is the opaque pointer itself, so the other
// callbacks can cast it back to TMemFile.
voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    static_cast<TMemFile*>(opaque)->Pos = 0;
    return opaque;
}
// Near the end this returns fewer bytes than asked for, and 0 at the end, as reading a file would.
uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* f = static_cast<TMemFile*>(stream);
    if (f->Pos >= f->Bytes.size()) return 0;
    const uLong n = static_cast<uLong>(std::min<ZPOS64_T>(size, f->Bytes.size() - f->Pos));
    std::memcpy(buf, f->Bytes.data() + f->Pos, n);
    f->Pos += n;
    return n;
}
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) {
    return static_cast<TMemFile*>(stream)->Pos;
}
// Returns 0 on success and -1 on failure, leaving the position unchanged when it fails. Seeking
// exactly to the end is allowed.
long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* f = static_cast<TMemFile*>(stream);
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = f->Pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = f->Bytes.size();
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    // Compares without adding first, so a huge offset cannot wrap. With 100 bytes, base 60 and
    // offset 50, 60 exceeds 100 - 50 and the seek is refused.
    if (offset > f->Bytes.size() || base > f->Bytes.size() - offset) return -1;
    f->Pos = base + offset;
    return 0;
}
int ZCALLBACK MemClose(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK MemError(voidpf, voidpf) {
    return 0;
}

struct TUnzCloser {
    void operator()(unzFile f) const { unzClose(f); }
};

// The constructor walks the archive once and stores each part's position; Read then jumps straight
// to it. Reading moves the single archive cursor, so one part is read at a time.
class TZipParts {
public:
    explicit TZipParts(std::string_view Bytes) {
        mem_.Bytes = Bytes;
        zlib_filefunc64_def funcs{};
        funcs.zopen64_file = MemOpen;
        funcs.zread_file = MemRead;
        funcs.zwrite_file = MemWrite;
        funcs.ztell64_file = MemTell;
        funcs.zseek64_file = MemSeek;
        funcs.zclose_file = MemClose;
        funcs.zerror_file = MemError;
        // minizip keeps this address for as long as the archive is open, so the object must not be
        // moved.
        funcs.opaque = &mem_;
        zip_.reset(unzOpen2_64("", &funcs));
        if (!zip_) throw ESheetError(kDamaged);
        if (unzGoToFirstFile(zip_.get()) != UNZ_OK) throw ESheetError(kDamaged);
        do {
            unz_file_info64 info{};
            char name[1024];
            if (unzGetCurrentFileInfo64(zip_.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK)
                throw ESheetError(kDamaged);
            // Bit 0 of a zip entry's flags marks it as encrypted.
            if (info.flag & 1u) throw ESheetError("文件已加密, 请在 Excel 中取消密码后再导入");
            unz_file_pos pos{};
            if (unzGetFilePos(zip_.get(), &pos) != UNZ_OK) throw ESheetError(kDamaged);
            // Lookups use the same lowering, so part names match in any case. When a name occurs
            // twice, emplace keeps the first entry.
            parts_.emplace(rtl::AsciiLower(name), TPart{pos, info.uncompressed_size});
        } while (unzGoToNextFile(zip_.get()) == UNZ_OK);
    }

    bool Has(const std::string& Name) const { return parts_.count(rtl::AsciiLower(Name)) != 0; }

    // The part's bytes; empty when absent.
    std::string Read(const std::string& Name) {
        auto it = parts_.find(rtl::AsciiLower(Name));
        if (it == parts_.end()) return {};
        // The size stated in the archive allows an early refusal. The loop below counts the real
        // bytes too, since a damaged entry may unpack to more than it states.
        if (it->second.Size > kMaxPartBytes) throw ESheetError("文件太大, 无法导入");
        unz_file_pos pos = it->second.Pos;
        if (unzGoToFilePos(zip_.get(), &pos) != UNZ_OK || unzOpenCurrentFile(zip_.get()) != UNZ_OK)
            throw ESheetError(kDamaged);
        std::string data;
        char buf[65536];
        int n;
        // n stays in use after the loop: 0 is the end of the part, a negative value a failed read.
        while ((n = unzReadCurrentFile(zip_.get(), buf, sizeof buf)) > 0) {
            data.append(buf, static_cast<std::size_t>(n));
            if (data.size() > kMaxPartBytes) {
                unzCloseCurrentFile(zip_.get());
                throw ESheetError("文件太大, 无法导入");
            }
        }
        // A CRC mismatch is reported at the close: the part is damaged.
        if (unzCloseCurrentFile(zip_.get()) != UNZ_OK || n < 0) throw ESheetError(kDamaged);
        return data;
    }

private:
    struct TPart {
        unz_file_pos Pos;
        ZPOS64_T Size;
    };
    // Declared before zip_, so it is destroyed after it: closing the archive still calls back with
    // this address.
    TMemFile mem_;
    std::unique_ptr<void, TUnzCloser> zip_;
    std::unordered_map<std::string, TPart> parts_;
};

// ---- XML helpers (names compared without their namespace prefix)

std::string_view LocalName(const pugi::xml_node& Node) {
    std::string_view name = Node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// When nothing matches, the result is a null node. pugixml answers calls on one with empty
// results, so lookups can be chained without a test at each step.
pugi::xml_node Child(const pugi::xml_node& Node, std::string_view Name) {
    for (pugi::xml_node c : Node.children())
        if (LocalName(c) == Name) return c;
    return {};
}

pugi::xml_document Parse(const std::string& Bytes) {
    pugi::xml_document doc;
    // The second flag keeps text made of blanks alone when it is an element's only content. A
    // string of one space survives, while indentation between elements is dropped.
    if (!doc.load_buffer(Bytes.data(), Bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        throw ESheetError(kDamaged);
    return doc;
}

// The text of a shared or inline string: its <t>, or its runs' <t>s (phonetic runs left out).
std::string StringItemText(const pugi::xml_node& Item) {
    std::string text;
    for (pugi::xml_node c : Item.children()) {
        const std::string_view name = LocalName(c);
        if (name == "t")
            text += c.text().get();
        else if (name == "r")
            text += Child(c, "t").text().get();
    }
    return text;
}

std::string Resolve(const std::string& Target) {
    // Targets are relative to "xl/" unless absolute.
    if (!Target.empty() && Target[0] == '/') return Target.substr(1);
    std::string path = "xl/" + Target;
    // "xl/../x" forms are left to the lookup, which then finds nothing.
    return path;
}

// Column and row (0-based) of a reference like "AB12"; false when malformed.
bool ParseRef(std::string_view Ref, std::size_t& Col, std::size_t& Row) {
    std::size_t i = 0, col = 0, row = 0;
    while (i < Ref.size() && ((Ref[i] >= 'A' && Ref[i] <= 'Z') || (Ref[i] >= 'a' && Ref[i] <= 'z'))) {
        // Letters are digits from 1 to 26: for "AB", A gives 1 and B gives 1 * 26 + 2 = 28, which
        // is column 27 counted from 0. Setting bit 0x20 lowers the letter.
        col = col * 26 + static_cast<std::size_t>((Ref[i] | 0x20) - 'a' + 1);
        // Tested within the loop, so a long run of letters stops before the number can overflow.
        if (col > kMaxColumns) return false;
        ++i;
    }
    const std::size_t digits = i;
    while (i < Ref.size() && Ref[i] >= '0' && Ref[i] <= '9') {
        row = row * 10 + static_cast<std::size_t>(Ref[i] - '0');
        if (row > kMaxRows) return false;
        ++i;
    }
    // Refuses a missing column or row, row 0 and anything after the digits, such as "A0" or "A1x".
    // Col and Row are written only on success.
    if (col == 0 || row == 0 || i != Ref.size() || digits == i) return false;
    Col = col - 1;
    Row = row - 1;
    return true;
}

// Accepts whole numbers from 1 to Limit. A number too large for strtoull comes back as its
// maximum, and a negative one wraps to a huge value, so the limit refuses both. Value is untouched
// on failure.
bool ParseIndex(const char* Text, std::size_t Limit, std::size_t& Value) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(Text, &end, 10);
    if (!*Text || *end || v == 0 || v > Limit) return false;
    Value = static_cast<std::size_t>(v);
    return true;
}

// Both lists share one index, the style number that a cell carries in its "s" attribute, and must
// grow together.
struct TStyles {
    std::vector<std::string> Formats; // format code of each cell style
    std::vector<bool> Dates;          // whether each cell style shows a date
};

// The file refers to these formats by number without giving a code, so FormatIsDate has nothing to
// inspect. The ids from 27 to 36 and from 50 to 58 are dates in East Asian locales.
bool BuiltinDate(int Id) {
    return (Id >= 14 && Id <= 22) || (Id >= 27 && Id <= 36) || (Id >= 45 && Id <= 47) ||
           (Id >= 50 && Id <= 58);
}

// A format code shows a date or time when, outside quotes, brackets and escapes, it has a
// y, m, d, h or s.
bool FormatIsDate(std::string_view Code) {
    bool quoted = false;
    int bracket = 0;
    for (std::size_t i = 0; i < Code.size(); ++i) {
        const char c = Code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            // These three characters take the next one as a literal, a width or a fill, so a
            // letter there says nothing about dates.
            ++i;
        } else if (c == '[') {
            ++bracket;
            // [h], [mm], [ss]: elapsed time.
            if (i + 1 < Code.size() && std::strchr("hHmMsS", Code[i + 1])) return true;
        } else if (c == ']') {
            if (bracket > 0) --bracket;
        } else if (bracket == 0 && std::strchr("yYmMdDhHsS", c)) {
            return true;
        }
    }
    return false;
}

TStyles ReadStyles(TZipParts& Zip) {
    TStyles styles;
    const std::string bytes = Zip.Read("xl/styles.xml");
    if (bytes.empty()) return styles;
    const pugi::xml_document doc = Parse(bytes);
    const pugi::xml_node sheet = Child(doc, "styleSheet");
    // Formats defined in the workbook, by id. They are gathered first because the cell styles
    // below refer to them.
    std::map<int, std::string> custom;
    for (pugi::xml_node f : Child(sheet, "numFmts").children())
        if (LocalName(f) == "numFmt")
            custom[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
    for (pugi::xml_node xf : Child(sheet, "cellXfs").children()) {
        if (LocalName(xf) != "xf") continue;
        const int id = xf.attribute("numFmtId").as_int();
        auto it = custom.find(id);
        // A built-in format leaves the code empty, so NumberText pads with zeros only for formats
        // the workbook defines.
        const std::string code = it != custom.end() ? it->second : std::string();
        styles.Formats.push_back(code);
        // The workbook's own definition of an id takes precedence over the built-in meaning.
        styles.Dates.push_back(it != custom.end() ? FormatIsDate(code) : BuiltinDate(id));
    }
    return styles;
}

std::vector<std::string> ReadSharedStrings(TZipParts& Zip) {
    std::vector<std::string> strings;
    const std::string bytes = Zip.Read("xl/sharedStrings.xml");
    // A workbook without shared strings may lack this part, which is no error. A cell that still
    // refers to a string is refused in CellText.
    if (bytes.empty()) return strings;
    const pugi::xml_document doc = Parse(bytes);
    for (pugi::xml_node si : Child(doc, "sst").children())
        if (LocalName(si) == "si") strings.push_back(StringItemText(si));
    return strings;
}

std::string CellText(const pugi::xml_node& Cell, const std::vector<std::string>& Shared,
                     const TStyles& Styles, bool Date1904) {
    const std::string_view type = Cell.attribute("t").value();
    if (type == "inlineStr") return StringItemText(Child(Cell, "is"));
    const pugi::xml_node v = Child(Cell, "v");
    // A cell that has a style but no value is blank.
    if (!v) return {};
    const char* value = v.text().get();
    if (type == "s") {
        char* end = nullptr;
        const unsigned long long index = std::strtoull(value, &end, 10);
        // An index outside the table is treated as damage, as a blank cell would silently lose
        // data.
        if (!*value || *end || index >= Shared.size()) throw ESheetError(kDamaged);
        return Shared[static_cast<std::size_t>(index)];
    }
    if (type == "b") return std::string_view(value) == "1" ? "TRUE" : "FALSE";
    // Formula texts, error values such as "#N/A" and ISO dates are already text and are taken over
    // unchanged.
    if (type == "str" || type == "e" || type == "d") return value;
    // A number.
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    if (!*value || *end) return value; // not a number after all: kept as it stands
    // A missing attribute reads as 0, the first style. A number beyond the list is shown in the
    // general format.
    const std::size_t style = static_cast<std::size_t>(Cell.attribute("s").as_uint());
    const std::string format = style < Styles.Formats.size() ? Styles.Formats[style] : std::string();
    const bool date = style < Styles.Dates.size() && Styles.Dates[style];
    return NumberText(number, format, date, Date1904);
}

void ReadSheet(const std::string& Bytes, const std::vector<std::string>& Shared, const TStyles& Styles,
               bool Date1904, TSheet& Sheet) {
    const pugi::xml_document doc = Parse(Bytes);
    const pugi::xml_node data = Child(Child(doc, "worksheet"), "sheetData");
    // Rows and cells may omit their references and then follow the one before. After a row marked
    // 5 (index 4), an unmarked row gets index 5.
    std::size_t nextRow = 0;
    for (pugi::xml_node row : data.children()) {
        if (LocalName(row) != "row") continue;
        std::size_t r = nextRow;
        if (const pugi::xml_attribute attr = row.attribute("r")) {
            // The attribute counts from 1, so the limit itself is valid and one is taken off
            // afterwards.
            if (!ParseIndex(attr.value(), kMaxRows, r)) throw ESheetError(kDamaged);
            --r;
        }
        std::size_t nextCol = 0;
        for (pugi::xml_node cell : row.children()) {
            if (LocalName(cell) != "c") continue;
            std::size_t c = nextCol, cellRow = r;
            if (const pugi::xml_attribute ref = cell.attribute("r")) {
                // A reference that names another row than the one enclosing it contradicts the
                // file's own structure.
                if (!ParseRef(ref.value(), c, cellRow) || cellRow != r) throw ESheetError(kDamaged);
            }
            // SetCell checks the limits for positions that were counted and not read. If a
            // reference occurs twice, the later cell wins.
            Sheet.SetCell(r, c, CellText(cell, Shared, Styles, Date1904));
            nextCol = c + 1;
        }
        nextRow = r + 1;
    }
    Sheet.Trim();
}

bool IsOle(std::string_view Bytes) {
    return Bytes.size() >= 8 && Bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

} // namespace

TSheetBook ReadXlsx(std::string_view Bytes) {
    // Tested before the zip check, which would refuse such a file with a less helpful message.
    if (IsOle(Bytes)) {
        // An encrypted workbook is a compound file holding the encrypted package.
        static const char kPackage[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e";
        // The name is stored in 16-bit characters, so the view needs an explicit length: a plain C
        // string would end at the first zero byte. The minus one drops the literal's own
        // terminator.
        if (Bytes.find(std::string_view(kPackage, sizeof kPackage - 1)) != std::string_view::npos)
            throw ESheetError("文件已加密, 请在 Excel 中取消密码后再导入");
        throw ESheetError("这是一个 .xls 格式的文件, 请把扩展名改为 .xls 后再导入");
    }
    if (Bytes.size() < 4 || Bytes.substr(0, 2) != "PK") throw ESheetError(kDamaged);
    TZipParts zip(Bytes);
    if (!zip.Has("xl/workbook.xml")) throw ESheetError(kDamaged);
    const pugi::xml_document workbook = Parse(zip.Read("xl/workbook.xml"));
    const pugi::xml_node root = Child(workbook, "workbook");
    const std::string_view date1904 = Child(root, "workbookPr").attribute("date1904").value();
    // XML allows both spellings of true. A missing element or attribute reads as empty, which
    // selects the 1900 system.
    const bool is1904 = date1904 == "1" || date1904 == "true";

    std::unordered_map<std::string, std::string> targets;
    // Without relationships no sheet finds its part, and the check for an empty book at the end
    // refuses the file.
    if (const std::string rels = zip.Read("xl/_rels/workbook.xml.rels"); !rels.empty()) {
        const pugi::xml_document doc = Parse(rels);
        for (pugi::xml_node rel : Child(doc, "Relationships").children())
            if (LocalName(rel) == "Relationship")
                targets[rel.attribute("Id").value()] = Resolve(rel.attribute("Target").value());
    }
    const std::vector<std::string> shared = ReadSharedStrings(zip);
    const TStyles styles = ReadStyles(zip);

    TSheetBook book;
    for (pugi::xml_node s : Child(root, "sheets").children()) {
        if (LocalName(s) != "sheet") continue;
        std::string id;
        for (pugi::xml_attribute a : s.attributes()) {
            const std::string_view name = a.name();
            // The namespace prefix can differ between files, so only the ending is compared. The
            // colon keeps "sheetId" from matching.
            if (name.size() > 3 && name.substr(name.size() - 3) == ":id") id = a.value();
        }
        auto it = targets.find(id);
        if (it == targets.end() || !zip.Has(it->second)) continue; // a chart sheet or a dangling entry
        TSheet sheet;
        sheet.Name = s.attribute("name").value();
        ReadSheet(zip.Read(it->second), shared, styles, is1904, sheet);
        book.Sheets.push_back(std::move(sheet));
    }
    // Reached with no sheets when every entry was skipped. A sheet that exists but is blank passes
    // here and is judged by HasCells in ReadSheetBook.
    if (book.Sheets.empty()) throw ESheetError(kDamaged);
    return book;
}

} // namespace excelimport

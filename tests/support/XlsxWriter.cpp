// The .xlsx fixture writer: the parts of a minimal workbook, zipped with minizip.
#include "support/XlsxWriter.h"

#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

// Makes text fit for XML content and for double-quoted attributes. Working character by character
// means the ampersand of an entity just written is not escaped again: a<b becomes a&lt;b. Other
// bytes pass unchanged, so UTF-8 text survives.
std::string Escape(const std::string& Text) {
    std::string out;
    for (char c : Text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Turns a zero-based column index into spreadsheet letters. The letters have no zero digit, hence
// the shift to one-based and the minus one in each step. For 27, Col starts as 28 and gives B,
// then becomes 1 and puts A in front, then 0: the result is AB.
std::string ColumnName(std::size_t Col) {
    std::string name;
    for (++Col; Col > 0; Col = (Col - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (Col - 1) % 26));
    return name;
}

// Stores one complete part in the archive. An entry has to be closed before the next is opened,
// and the || chain stops at the first call that fails, which becomes an exception naming the part.
void Add(zipFile Zip, const std::string& Name, const std::string& Data) {
    zip_fileinfo info{};
    if (zipOpenNewFileInZip(Zip, Name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK ||
        zipWriteInFileInZip(Zip, Data.data(), static_cast<unsigned>(Data.size())) != ZIP_OK ||
        zipCloseFileInZip(Zip) != ZIP_OK)
        throw std::runtime_error("cannot write " + Name);
}

} // namespace

TXlsxSheet TextSheet(const std::string& Name, const std::vector<std::vector<std::string>>& Rows) {
    TXlsxSheet sheet;
    sheet.Name = Name;
    for (const auto& row : Rows) {
        std::vector<TXlsxCell> cells;
        for (const std::string& text : row)
            cells.push_back({TXlsxCell::Shared, text, {}});
        sheet.Rows.push_back(std::move(cells));
    }
    return sheet;
}

// Writes the sheets first, gathering shared strings and number formats on the way, and the parts
// that list those afterwards. Both lists only grow at the end, so an index already written into a
// sheet stays valid.
void WriteXlsx(const std::string& Path, const std::vector<TXlsxSheet>& Sheets) {
    zipFile zip = zipOpen64(Path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("cannot create " + Path);
    std::vector<std::string> shared;
    std::map<std::string, std::size_t> sharedIndex;
    std::vector<std::string> formats; // custom format codes, ids from 164
    // Returns the cell style index for a format, adding the format when it is new. Index 0 is the
    // general style, so formats[i] has style i + 1: the first custom format gets style 1 and
    // number format id 164.
    auto styleOf = [&](const std::string& format) -> std::size_t {
        if (format.empty()) return 0;
        for (std::size_t i = 0; i < formats.size(); ++i)
            if (formats[i] == format) return i + 1;
        formats.push_back(format);
        return formats.size();
    };
    std::ostringstream content, workbook, rels;
    content << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            << "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            << "<Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            << "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    workbook << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
             << "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    rels << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         << "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t s = 0; s < Sheets.size(); ++s) {
        const TXlsxSheet& sheet = Sheets[s];
        const std::string id = std::to_string(s + 1);
        // The relationship id and the part name both come from the same one-based number, which is
        // how the workbook finds the sheet: the first one is rId1 and sheet1.xml.
        workbook << "<sheet name=\"" << Escape(sheet.Name) << "\" sheetId=\"" << id << "\" r:id=\"rId" << id
                 << "\"/>";
        rels << "<Relationship Id=\"rId" << id
             << "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet"
             << id << ".xml\"/>";
        std::ostringstream xml;
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            << "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
            xml << "<row r=\"" << r + 1 << "\">";
            for (std::size_t c = 0; c < sheet.Rows[r].size(); ++c) {
                const TXlsxCell& cell = sheet.Rows[r][c];
                const std::string ref = ColumnName(c) + std::to_string(r + 1);
                if (cell.Kind == TXlsxCell::Shared) {
                    // The column still advances past a skipped cell, so a row of x, an empty text
                    // and y gives A1 and C1.
                    if (cell.Text.empty()) continue;
                    // emplace keeps an existing entry, so a repeated text gets its earlier index:
                    // the texts A, B, A give 0, 1, 0. The size taken before the push is the index
                    // of the new text.
                    auto [it, added] = sharedIndex.emplace(cell.Text, shared.size());
                    if (added) shared.push_back(cell.Text);
                    xml << "<c r=\"" << ref << "\" t=\"s\"><v>" << it->second << "</v></c>";
                } else if (cell.Kind == TXlsxCell::Inline) {
                    xml << "<c r=\"" << ref << "\" t=\"inlineStr\"><is><t>" << Escape(cell.Text)
                        << "</t></is></c>";
                } else {
                    xml << "<c r=\"" << ref << "\" s=\"" << styleOf(cell.Format) << "\"><v>" << cell.Text
                        << "</v></c>";
                }
            }
            xml << "</row>";
        }
        xml << "</sheetData>";
        // The mergeCells element needs at least one range, so it is left out when there is none,
        // and it has to follow sheetData.
        if (!sheet.Merged.empty()) {
            xml << "<mergeCells count=\"" << sheet.Merged.size() << "\">";
            for (const std::string& range : sheet.Merged)
                xml << "<mergeCell ref=\"" << range << "\"/>";
            xml << "</mergeCells>";
        }
        xml << "</worksheet>";
        Add(zip, "xl/worksheets/sheet" + id + ".xml", xml.str());
    }
    workbook << "</sheets></workbook>";
    // The id rIdS cannot clash with the numbered ids of the sheets.
    rels << "<Relationship Id=\"rIdS\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
            "Target=\"sharedStrings.xml\"/></Relationships>";
    std::ostringstream sst, styles;
    sst << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        << "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Written in index order, as the cells refer to strings by position. Without xml:space a
    // reader may drop leading and trailing blanks.
    for (const std::string& text : shared)
        sst << "<si><t xml:space=\"preserve\">" << Escape(text) << "</t></si>";
    sst << "</sst>";
    styles << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           << "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>";
    for (std::size_t i = 0; i < formats.size(); ++i)
        styles << "<numFmt numFmtId=\"" << 164 + i << "\" formatCode=\"" << Escape(formats[i]) << "\"/>";
    // The plain xf comes first to take index 0; the loop then adds one per format in list order,
    // matching what styleOf returned.
    styles << "</numFmts><cellXfs><xf numFmtId=\"0\"/>";
    for (std::size_t i = 0; i < formats.size(); ++i)
        styles << "<xf numFmtId=\"" << 164 + i << "\" applyNumberFormat=\"1\"/>";
    styles << "</cellXfs></styleSheet>";
    Add(zip, "[Content_Types].xml", content.str());
    Add(zip, "xl/workbook.xml", workbook.str());
    Add(zip, "xl/_rels/workbook.xml.rels", rels.str());
    Add(zip, "xl/sharedStrings.xml", sst.str());
    Add(zip, "xl/styles.xml", styles.str());
    // Closing writes the archive's central directory, so a failure here means an unusable file and
    // is reported like the others.
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("cannot close " + Path);
}

// Goes through a temporary file because WriteXlsx works on a path. mkstemp replaces the X
// characters in place, hence the writable array, and creates the file; the descriptor is closed at
// once, as only the name is needed.
std::string XlsxBytes(const std::vector<TXlsxSheet>& Sheets) {
    char name[] = "/tmp/xlsxfixtureXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("cannot make a temporary file");
    close(fd);
    const std::string path = name;
    WriteXlsx(path, Sheets);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

} // namespace testsupport

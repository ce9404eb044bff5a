// ImportExcelXls FILE: reads an .xls workbook with FreeXL and writes it to standard output
// (EncodeSheetBook), exit code 0; a file it refuses: the reason on standard output, exit
// code 2. The plug-in runs it so that a crash inside FreeXL ends this process only.
#include "SheetBook.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    std::string out;
    int code = 0;
    try {
        out = excelimport::EncodeSheetBook(excelimport::ReadXlsDirect(argv[1]));
    } catch (const excelimport::ESheetError& e) {
        out = e.what();
        code = 2;
    } catch (...) {
        return 1;
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) return 1;
    return code;
}

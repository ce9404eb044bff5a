/*
 * Converts quantity expression lists to file bytes and back, and derives a file name from an item
 * code. Reading checks the size, loads the whole file into memory and hands the bytes to
 * ParseExpressFile. Exceptions thrown while parsing or writing end here as false with a message in
 * Error.
 */
#include "tools/QtyExpressFile.h"

#include "iodata/BQStreams.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"

#include <exception>
#include <fstream>

namespace quantor {

std::string ExpressFileName(const std::string& Code) {
    std::string safe;
    safe.reserve(Code.size());
    for (std::size_t i = 0; i < Code.size(); ++i) {
        const char c = Code[i];
        // A run of two or more dots becomes a single "_", so "a...b" gives "a_b", while the lone
        // dot in "1.2" is kept.
        if (c == '.' && i + 1 < Code.size() && Code[i + 1] == '.') {
            safe += '_';
            while (i + 1 < Code.size() && Code[i + 1] == '.')
                ++i;
        } else if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            safe += '_';
        } else {
            safe += c;
        }
    }
    // A name of dots alone (".") would name the folder itself.
    if (!safe.empty() && safe.find_first_not_of('.') == std::string::npos) safe.assign(safe.size(), '_');
    return safe + "工程量表达式";
}

bool ParseExpressFile(std::string_view Bytes, iodata::TBQExpressStream& List, std::string& Error) {
    try {
        // Parsing fills a local list first, so an exception halfway leaves List untouched.
        iodata::TBQExpressStream read;
        read.FromBytes(Bytes);
        List = std::move(read);
        return true;
    } catch (const std::exception& e) {
        Error = std::string("工程量表达式文件已损坏: ") + e.what();
        return false;
    }
}

bool ReadExpressFile(const std::string& Path, iodata::TBQExpressStream& List, std::string& Error) {
    // Opening at the end lets tellg report the file size.
    std::ifstream in(Path, std::ios::binary | std::ios::ate);
    if (!in) {
        Error = "无法读取文件: " + Path;
        return false;
    }
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1 and is refused here too; a file of exactly the maximum size passes.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxExpressFileSize) {
        Error = "工程量表达式文件过大: " + Path;
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // A short read sets the fail state, so a file that shrank after it was measured is refused.
    if (!in.read(bytes.data(), size)) {
        Error = "无法读取文件: " + Path;
        return false;
    }
    if (!ParseExpressFile(bytes, List, Error)) {
        Error += " (" + Path + ")";
        return false;
    }
    return true;
}

bool WriteExpressFile(const std::string& Path, const iodata::TBQExpressStream& List, std::string& Error) {
    try {
        // ToBytes runs before the write starts, so a list that cannot be serialised leaves the
        // file as it was.
        rtl::WriteFileAtomic(Path, List.ToBytes());
        return true;
    } catch (const std::exception& e) {
        Error = std::string("无法保存文件: ") + e.what();
        return false;
    }
}

} // namespace quantor

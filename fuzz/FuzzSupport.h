#pragma once
// Checks shared by the fuzz targets. A reader may refuse an input only by throwing
// rtl::EPlatformError (or answering false); anything else -- another exception, a crash, a
// sanitizer report -- is a finding. An accepted record must save back to exactly the bytes it
// was read from, and a refused one must leave the object and the stream position as they were.
#include "rtl/Error.h"
#include "rtl/Streams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzsupport {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz property violated: %s\n", what);
    std::abort();
}

inline void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

inline std::string_view Input(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Fails with the first differing offset when the byte strings differ.
inline void CheckSame(std::string_view got, std::string_view want, const char* what) {
    if (got == want) return;
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    std::fprintf(stderr, "%s: %zu bytes against %zu, first difference at byte %zu\n", what, got.size(),
                 want.size(), i);
    Fail(what);
}

// A private temporary folder for the files a target writes, removed when the process exits.
inline const std::string& ScratchDir() {
    struct TScratch {
        std::string path;
        TScratch() {
            path = (std::filesystem::temp_directory_path() / "quantor-fuzz-XXXXXX").string();
            if (!mkdtemp(path.data())) Fail("cannot make a temporary folder");
        }
        ~TScratch() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const TScratch scratch;
    return scratch.path;
}

// Record-like readers: T has FromBytes(view), ToBytes(), LoadFromStream(TStream&),
// SaveToStream(TStream&) and a default constructor. With exact, an accepted record must save
// back to exactly its input; without it (readers that also take older, shorter forms) saving
// must at least be stable: what was saved reads back and saves to the same bytes. Touch(T&)
// may decode lazily kept parts (and swallow their refusals).
template <typename T, typename Touch> void CheckRecordReader(std::string_view in, bool exact, Touch touch) {
    const std::string blank = T().ToBytes();

    // Whole-value path: no trailing bytes.
    bool accepted = true;
    T a;
    try {
        a.FromBytes(in);
    } catch (const rtl::EPlatformError&) {
        accepted = false;
        CheckSame(a.ToBytes(), blank, "a refused input changed the object");
    }
    if (accepted) {
        if (exact) CheckSame(a.ToBytes(), in, "load-then-save does not reproduce the input");
        touch(a);
        const std::string saved = a.ToBytes();
        T b;
        try {
            b.FromBytes(saved);
        } catch (const rtl::EPlatformError&) {
            Fail("a saved record does not load");
        }
        touch(b);
        CheckSame(b.ToBytes(), saved, "decode-encode-decode is not stable");
    }

    // Stream path: reads one record from the position and stops just after it.
    rtl::TMemoryStream s{std::string(in)};
    T c;
    try {
        c.LoadFromStream(s);
    } catch (const rtl::EPlatformError&) {
        Check(!accepted, "the stream reader refused a whole record the byte reader accepted");
        Check(s.Position() == 0, "a refused stream read moved the position");
        CheckSame(c.ToBytes(), blank, "a refused stream read changed the object");
        return;
    }
    const auto used = static_cast<std::size_t>(s.Position());
    Check(used <= in.size(), "the stream position ran past the end");
    Check(!accepted || used == in.size(), "the stream reader stopped inside an accepted record");
    const auto consumed = in.substr(0, used);
    T d;
    try {
        d.FromBytes(consumed);
    } catch (const rtl::EPlatformError&) {
        Fail("the byte reader refuses the bytes the stream reader took");
    }
    CheckSame(c.ToBytes(), d.ToBytes(), "the stream reader and the byte reader read different records");
    if (exact) CheckSame(c.ToBytes(), consumed, "the record read from the stream saves differently");
    rtl::TMemoryStream out;
    c.SaveToStream(out);
    CheckSame(out.Bytes(), c.ToBytes(), "SaveToStream differs from ToBytes");
}

template <typename T> void CheckRecordReader(std::string_view in, bool exact) {
    CheckRecordReader<T>(in, exact, [](T&) {});
}

} // namespace fuzzsupport

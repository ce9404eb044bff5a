#pragma once
// File search by mask, file and folder deletion, temporary folders.
#include <string>
#include <string_view>
#include <vector>

namespace common {

// True when `name` (one file name, no folder) matches `mask`: '*' stands for any run of characters,
// '?' for exactly one character (a whole UTF-8 character), everything else for itself with ASCII
// letters compared ignoring case. "*.*" matches every name, also one without a dot. An empty mask
// matches nothing.
bool MatchesMask(std::string_view name, std::string_view mask);

// Options of FindFiles, combined with '|'.
enum TFindOptions : int {
    foDefault = 0,    // files directly in the folder, full paths
    foSubFolders = 1, // also search every sub-folder (symbolic links to folders are not entered)
    foNamesOnly = 2,  // answer the path relative to the folder instead of the full path
};

// Files under `folder` whose name matches `mask` (MatchesMask), sorted by path. Regular files and
// symbolic links to regular files count; folders, broken links and other entries do not. A folder
// that does not exist or cannot be read gives an empty list.
std::vector<std::string> FindFiles(const std::string& folder, std::string_view mask, int options = foDefault);

// Removes one file (a symbolic link is removed as a link). Answers false when `path` does not
// exist, names a folder or cannot be removed.
bool DeleteFile(const std::string& path);

// Removes `path` with everything in it. A symbolic link met anywhere, also `path` itself, is
// removed as a link: what it points to is never entered nor changed. A plain file at `path` is
// removed too. Answers true when nothing is left at `path` afterwards (also when nothing was there),
// false when something could not be removed (what could be removed is gone). The root folder "/"
// and an empty path are refused (false, nothing touched).
bool DeleteFolder(const std::string& path);

// Creates `path` and any missing parent folders; answers true when the folder exists afterwards.
bool ForceFolders(const std::string& path);

// The system's folder for temporary files: $TMPDIR when it names an existing folder, else "/tmp".
std::string SystemTempFolder();

// A fresh, private (mode 0700) folder made with mkdtemp, removed with everything in it when the
// object goes. The name is `prefix` followed by six random characters; `parent` defaults to
// SystemTempFolder(). Throws rtl::EPlatformError when the folder cannot be created or the prefix
// holds a '/'.
class TTempFolder {
public:
    explicit TTempFolder(const std::string& prefix = "tallyra-", const std::string& parent = "");
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace common

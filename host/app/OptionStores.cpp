/*
 * Loads and writes the two INI stores behind the option accessors. Load replaces the content of
 * the stores in place, fills in missing precisions and only then sets whether later writes are
 * held back; the Save methods write to the file regardless of that setting.
 */
#include "app/OptionStores.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

namespace host {

namespace {

std::string EnvFolder(const char* name) {
    const char* value = std::getenv(name);
    // Relative folders are ignored, as the base-directory convention asks.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// Fills only a missing key, so a precision the project already sets, even 0, is kept.
void DefaultPrecision(rtl::TMemIniFile& store, const char* key, int digits) {
    if (!store.ValueExists("Precision", key)) store.WriteInteger("Precision", key, digits);
}

} // namespace

std::string ProjectOptionsPath(const std::string& ProjectPath) {
    return ProjectPath + ".options.ini";
}

std::string UserOptionsPath() {
    std::string config = EnvFolder("XDG_CONFIG_HOME");
    if (config.empty()) {
        const std::string home = EnvFolder("HOME");
        if (home.empty()) return {};
        config = home + "/.config";
    }
    return config + "/tallyra/user.ini";
}

bool TOptionStores::Load(const std::string& ProjectPath, TOptionWrites Writes, TUserStart User) {
    try {
        // An empty path, from TUserStart::Defaults or an environment without a usable folder,
        // skips the block below and leaves the user's store without a file.
        const std::string userPath = User == TUserStart::Saved ? UserOptionsPath() : std::string();
        if (!userPath.empty()) {
            std::error_code ec;
            const std::filesystem::path folder = std::filesystem::path(userPath).parent_path();
            std::filesystem::create_directories(folder, ec);
            if (ec) {
                error_ = "cannot create the folder " + folder.string() + ": " + ec.message();
                return false;
            }
            // Assigns only the base part. The store object stays where it is, so the pointer that
            // user_ holds to it remains good, and Deferred is untouched.
            static_cast<rtl::TMemIniFile&>(userStore_) = rtl::TMemIniFile(userPath);
        }
        static_cast<rtl::TMemIniFile&>(projectStore_) = rtl::TMemIniFile(ProjectOptionsPath(ProjectPath));
    } catch (const std::exception& e) {
        error_ = e.what();
        return false;
    }
    DefaultPrecision(projectStore_, "Qty", DefaultQtyDigits);
    DefaultPrecision(projectStore_, "Price", DefaultPriceDigits);
    DefaultPrecision(projectStore_, "Total", DefaultTotalDigits);
    projectStore_.Deferred = userStore_.Deferred = Writes == TOptionWrites::Deferred;
    return true;
}

bool TOptionStores::SaveProject() {
    return SaveProject(projectStore_);
}

bool TOptionStores::SaveProject(rtl::TMemIniFile& Snapshot) {
    return WriteStore(Snapshot);
}

bool TOptionStores::SaveUser(rtl::TMemIniFile& Snapshot) {
    return WriteStore(Snapshot);
}

// Takes the base type so that one routine serves both the live project store and the plain
// snapshot copies. An exception from the write becomes false with the message in error_.
bool TOptionStores::WriteStore(rtl::TMemIniFile& Store) {
    try {
        // Written now, whether or not the store in use defers its writes.
        Store.rtl::TMemIniFile::UpdateFile();
    } catch (const std::exception& e) {
        error_ = e.what();
        return false;
    }
    return true;
}

} // namespace host

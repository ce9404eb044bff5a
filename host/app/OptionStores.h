#pragma once
// The host's two option stores, each an INI file behind the module's option accessors:
// - the user's options: $XDG_CONFIG_HOME/tallyra/user.ini, else ~/.config/tallyra/user.ini
//   (the folder is created); kept in memory only when neither variable names a folder;
// - the project's options: beside the project file, named PROJECT + ".options.ini".
//
// A project store that lacks a precision gets the host's default in memory (quantities 3
// decimals, prices and totals 2), so that the module, the siblings and the printed bill all
// round alike.
//
// The module writes an option to its file as it changes it. A run defers those writes
// (TOptionWrites::Deferred): the stores change in memory only, and reach their files through
// SaveProject and SaveUser when the run has succeeded. TUserStart::Defaults starts the user's
// options from the defaults instead of the user's file, which is then neither read nor written.
//
// Errors: Load answers false with Error() set when a store file exists but cannot be read, or
// the user's folder cannot be created. SaveProject answers false with Error() set when the
// project store cannot be written.
#include <string>

#include "contract/AppRules.h"
#include "rtl/IniFile.h"

namespace host {

constexpr int DefaultQtyDigits = 3;
constexpr int DefaultPriceDigits = 2;
constexpr int DefaultTotalDigits = 2;

// "PROJECT.options.ini".
std::string ProjectOptionsPath(const std::string& ProjectPath);
// The user's option file from the environment; empty when no folder is known.
std::string UserOptionsPath();

enum class TOptionWrites { Immediate, Deferred };
enum class TUserStart { Saved, Defaults };

// An option store whose writes can be held back in memory.
class TOptionFile : public rtl::TMemIniFile {
public:
    using rtl::TMemIniFile::TMemIniFile;
    void UpdateFile() override {
        if (!Deferred) rtl::TMemIniFile::UpdateFile();
    }
    bool Deferred = false;
};

class TOptionStores {
public:
    TOptionStores() = default;
    TOptionStores(const TOptionStores&) = delete;
    TOptionStores& operator=(const TOptionStores&) = delete;

    bool Load(const std::string& ProjectPath, TOptionWrites Writes = TOptionWrites::Immediate,
              TUserStart User = TUserStart::Saved);
    // Writes the project store to its file (atomically).
    bool SaveProject();
    // The project store as it stands now, and writing such a copy to the store's file later
    // (the store in use is not changed).
    rtl::TMemIniFile ProjectSnapshot() const { return projectStore_; }
    bool SaveProject(rtl::TMemIniFile& Snapshot);
    // The same for the user's store (with TUserStart::Defaults writing it does nothing).
    rtl::TMemIniFile UserSnapshot() const { return userStore_; }
    bool SaveUser(rtl::TMemIniFile& Snapshot);

    quantor::TProjectOptions& Project() { return project_; }
    quantor::TUserOptions& User() { return user_; }
    const std::string& Error() const { return error_; }

private:
    bool WriteStore(rtl::TMemIniFile& Store);

    TOptionFile projectStore_, userStore_;
    quantor::TProjectOptions project_{&projectStore_};
    quantor::TUserOptions user_{&userStore_};
    std::string error_;
};

} // namespace host

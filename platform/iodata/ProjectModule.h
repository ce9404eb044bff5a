#pragma once
// A project data module: the project data module of the host's own project, or a private,
// read-only one over another project's database (the quotation import).
//
// A private open never works on the chosen file: the file is read once through a read-only
// connection and copied with SQLite's backup API into a private temporary folder; the module
// then runs on that copy with every write refused. NeedUpgrade / UpgradeDatabase act on the
// copy too, so an older project file stays exactly as it was.
//
// Errors: operations answer false and keep the message in LastError (see TIoModule); the
// login's password never appears in a message.
#include "iodata/IoModule.h"

#include <memory>
#include <string>
#include <string_view>

namespace common {
class TTempFolder;
}
namespace rtl {
class TMemIniFile;
}

namespace iodata {

// The user name and password with which the installation opens quotation databases. They
// are installation settings with no built-in value; the password is cleared from memory when
// the object goes and is never written, logged or shown.
class TDbLogin {
public:
    TDbLogin() = default;
    TDbLogin(std::string user, std::string password)
        : user_(std::move(user)), password_(std::move(password)) {}
    TDbLogin(const TDbLogin&) = default;
    TDbLogin& operator=(const TDbLogin&) = default;
    ~TDbLogin();

    const std::string& User() const { return user_; }
    const std::string& Password() const { return password_; }
    bool Empty() const { return user_.empty() && password_.empty(); }

    // The keys `userKey` and `passwordKey` of the section; missing keys give empty texts.
    static TDbLogin FromIni(const rtl::TMemIniFile& ini, std::string_view section, std::string_view userKey,
                            std::string_view passwordKey);
    // The environment variables of those names, when set; otherwise `fallback`'s values.
    static TDbLogin FromEnvironment(const char* userVar, const char* passwordVar,
                                    const TDbLogin& fallback = {});

private:
    std::string user_, password_;
};

class TProjectModule : public TIoModule {
public:
    TProjectModule();
    ~TProjectModule() override;

    // The project's GUID (TIoModule::ProjectGUID).
    std::string GetGUID() { return ProjectGUID(); }

    // Opens a private, read-only copy of the project database at `path` (see above). The
    // chosen file and its folder are not changed. SQLite project files carry no accounts:
    // the login is kept with the connection and handed to nothing else. False when the file
    // is missing, is not a project database, or is of a newer format.
    bool OpenPrivate(const std::string& path, const TDbLogin& login = {});
    bool IsPrivate() const { return copy_ != nullptr; }
    // The chosen file of a private open ("" otherwise).
    const std::string& SourceFile() const { return source_; }
    const TDbLogin& Login() const { return login_; }

    // True when the open database is of an older format than this program writes.
    bool NeedUpgrade() const { return Connected() && SchemaVersion() < kSchemaVersion; }
    // Brings the database up to date; for a private module only its copy is changed.
    bool UpgradeDatabase();

    // Closes and removes the private copy.
    void ClosePrivate();

private:
    std::unique_ptr<common::TTempFolder> copy_;
    std::string source_;
    TDbLogin login_;
};

} // namespace iodata

// init.cpp - liactl init: a new management database with the tables of the schema, and with
// --defaults the default rows.
#include "init.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "command.hpp"
#include "database.hpp"
#include "files.hpp"
#include "report.hpp"
#include "schema.hpp"

namespace liactl {

namespace {

// Why the file cannot be made there, or "" when its folder takes a new file.
std::string folder_problem(const std::string &path) {
    const std::string folder = folder_of(path);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? "there is no folder " + folder : folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return folder + " is no folder";
    if (access(folder.c_str(), W_OK) != 0) return "its folder " + folder + " is read-only";
    return "";
}

}  // namespace

void create_database(const std::string &path, bool trace) {
    if (path.empty()) throw Failure("FILE: must not be empty", 2);
    if (exists(path)) throw Failure(path + " already exists; not overwriting it");
    if (const std::string why = folder_problem(path); !why.empty()) throw Failure("cannot create " + path + ": " + why);
    LibraryOutput output(trace);
    if (ifdb_liaInitialize(path.c_str()) != 0) {
        ifdb_liaDestroy();
        const std::string why = last_error_line(output.stop());
        throw Failure("cannot create " + path + (why.empty() ? "" : ": " + why));
    }
    // All tables or none: a file that failed half-way is removed, so init can be run again.
    const int ok = _ifdb_liaSQLCommandExec("BEGIN", nullptr, nullptr) &&
                   _ifdb_liaSQLCommandExec(dectlia::schema::kSql, nullptr, nullptr) &&
                   _ifdb_liaSQLCommandExec("COMMIT", nullptr, nullptr);
    ifdb_liaDestroy();
    const std::string why = last_error_line(output.stop());
    if (!ok) {
        std::remove(path.c_str());
        throw Failure("could not create the tables in " + path + (why.empty() ? "" : ": " + why));
    }
}

void write_defaults(const std::string &path, bool trace) {
    const Database db(path, kAllTables, Database::Access::kWrite, trace);
    {
        LibraryOutput output = db.quiet();
        ifdb_liaResetInhomeDevicelist();
        ifdb_liaResetAppUserlist();
        ifdb_liaResetUserlist();
    }
    say("liactl: wrote the default in-home installation and the four app slots");
    // The initial passwords are settings of the installation; the library reads them itself.
    static const std::pair<const char *, const char *> kAccounts[] = {{"admin", "DECTLIA_ADMIN_PASSWORD"},
                                                                      {"user", "DECTLIA_USER_PASSWORD"}};
    for (const auto &[account, setting] : kAccounts) {
        const char *value = std::getenv(setting);
        if (value != nullptr && *value != '\0')
            say(std::string("liactl: wrote the account ") + account);
        else
            warn(std::string(setting) + " is not set: the account " + account + " was left out");
    }
}

namespace {

struct InitOptions {
    std::string file;
    bool defaults = false;
};

int init(const InitOptions &o, const Globals &g) {
    if (o.file.empty()) throw Failure("FILE: must not be empty", 2);
    create_database(o.file, g.trace);
    say("liactl: created " + o.file);
    if (o.defaults) write_defaults(o.file, g.trace);
    return 0;
}

}  // namespace

void add_init_command(CLI::App &parent, const Globals &globals, Run &run) {
    auto o = std::make_shared<InitOptions>();
    auto *cmd = parent.add_subcommand("init", "create a management database (never overwrites)");
    cmd->add_option("FILE", o->file, "the database file to create")->required();
    cmd->add_flag("--defaults", o->defaults, "also write the default rows (see below)");
    cmd->footer("--defaults writes the default in-home installation, the four app slots and\n"
                "the accounts admin and user through the library's own resets; their\n"
                "passwords are the settings DECTLIA_ADMIN_PASSWORD and DECTLIA_USER_PASSWORD.");
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return init(*o, globals); }; });
}

}  // namespace liactl

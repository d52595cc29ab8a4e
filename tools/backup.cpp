// backup.cpp - liactl backup and restore: the whole management database (every table, every
// handset's access rights) copied by SQLite's online backup, consistent while the base station
// runs, and checked with SQLite's integrity check before it is said to be done. A new file is
// written beside its place and renamed into it; a restore over a database in use goes through
// SQLite's own transaction on it, which other processes see whole or not at all.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "command.hpp"
#include "copy.hpp"
#include "database.hpp"
#include "errors.hpp"
#include "files.hpp"
#include "report.hpp"

namespace liactl {

namespace {

struct BackupOptions {
    std::string from;
    std::string to;
    bool force = false;  // restore: also over a file another process has open for writing
};

// The processes other than this one that have `path` open for writing, as "process 12
// (name)". Only the processes whose descriptors this user may see are found.
std::vector<std::string> writers_of(const std::string &path) {
    std::vector<std::string> found;
    struct stat file;
    if (stat(path.c_str(), &file) != 0) return found;
    DIR *proc = opendir("/proc");
    if (proc == nullptr) return found;
    const std::string self = std::to_string(getpid());
    while (const dirent *process = readdir(proc)) {
        const std::string pid = process->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        const std::string fds = "/proc/" + pid + "/fd";
        DIR *dir = opendir(fds.c_str());
        if (dir == nullptr) continue;
        bool writes = false;
        while (const dirent *fd = readdir(dir)) {
            struct stat st;
            if (writes || fd->d_name[0] == '.' || stat((fds + "/" + fd->d_name).c_str(), &st) != 0) continue;
            if (st.st_dev != file.st_dev || st.st_ino != file.st_ino) continue;
            std::ifstream info("/proc/" + pid + "/fdinfo/" + fd->d_name);
            std::string key, flags;
            while (info >> key >> flags)
                if (key == "flags:") writes = (std::stoul(flags, nullptr, 8) & O_ACCMODE) != O_RDONLY;
        }
        closedir(dir);
        if (!writes) continue;
        std::string name;
        std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
        found.push_back("process " + pid + (name.empty() ? "" : " (" + name + ")"));
    }
    closedir(proc);
    return found;
}

// Writes a copy of the database of `from` (the file `from_name`) as the new file `to`: beside
// it first, checked, then renamed into its place; `to` as it was on any failure. A journal
// beside `to` would be taken for the new file's, so a file with one is not replaced.
void write_copy(sqlite3 *from, const std::string &from_name, const std::string &to, const char *done) {
    struct stat st;
    if (stat(to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw Failure(to + ": not a regular file");
    for (const char *journal : {"-wal", "-journal"})
        if (exists(to + journal))
            throw Failure(to + journal + " is beside " + to + ": it is a database in use or not closed cleanly; " +
                          done);
    const mode_t mode = stat(from_name.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0600;
    ReplacingFile file(to, mode);
    sqlite3 *copy = nullptr;
    if (sqlite3_open_v2(file.temp_path().c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(copy);
        throw Failure("cannot write " + to + ": " + std::strerror(errno));
    }
    std::string problem;
    try {
        copy_database(from, copy, from_name, to);
        problem = integrity_problem(copy);
    } catch (...) {
        sqlite3_close(copy);
        throw;
    }
    if (sqlite3_close(copy) != SQLITE_OK) throw Failure("cannot write " + to + ": the copy could not be closed");
    if (!problem.empty()) throw Failure("the copy failed its integrity check: " + problem + "; " + done);
    file.commit();
}

int backup(const BackupOptions &o, const Globals &g) {
    const Database db(o.from, {}, Database::Access::kRead, g.trace);
    write_copy(pdb_mgnt, o.from, o.to, (o.to + " was not written").c_str());
    say("liactl: backed up " + o.from + " to " + o.to + " (integrity check ok)");
    return 0;
}

// The backup, read-only; it must be an intact management database.
sqlite3 *open_backup(const std::string &path) {
    if (!exists(path)) throw Failure(path + ": no such file");
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw Failure(path + ": cannot be opened");
    }
    sqlite3_busy_timeout(db, IFDB_BUSY_TIMEOUT_MS);
    const std::string problem = integrity_problem(db);
    bool phonebook = false;
    if (problem.empty())
        sqlite3_exec(
            db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='tbl_pbook'",
            [](void *arg, int, char **, char **) {
                *static_cast<bool *>(arg) = true;
                return 0;
            },
            &phonebook, nullptr);
    const std::string error = sqlite3_errmsg(db);
    const int code = sqlite3_errcode(db);
    if (problem.empty() && phonebook) return db;
    sqlite3_close(db);
    if (!problem.empty() && code != SQLITE_OK)
        throw Failure(explain(path, code, error, false) + "; nothing was restored");
    if (!problem.empty()) throw Failure(path + " is damaged: " + problem + "; nothing was restored");
    throw Failure(path + " is not a management database: it has no table tbl_pbook; nothing was restored");
}

int restore(const BackupOptions &o, const Globals &g) {
    sqlite3 *source = open_backup(o.from);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closing(source, sqlite3_close);
    if (!exists(o.to)) {
        write_copy(source, o.from, o.to, "nothing was restored");
    } else {
        const std::vector<std::string> writers = writers_of(o.to);
        if (!writers.empty() && !o.force)
            throw Failure(o.to + " is open for writing by " + writers.front() +
                          "; stop it first, or give --force to restore while it runs");
        // Over a file in use, the restore is one transaction of SQLite's on it: a process that
        // has it open sees the old database or the restored one, never a file replaced under it.
        const Database db(o.to, {}, Database::Access::kWrite, g.trace);
        try {
            copy_database(source, pdb_mgnt, o.from, o.to);
        } catch (const Failure &e) {
            throw Failure(std::string(e.what()) + "; nothing was restored", e.code());
        }
        const std::string problem = integrity_problem(pdb_mgnt);
        if (!problem.empty()) throw Failure(o.to + " failed its integrity check after the restore: " + problem);
    }
    say("liactl: restored " + o.to + " from " + o.from + " (integrity check ok)");
    return 0;
}

}  // namespace

void add_backup_commands(CLI::App &parent, const Globals &globals, Run &run) {
    auto b = std::make_shared<BackupOptions>();
    auto *backup_cmd = parent.add_subcommand("backup", "copy a whole database, consistent while it is in use");
    add_file_argument(*backup_cmd, b->from);
    backup_cmd->add_option("DEST", b->to, "the copy to write")->required();
    backup_cmd->footer("Copies every table (with every handset's access rights) by SQLite's online\n"
                       "backup, in one read of FILE: consistent while the base station writes, and FILE\n"
                       "is not changed. DEST is written beside its place, checked with SQLite's\n"
                       "integrity check, synced and renamed into it: an older DEST stays whole when\n"
                       "anything fails.");
    backup_cmd->callback([b, &globals, &run] { run = [b, &globals] { return backup(*b, globals); }; });

    auto r = std::make_shared<BackupOptions>();
    auto *restore_cmd = parent.add_subcommand("restore", "put a backup back in place of a database");
    restore_cmd->add_option("BACKUP", r->from, "the backup to restore")->required();
    add_file_argument(*restore_cmd, r->to);
    restore_cmd->add_flag("--force", r->force, "restore also while another process has FILE open for writing");
    restore_cmd->footer("BACKUP must pass SQLite's integrity check. A missing FILE is written as backup\n"
                        "writes its DEST. An existing FILE is replaced whole in one transaction on it\n"
                        "(waiting up to 2 s for another process's lock), which every process that has\n"
                        "it open sees at once; it is refused while another process has FILE open for\n"
                        "writing (the base station), unless --force is given.");
    restore_cmd->callback([r, &globals, &run] { run = [r, &globals] { return restore(*r, globals); }; });
}

}  // namespace liactl

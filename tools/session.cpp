// session.cpp - liactl's session on a management database: the library's connection, the
// capture of what the library prints, the table check, creating a database and writing its
// defaults. Only the public header of the library is used.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dectlia.h"
#include "input.hpp"
#include "liactl.hpp"
#include "schema.hpp"

namespace liactl {

// Opens a management database through the library, checks that its tables have the expected shape,
// and turns failures into messages for a user. The library prints its errors, so calls to it run
// under a LibraryOutput guard, and the captured text is searched for the reason when SQLite's own
// error state gives none. There is one connection per process, held in the library's pdb_mgnt,
// with g_open_path naming its file for the messages. The same file checks texts and numbers from
// the command line, creates databases and reports on their condition.
bool g_trace = false;
// Makes text_argument read its input as Latin-1 instead of checking it for valid UTF-8.
bool g_latin1 = false;
// Lets text_argument leave out characters that Latin-9 lacks, with a warning, where it would
// otherwise fail.
bool g_lossy = false;
std::string g_program = "liactl";

namespace {
// The database the open connection works on, for the messages of a failure.
std::string g_open_path;
}  // namespace

namespace {

// The file that fds 1 and 2 point to while the outermost guard lives.
std::FILE *g_capture = nullptr;

// Both streams are flushed first, since text still in their buffers has not reached the file and
// would be missing from the size. Needs an open g_capture; a failed fstat counts as size 0.
off_t capture_size() {
    std::fflush(stdout);
    std::fflush(stderr);
    struct stat st;
    return fstat(fileno(g_capture), &st) == 0 ? st.st_size : 0;
}

}  // namespace

LibraryOutput::LibraryOutput() {
    if (g_capture != nullptr) {
        // A nested guard redirects nothing. It notes where the shared file ends now, and its
        // stop() returns what was added after that point.
        start_ = capture_size();
        active_ = true;
        return;
    }
    // Text buffered before the guard must go out to the real streams now; flushed later, it would
    // land in the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    g_capture = std::tmpfile();
    if (g_capture == nullptr) return;  // nothing to capture into: the library prints as it would
    outer_ = true;
    saved_out_ = dup(STDOUT_FILENO);
    saved_err_ = dup(STDERR_FILENO);
    // Both descriptors share one open file and so one write position, which keeps standard output
    // and standard error from overwriting each other in the capture.
    dup2(fileno(g_capture), STDOUT_FILENO);
    dup2(fileno(g_capture), STDERR_FILENO);
    active_ = true;
}

LibraryOutput::~LibraryOutput() { stop(); }

// Ends the capture and returns its text. A second call returns "", so the destructor does nothing
// after an explicit stop(). Nested guards must end before the outermost one, which closes the file
// they read from.
std::string LibraryOutput::stop() {
    if (!active_) return "";
    active_ = false;
    // This flushes while the descriptors still point to the capture; after the restore below, the
    // library's buffered text would appear on the real output.
    const off_t end = capture_size();
    std::string printed(static_cast<std::size_t>(end > start_ ? end - start_ : 0), '\0');
    // pread leaves the file position alone. That position is also where the redirected output is
    // written, so an inner guard can read its part while the outer one goes on capturing.
    const ssize_t n = pread(fileno(g_capture), printed.data(), printed.size(), start_);
    printed.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    // Only the outermost guard restores the descriptors and closes the file; an inner one leaves
    // the capture running.
    if (!outer_) return printed;
    dup2(saved_out_, STDOUT_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    close(saved_out_);
    close(saved_err_);
    std::fclose(g_capture);
    g_capture = nullptr;
    // Comes after the restore, so the trace reaches the real standard error. Inner guards have
    // returned by now, so their text is shown once, as part of the outermost capture.
    if (g_trace && !printed.empty()) {
        std::fwrite(printed.data(), 1, printed.size(), stderr);
        std::fflush(stderr);
    }
    return printed;
}

// Later matches replace earlier ones: "Error: a", "x", "Error: b" on three lines give "b". The
// prefix must start the line, a last line without a newline counts too, and the result is "" when
// no line matches.
std::string last_error_line(const std::string &printed) {
    static constexpr std::string_view kPrefix = "Error: ";
    std::string found;
    for (std::size_t start = 0; start < printed.size();) {
        std::size_t end = printed.find('\n', start);
        if (end == std::string::npos) end = printed.size();
        const std::string_view line(printed.data() + start, end - start);
        if (line.substr(0, kPrefix.size()) == kPrefix) found = std::string(line.substr(kPrefix.size()));
        start = end + 1;
    }
    return found;
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void say(const std::string &line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

void warn(const std::string &line) {
    // Without the flush, buffered output printed earlier could appear after the warning when both
    // streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "liactl: warning: %s\n", line.c_str());
}

// ---- locks, write access and the connection's error state ---------------------------------

namespace {

// The byte-range locks SQLite takes on a database in rollback-journal mode.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

// The lock of another process that a write lock of the range would meet, or F_UNLCK.
struct flock probe(int fd, off_t start, off_t length) {
    // F_GETLK places no lock; it overwrites the struct with one that stands in the way, or sets
    // l_type to F_UNLCK. Asking for a write lock makes both read and write locks show up. Locks of
    // this process itself are not reported, and a failed fcntl counts as no lock.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    if (fcntl(fd, F_GETLK, &lock) != 0) lock.l_type = F_UNLCK;
    return lock;
}

}  // namespace

// Says which other process holds a lock on the file and what that prevents, or "" when there is
// none or the file cannot be opened. It is a snapshot: the lock may change before the text is
// shown.
std::string lock_holder(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    const auto holder = [](const struct flock &l) { return "process " + std::to_string(l.l_pid); };
    const struct flock shared = probe(fd, kSharedFirst, kSharedSize);
    const struct flock pending = probe(fd, kPendingByte, 1);
    const struct flock reserved = probe(fd, kReservedByte, 1);
    // Strongest lock first. A process with a reserved or pending lock also holds a read lock on
    // the shared range, so testing for readers earlier would report a waiting writer as a mere
    // reader.
    if (shared.l_type == F_WRLCK) text = holder(shared) + " holds an exclusive lock: it is writing, no one may read";
    else if (pending.l_type == F_WRLCK) text = holder(pending) + " holds a pending lock: it waits to write, no new reader may start";
    else if (reserved.l_type == F_WRLCK) text = holder(reserved) + " holds a reserved lock: its write transaction is open, reading goes on";
    else if (shared.l_type == F_RDLCK) text = holder(shared) + " holds a shared lock: it is reading, no one may write";
    close(fd);
    return text;
}

void need_writable(const std::string &path) {
    // A file that does not exist passes this test; its folder is still checked below.
    if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) throw Failure("cannot write " + path + ": read-only");
    // The journal of a write is made beside the file.
    const std::size_t slash = path.rfind('/');
    // "data/a.db" gives "data", "a.db" gives "." and "/a.db" gives "/", where cutting at the slash
    // would leave an empty name.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (access(folder.c_str(), W_OK) != 0)
        throw Failure("cannot write " + path + ": its folder " + folder + " is read-only (a write needs its journal there)");
}

// Reads the error state that the latest SQLite call left on the connection, so it must be asked
// before another statement runs and before the connection is closed. Returns nullopt when no
// connection is open or the last call went well.
std::optional<std::string> connection_error(bool hint) {
    if (pdb_mgnt == nullptr) return std::nullopt;
    const int code = sqlite3_errcode(pdb_mgnt);
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return std::nullopt;
    return explain(code, sqlite3_errmsg(pdb_mgnt), hint);
}

std::string explain(int code, const std::string &message, bool hint) {
    const std::string &path = g_open_path;
    // Extended result codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT, 517,
    // gives 5, which is SQLITE_BUSY.
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: {
            const std::string who = lock_holder(path);
            return path + ": locked by another process for more than " + std::to_string(IFDB_BUSY_TIMEOUT_MS / 1000) +
                   " s" + (who.empty() ? "" : "; " + who);
        }
        case SQLITE_READONLY: return "cannot write " + path + ": read-only";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return path + " is damaged: " + message + (hint ? " (liactl check tells more)" : "");
        case SQLITE_FULL: return "cannot write " + path + ": the disk is full";
        case SQLITE_IOERR: return path + ": input/output error: " + message;
        default: return path + ": " + message;
    }
}

// Never returns. The connection's own error comes first because explain can word it for a user;
// the printed line serves only when SQLite reports no error.
void fail_on_connection_error(const std::string &what, const std::string &printed) {
    if (const auto why = connection_error()) throw Failure(*why);
    const std::string line = last_error_line(printed);
    throw Failure(what + (line.empty() ? "" : ": " + line));
}

void check_connection() {
    if (const auto why = connection_error()) throw Failure(*why);
}

// ---- texts and numbers of the command line ---------------------------------------------------

std::string text_argument(const std::string &name, const std::string &value, std::size_t max, bool may_be_empty) {
    // The checks run in a fixed order: encoding, characters missing from Latin-9, emptiness,
    // length. Each failure here ends with exit code 2, for a wrong command line. The result is
    // Latin-9, not the UTF-8 that came in.
    std::string utf8 = value;
    if (g_latin1) {
        utf8 = latin1_to_utf8(value);
    } else if (const auto bad = utf8_error(value)) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(value[*bad]));
        throw Failure(name + ": not valid UTF-8 (byte " + std::to_string(*bad + 1) + " is " + byte +
                          "); give UTF-8, or --latin1 for Latin-1 input",
                      2);
    }
    const HandsetText converted = to_handset(utf8);
    if (!converted.dropped.empty()) {
        const std::string which = list_dropped(converted.dropped);
        if (!g_lossy)
            throw Failure(name + ": a handset cannot show " + which + " (not in Latin-9); --lossy stores the rest", 2);
        // Fails even when `may_be_empty` is true: a text made up only of dropped characters is not
        // quietly stored as an empty one.
        if (converted.latin9.empty()) throw Failure(name + ": nothing is left without " + which, 2);
        warn(name + ": left out " + which + " (not in Latin-9)");
    }
    if (converted.latin9.empty() && !may_be_empty) throw Failure(name + ": must not be empty", 2);
    // Counted after the conversion, where a character is one byte: a euro sign counts as 1, though
    // it took 3 bytes in UTF-8.
    if (converted.latin9.size() > max)
        throw Failure(name + ": " + std::to_string(converted.latin9.size()) + " characters; at most " +
                          std::to_string(max) + " are stored",
                      2);
    return converted.latin9;
}

// The characters are checked before the length, so that by then the byte count in the message is
// also the character count.
std::string number_argument(const std::string &name, const std::string &value, std::size_t max) {
    if (const auto c = non_dial(value))
        throw Failure(name + " " + value + ": a number holds only 0-9 * # and a leading +", 2);
    if (value.size() > max)
        throw Failure(name + ": " + std::to_string(value.size()) + " characters; at most " + std::to_string(max) +
                          " are stored",
                      2);
    return value;
}

// ---- the table check ------------------------------------------------------------------------

namespace {

// What the library expects of one table: its column names by position. An empty name accepts
// any column; "A|B" accepts either name. `types` are the declared types where they are fixed
// (tbl_clist's: earlier versions re-created the caller list with exactly these at every delete).
struct TableShape {
    const char *table;
    std::vector<std::string_view> columns;
    // May stay empty or be shorter than `columns`; check_table compares declared types only as far
    // as this list goes.
    std::vector<std::string_view> types = {};
};

// The order here is the order in which check_tables reads the tables and reports on them, whatever
// order its caller names them in.
const std::vector<TableShape> kTables = {
    {"tbl_user", {"ID", "", "", "", ""}},
    {"tbl_clist",
     {"ID", "TDATE", "CALLERID", "DEVICE", "VALIDITY", "TYPE"},
     {"integer", "text", "text", "text", "integer", "integer"}},
    {"tbl_pbook", {"ID", "LNAME", "FNAME", "HOME", "OFFICE", "MOBILE", "ACCRIGHTS", "ATTRIBUTE"}},
    {"tbl_inhomedev", {"ID", "EXT", "KINDOF", "NAME", "CALLCODE", "SCOPESCREEN|APPSCREEN", "SCOPESCREEN|APPSCREEN",
                       "CAMERA"}},
    {"tbl_dectdev", {"ID", "EXT", "IPEI", "MODEL", "NAME", "STATUS", "TYPE"}},
    {"tbl_appdev", {"ID", "", "", "", "LNAME", "", "", ""}},
};
// Columns of tbl_appdev that the library names but whose place is free.
const std::vector<std::string_view> kAppdevNamed = {"PWD", "NONCE", "SESSIONKEY", "SIP_LINK"};

// Compares without regard to case, as SQLite does with the ASCII letters of table and column
// names.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool accepts(std::string_view expected, std::string_view actual) {
    if (expected.empty()) return true;
    for (std::size_t start = 0;;) {
        // For "SCOPESCREEN|APPSCREEN" and the actual name "appscreen", the first pass ends at bar
        // 11 without a match, and the second compares from 12. With no bar left, the length passed
        // to substr is larger than the rest and is clipped to the end of the text.
        std::size_t bar = expected.find('|', start);
        if (same_name(expected.substr(start, bar - start), actual)) return true;
        if (bar == std::string_view::npos) return false;
        start = bar + 1;
    }
}

// One row of PRAGMA table_info.
struct Column {
    std::string name, type;
    bool primary_key = false;
};

int collect_column(void *arg, int n_columns, char **values, char **names) {
    Column column;
    for (int c = 0; c < n_columns; ++c) {
        const char *v = values[c] ? values[c] : "";
        if (std::strcmp(names[c], "name") == 0) column.name = v;
        if (std::strcmp(names[c], "type") == 0) column.type = v;
        if (std::strcmp(names[c], "pk") == 0) column.primary_key = std::strcmp(v, "1") == 0;
    }
    static_cast<std::vector<Column> *>(arg)->push_back(column);
    return 0;
}

std::string view_text(std::string_view v) { return std::string(v); }

TableVerdict check_table(const TableShape &want) {
    TableVerdict verdict{want.table, {}, std::nullopt};
    auto &problems = verdict.problems;
    std::vector<Column> columns;
    const std::string pragma = std::string("PRAGMA table_info(") + want.table + ")";
    LibraryOutput quiet;
    const int ok = _ifdb_liaSQLCommandExec(pragma.c_str(), collect_column, &columns);
    const std::string printed = quiet.stop();
    if (!ok) {
        verdict.error = connection_error();
        const std::string why = last_error_line(printed);
        problems.push_back(why.empty() ? "cannot be read" : "cannot be read: " + why);
        return verdict;
    }
    if (columns.empty()) {
        problems.push_back("missing");
        return verdict;
    }
    if (columns.size() != want.columns.size())
        problems.push_back("has " + std::to_string(columns.size()) + " columns, the library expects " +
                           std::to_string(want.columns.size()));
    // Goes only as far as both lists reach; a difference in length has already been noted as a
    // problem of its own.
    for (std::size_t i = 0; i < std::min(columns.size(), want.columns.size()); ++i) {
        const std::string place = "column " + std::to_string(i + 1);
        if (!accepts(want.columns[i], columns[i].name))
            problems.push_back(place + " is " + columns[i].name + ", the library expects " + view_text(want.columns[i]));
        if (i < want.types.size() && !same_name(want.types[i], columns[i].type))
            problems.push_back(place + " " + columns[i].name + " is declared " + columns[i].type +
                               ", the library expects " + view_text(want.types[i]));
    }
    // New rows are numbered by SQLite: the first column must be the integer primary key.
    if (!(columns[0].primary_key && same_name(columns[0].type, "INTEGER")))
        problems.push_back("column 1 " + columns[0].name + " is not the INTEGER PRIMARY KEY");
    if (std::strcmp(want.table, "tbl_appdev") == 0) {
        for (std::string_view named : kAppdevNamed) {
            if (std::none_of(columns.begin(), columns.end(), [&](const Column &c) { return same_name(c.name, named); }))
                problems.push_back("has no column " + view_text(named));
        }
    }
    // Each of the two places accepts either name, so a table with the same name in both would pass
    // the loop above. Together with that loop, this test requires one of each.
    if (std::strcmp(want.table, "tbl_inhomedev") == 0 && columns.size() >= 7 &&
        same_name(columns[5].name, columns[6].name))
        problems.push_back("columns 6 and 7 must be SCOPESCREEN and APPSCREEN");
    return verdict;
}

}  // namespace

const std::vector<std::string> kAllTables = {"tbl_user",      "tbl_clist",   "tbl_pbook",
                                             "tbl_inhomedev", "tbl_dectdev", "tbl_appdev"};

// Returns one verdict per requested table, up to the first one that cannot be read, so the result
// may be shorter than the request. An empty request gives no verdicts, and names not in kTables
// are ignored.
std::vector<TableVerdict> check_tables(const std::vector<std::string> &tables) {
    std::vector<TableVerdict> verdicts;
    for (const TableShape &shape : kTables) {
        if (std::find(tables.begin(), tables.end(), shape.table) == tables.end()) continue;
        verdicts.push_back(check_table(shape));
        // A file that cannot be read at all (locked, not a database) is said once.
        if (verdicts.back().error) break;
    }
    return verdicts;
}

// ---- the connection -------------------------------------------------------------------------

Database::Database(const std::string &path, const std::vector<std::string> &needed, bool writes) : path_(path) {
    if (path.empty()) throw Failure("FILE: must not be empty", 2);
    struct stat st;
    // Must come before the library opens the path: create_database makes new files through the
    // same ifdb_liaInitialize, so a mistyped name could otherwise leave a new file behind.
    if (stat(path.c_str(), &st) != 0) throw Failure(path + ": no such file");
    if (!S_ISREG(st.st_mode)) throw Failure(path + ": not a database file");
    if (writes) need_writable(path);
    LibraryOutput quiet;
    if (ifdb_liaInitialize(path.c_str()) != 0) {
        // A constructor that throws never reaches its destructor, so each failure after this call
        // has to close the library's connection itself.
        ifdb_liaDestroy();
        throw Failure(path + ": cannot be opened");
    }
    // Set before the table check, because connection_error words its messages with this path.
    g_open_path = path;
    const std::vector<TableVerdict> verdicts = check_tables(needed);
    // True when each checked table is missing, which suggests some other kind of database and gets
    // its own message. With an empty `needed` there are no verdicts, the loop below does nothing,
    // and the file is opened without any table check.
    const bool none = std::all_of(verdicts.begin(), verdicts.end(), [](const TableVerdict &v) {
        return v.problems.size() == 1 && v.problems[0] == "missing";
    });
    for (const TableVerdict &verdict : verdicts) {
        if (verdict.problems.empty()) continue;
        if (verdict.error) {
            // The text was made while the connection was open; after ifdb_liaDestroy the error
            // state could no longer be asked for.
            const std::string why = *verdict.error;
            ifdb_liaDestroy();
            throw Failure(why);
        }
        ifdb_liaDestroy();
        if (none) throw Failure(path + " is not a management database: it has no table " + verdict.table);
        throw Failure(path + ": " + verdict.table + " " + verdict.problems[0] + " (liactl check tells more)");
    }
}

Database::~Database() {
    LibraryOutput quiet;
    ifdb_liaDestroy();
}

void create_database(const std::string &path) {
    if (path.empty()) throw Failure("FILE: must not be empty", 2);
    // Keeps an existing file from being opened here, and so from being deleted by the clean-up of
    // a failed creation below.
    if (exists(path)) throw Failure(path + " already exists; not overwriting it");
    LibraryOutput quiet;
    if (ifdb_liaInitialize(path.c_str()) != 0) {
        ifdb_liaDestroy();
        throw Failure("cannot create " + path);
    }
    // All tables or none: a file that failed half-way is removed, so init can be run again.
    const int ok = _ifdb_liaSQLCommandExec("BEGIN", nullptr, nullptr) &&
                   _ifdb_liaSQLCommandExec(dectlia::schema::kSql, nullptr, nullptr) &&
                   _ifdb_liaSQLCommandExec("COMMIT", nullptr, nullptr);
    // Closes before the capture stops, so that what the library prints on closing stays out of
    // sight, and before the file is removed. A transaction that was begun but not committed ends
    // with the connection.
    ifdb_liaDestroy();
    const std::string why = last_error_line(quiet.stop());
    if (!ok) {
        std::remove(path.c_str());
        throw Failure("could not create the tables in " + path + (why.empty() ? "" : ": " + why));
    }
}

void write_defaults(const std::string &path) {
    Database db(path, kAllTables, true);
    {
        // The capture must end with this block: a say() inside it would go into the captured text
        // instead of to the user.
        LibraryOutput quiet;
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
        if (value != nullptr && *value != '\0') say(std::string("liactl: wrote the account ") + account);
        else warn(std::string(setting) + " is not set: the account " + account + " was left out");
    }
}

// ---- liactl check ------------------------------------------------------------------------

namespace {

// Keeps the order in which the lines first came and drops repeats, so the number of problems
// reported later counts different messages.
void add_once(std::vector<std::string> &lines, const std::string &line) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

int collect_line(void *arg, int n_columns, char **values, char **) {
    add_once(*static_cast<std::vector<std::string> *>(arg), n_columns > 0 && values[0] ? values[0] : "");
    return 0;
}

}  // namespace

int check(const std::string &path, bool full) {
    if (path.empty()) throw Failure("FILE: must not be empty", 2);
    if (!exists(path)) throw Failure(path + " does not exist");
    // No tables are asked for, so a damaged file or one with wrong tables still opens here and can
    // be reported on in detail; the table check follows separately.
    Database db(path, {});
    const char *how = full ? "integrity check" : "quick check";
    const std::string pragma = full ? "PRAGMA integrity_check" : "PRAGMA quick_check";
    std::vector<std::string> damage;
    // Has three outcomes: "" when the statement ran to its end, with its findings in `lines`;
    // SQLite's message when damage stopped the statement itself; and a Failure for any other
    // error, such as a lock. In the second case `lines` may already hold some findings.
    const auto run_check = [&](const std::string &statement, std::vector<std::string> &lines) {
        LibraryOutput quiet;
        const int ok = _ifdb_liaSQLCommandExec(statement.c_str(), collect_line, &lines);
        const std::string printed = quiet.stop();
        if (ok) return std::string();
        if (sqlite3_errcode(pdb_mgnt) == SQLITE_CORRUPT) return std::string(sqlite3_errmsg(pdb_mgnt));
        if (const auto why = connection_error(false)) throw Failure(*why);
        throw Failure(path + ": the " + std::string(how) + " failed: " + last_error_line(printed));
    };
    if (const std::string stopped = run_check(pragma, damage); !stopped.empty()) {
        // The check itself met a damaged page: check table by table, to say which are damaged.
        damage.clear();
        for (const std::string &table : kAllTables) {
            std::vector<std::string> lines;
            const std::string why = run_check(pragma + "(" + table + ")", lines);
            // A check that was stopped counts as one problem of its table; the findings it made
            // before that are replaced.
            if (!why.empty()) lines = {why};
            for (const std::string &line : lines)
                if (line != "ok") add_once(damage, table + ": " + line);
        }
        // When no single table shows a problem, the message that stopped the whole check is kept.
        // Without it `damage` would be empty, and the report would speak of 0 problems.
        if (damage.empty()) damage.push_back(stopped);
    }
    // SQLite answers with the single row "ok" when it finds nothing. The table-by-table path never
    // stores that row, so a check that was stopped cannot count as intact.
    const bool intact = damage.size() == 1 && damage[0] == "ok";
    if (intact) say(std::string("integrity: ok (") + how + (full ? ")" : "; --full checks every row and index)"));
    else
        for (const std::string &problem : damage) say("integrity: " + problem);

    int unusable = 0;
    // Runs even after damage was found, so that the report covers both. An unreadable table ends
    // the list early, and the tables after it are then neither shown nor counted.
    for (const TableVerdict &verdict : check_tables(kAllTables)) {
        if (verdict.problems.empty()) say(verdict.table + ": columns ok");
        for (const std::string &problem : verdict.problems) say(verdict.table + ": " + problem);
        if (!verdict.problems.empty()) ++unusable;
    }
    const std::string lock = lock_holder(path);
    say("lock: " + (lock.empty() ? std::string("none") : lock));

    // Damage is reported ahead of unusable tables, and only one closing line is printed; both
    // cases return 1.
    if (!intact) {
        say("liactl: " + path + " is damaged: the " + how + " found " + std::to_string(damage.size()) + " problem" +
            (damage.size() == 1 ? "" : "s"));
        return 1;
    }
    if (unusable) {
        say("liactl: " + path + " has " + std::to_string(unusable) + " table" + (unusable == 1 ? "" : "s") +
            " that the library cannot use");
        return 1;
    }
    say("liactl: " + path + " is a usable management database");
    return 0;
}

// ---- output style and texts -----------------------------------------------------------------

Style output_style(const std::string &color_choice) {
    Style style;
    style.terminal = isatty(STDOUT_FILENO) == 1;
    const char *no_color = std::getenv("NO_COLOR");
    // Only "auto" looks at the terminal and at NO_COLOR, so "always" colours piped output too; a
    // choice other than these two leaves colour off.
    style.color = color_choice == "always" ||
                  (color_choice == "auto" && style.terminal && (no_color == nullptr || *no_color == '\0'));
    if (style.terminal) {
        struct winsize ws {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 40) style.width = ws.ws_col;
    }
    return style;
}

std::string phonebook_full(int in_use) {
    return "phonebook full: " + std::to_string(in_use) + " of " + std::to_string(LIA_PBOOK_MAX_ENTRY_ID) +
           " ids in use (ids are shared by all handsets)";
}

}  // namespace liactl

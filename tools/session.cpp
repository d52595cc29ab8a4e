// session.cpp - liactl's session on a management database: the library's connection, the
// capture of what the library prints, the table check, creating a database and writing its
// defaults. Only the public header of the library is used.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dectlia.h"
#include "liactl.hpp"
#include "schema.hpp"

namespace liactl {

bool g_trace = false;

namespace {

// The file that fds 1 and 2 point to while the outermost guard lives.
std::FILE *g_capture = nullptr;

off_t capture_size() {
    std::fflush(stdout);
    std::fflush(stderr);
    struct stat st;
    return fstat(fileno(g_capture), &st) == 0 ? st.st_size : 0;
}

}  // namespace

LibraryOutput::LibraryOutput() {
    if (g_capture != nullptr) {
        start_ = capture_size();
        active_ = true;
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    g_capture = std::tmpfile();
    if (g_capture == nullptr) return;  // nothing to capture into: the library prints as it would
    outer_ = true;
    saved_out_ = dup(STDOUT_FILENO);
    saved_err_ = dup(STDERR_FILENO);
    dup2(fileno(g_capture), STDOUT_FILENO);
    dup2(fileno(g_capture), STDERR_FILENO);
    active_ = true;
}

LibraryOutput::~LibraryOutput() { stop(); }

std::string LibraryOutput::stop() {
    if (!active_) return "";
    active_ = false;
    const off_t end = capture_size();
    std::string printed(static_cast<std::size_t>(end > start_ ? end - start_ : 0), '\0');
    const ssize_t n = pread(fileno(g_capture), printed.data(), printed.size(), start_);
    printed.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (!outer_) return printed;
    dup2(saved_out_, STDOUT_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    close(saved_out_);
    close(saved_err_);
    std::fclose(g_capture);
    g_capture = nullptr;
    if (g_trace && !printed.empty()) {
        std::fwrite(printed.data(), 1, printed.size(), stderr);
        std::fflush(stderr);
    }
    return printed;
}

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
    std::fflush(stdout);
    std::fprintf(stderr, "liactl: %s\n", line.c_str());
}

// ---- the table check ------------------------------------------------------------------------

namespace {

// What the library expects of one table: its column names by position. An empty name accepts
// any column; "A|B" accepts either name. `types` are the declared types where they are fixed
// (the caller-list reorganization re-creates tbl_clist with exactly these).
struct TableShape {
    const char *table;
    std::vector<std::string_view> columns;
    std::vector<std::string_view> types = {};
};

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

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool accepts(std::string_view expected, std::string_view actual) {
    if (expected.empty()) return true;
    for (std::size_t start = 0;;) {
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
    TableVerdict verdict{want.table, {}};
    auto &problems = verdict.problems;
    std::vector<Column> columns;
    const std::string pragma = std::string("PRAGMA table_info(") + want.table + ")";
    LibraryOutput quiet;
    const int ok = _ifdb_liaSQLCommandExec(pragma.c_str(), collect_column, &columns);
    const std::string printed = quiet.stop();
    if (!ok) {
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
    if (std::strcmp(want.table, "tbl_inhomedev") == 0 && columns.size() >= 7 &&
        same_name(columns[5].name, columns[6].name))
        problems.push_back("columns 6 and 7 must be SCOPESCREEN and APPSCREEN");
    return verdict;
}

}  // namespace

const std::vector<std::string> kAllTables = {"tbl_user",      "tbl_clist",   "tbl_pbook",
                                             "tbl_inhomedev", "tbl_dectdev", "tbl_appdev"};

std::vector<TableVerdict> check_tables(const std::vector<std::string> &tables) {
    std::vector<TableVerdict> verdicts;
    for (const TableShape &shape : kTables) {
        if (std::find(tables.begin(), tables.end(), shape.table) != tables.end()) verdicts.push_back(check_table(shape));
    }
    return verdicts;
}

// ---- the connection -------------------------------------------------------------------------

Database::Database(const std::string &path, const std::vector<std::string> &needed) : path_(path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw Failure(path + ": no such file");
    if (!S_ISREG(st.st_mode)) throw Failure(path + ": not a database file");
    LibraryOutput quiet;
    if (ifdb_liaInitialize(path.c_str()) != 0) {
        ifdb_liaDestroy();
        throw Failure(path + ": cannot be opened");
    }
    const std::vector<TableVerdict> verdicts = check_tables(needed);
    const bool none = std::all_of(verdicts.begin(), verdicts.end(), [](const TableVerdict &v) {
        return v.problems.size() == 1 && v.problems[0] == "missing";
    });
    for (const TableVerdict &verdict : verdicts) {
        if (verdict.problems.empty()) continue;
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
    ifdb_liaDestroy();
    const std::string why = last_error_line(quiet.stop());
    if (!ok) {
        std::remove(path.c_str());
        throw Failure("could not create the tables in " + path + (why.empty() ? "" : ": " + why));
    }
}

void write_defaults(const std::string &path) {
    Database db(path);
    {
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

// ---- output style and texts -----------------------------------------------------------------

Style output_style(const std::string &color_choice) {
    Style style;
    style.terminal = isatty(STDOUT_FILENO) == 1;
    const char *no_color = std::getenv("NO_COLOR");
    style.color = color_choice == "always" ||
                  (color_choice == "auto" && style.terminal && (no_color == nullptr || *no_color == '\0'));
    if (style.terminal) {
        struct winsize ws {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 40) style.width = ws.ws_col;
    }
    return style;
}

std::string handset_text(const std::string &utf8, const char *what) {
    std::string latin9(utf8.size() + 1, '\0');
    const int n = utf8_to_latin9(latin9.data(), utf8.data(), static_cast<unsigned int>(utf8.size()));
    latin9.resize(static_cast<std::size_t>(std::max(n, 0)));
    const auto characters = std::count_if(utf8.begin(), utf8.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    if (static_cast<std::size_t>(characters) != latin9.size())
        warn(std::string("the ") + what + " has characters a handset cannot show; they were left out");
    return latin9;
}

}  // namespace liactl

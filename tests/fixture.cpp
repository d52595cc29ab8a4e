// fixture.cpp - temporary databases and output capture for the tests.
#include "fixture.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace dectlia::test {

namespace {

// Points `fd` at a fresh temporary file and returns that file's descriptor; `saved` receives a
// duplicate of the original target, which drain() needs to put it back.
int redirect(int fd, int &saved) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dectlia-capture-XXXXXX";
    int file = mkstemp(pattern.data());
    if (file < 0) std::abort();
    // An unlinked file lives until its last descriptor closes, so none stays behind, even after a
    // crash.
    unlink(pattern.c_str());
    saved = dup(fd);
    dup2(file, fd);
    return file;
}

std::string drain(int fd, int file, int saved) {
    dup2(saved, fd);
    close(saved);
    std::string text;
    // The redirected stream shared this offset, which now stands at the end of the captured text;
    // without the rewind, read() would return nothing.
    lseek(file, 0, SEEK_SET);
    char chunk[4096];
    for (ssize_t n; (n = read(file, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
    close(file);
    return text;
}

}  // namespace

Capture::Capture() {
    // Text buffered earlier must reach the real streams before the switch, or it would turn up in
    // the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    file_out_ = redirect(STDOUT_FILENO, saved_out_);
    file_err_ = redirect(STDERR_FILENO, saved_err_);
    active_ = true;
}

Capture::~Capture() { stop(); }

void Capture::stop() {
    // The destructor calls stop() again after an explicit one; a second drain would work on closed
    // descriptors and overwrite the texts.
    if (!active_) return;
    // Flushed while the streams still point at the files; after drain() this text would be printed
    // for real.
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = drain(STDOUT_FILENO, file_out_, saved_out_);
    err_ = drain(STDERR_FILENO, file_err_, saved_err_);
    active_ = false;
}

FixedZone::FixedZone(const char *zone) {
    const char *tz = std::getenv("TZ");
    had_ = tz != nullptr;
    // Copied, because the setenv in use() may invalidate the pointer from getenv. had_ keeps an
    // unset TZ apart from an empty one.
    if (had_) saved_ = tz;
    use(zone);
}

FixedZone::~FixedZone() {
    if (had_)
        setenv("TZ", saved_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

void FixedZone::use(const char *zone) {
    setenv("TZ", zone, 1);
    tzset();
}

// Maps two pages and bars access to the second; the data has to fit into one page. With 4096-byte
// pages, 9 bytes start at offset 4087 and the last sits at 4095.
PageEnd::PageEnd(std::string_view data) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void *mem = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED || mprotect(static_cast<char *>(mem) + page_, page_, PROT_NONE) != 0) std::abort();
    mem_ = static_cast<char *>(mem);
    data_ = mem_ + page_ - data.size();
    std::memcpy(data_, data.data(), data.size());
}

PageEnd::~PageEnd() { munmap(mem_, 2 * page_); }

std::string lines_of(const std::string &err) { return std::regex_replace(err, std::regex(R"(\(\d+\)\n)"), "(L)\n"); }

WindowRead read_window(const WindowReadFn &read, std::size_t room) {
    constexpr std::uint8_t kGuard = 0xEE;
    constexpr std::size_t kGuardBytes = 64;
    std::vector<std::uint8_t> buf(room + kGuardBytes, kGuard);
    WindowRead r;
    Capture cap;
    r.result = read(buf.data(), &r.count);
    cap.stop();
    r.out = cap.out();
    r.err = cap.err();
    // A negative result counts as nothing written, so after an error the first byte must still be
    // the guard.
    const std::size_t written = r.result > 0 ? static_cast<std::size_t>(r.result) : 0;
    if (written < room) {
        EXPECT_EQ(buf[written], kGuard) << "written past the reported length";
    }
    for (std::size_t i = room; i < buf.size(); ++i) {
        EXPECT_EQ(buf[i], kGuard) << "written past the buffer at byte " << i;
        if (buf[i] != kGuard) break;
    }
    // A result larger than the room is cut to it, so the guard bytes do not enter the text.
    r.bytes = bytes(buf.data(), std::min(written, room));
    return r;
}

void exec_sql(sqlite3 *db, const std::string &sql) {
    char *error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // ASSERT_EQ returns from this function only: the test is marked failed, but the caller goes
    // on.
    ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in: " << sql;
    sqlite3_free(error);
}

std::vector<std::vector<std::string>> query_rows(sqlite3 *db, const std::string &sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
        return rows;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char *v = sqlite3_column_text(stmt, c);
            // SQLite's text pointer lasts only until the next step, so the value is copied here.
            row.emplace_back(v ? reinterpret_cast<const char *>(v) : "NULL");
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
    sqlite3_finalize(stmt);
    return rows;
}

std::string query_value(sqlite3 *db, const std::string &sql) {
    auto rows = query_rows(db, sql);
    return rows.empty() || rows[0].empty() ? std::string("<no row>") : rows[0][0];
}

namespace {

// F_OFD_GETLK overwrites l_type with F_UNLCK or the type of a conflicting lock; F_OFD_SETLK leaves
// it as given, so getting the requested type back means success. The zeroed struct matters, as
// these commands require l_pid to be 0.
int turn_lock(int fd, int cmd, short type) {
    struct flock region {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 1;
    if (fcntl(fd, cmd, &region) != 0) return -1;
    return region.l_type;
}

}  // namespace

TurnFile::TurnFile(const std::string &db_path)
    : fd_(open((db_path + "-turn").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {}

TurnFile::~TurnFile() {
    if (fd_ >= 0) close(fd_);
}

// Asks about a read lock because that conflicts with a write lock but not with other read locks. A
// lock held through this same descriptor does not count.
bool TurnFile::write_locked() const { return fd_ >= 0 && turn_lock(fd_, F_OFD_GETLK, F_RDLCK) == F_WRLCK; }

bool TurnFile::hold() { return fd_ >= 0 && turn_lock(fd_, F_OFD_SETLK, F_WRLCK) == F_WRLCK; }

void TurnFile::release() {
    if (fd_ >= 0) turn_lock(fd_, F_OFD_SETLK, F_UNLCK);
}

// A failed ASSERT here makes GoogleTest skip the test body, but TearDown still runs.
void DbTest::SetUp() {
    db_path_ = dir_.file("mgnt.db");
    ASSERT_EQ(make_database(db_path_), "");
    ASSERT_EQ(ifdb_liaInitialize(db_path_.c_str()), 0);
    _ifdb_SqlCallbackRetValueReset();
}

void DbTest::TearDown() { ifdb_liaDestroy(); }

namespace {

// Points the library's default database at a temporary folder for the whole test run, so that
// no test can reach /data/mgnt.db through ifdb_liaOpenedDBGet.
class DefaultDbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<TempDir>();
        setenv("DECTLIA_DB", dir_->file("default.db").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("DECTLIA_DB");
        dir_.reset();
    }

private:
    std::unique_ptr<TempDir> dir_;
};

// Registered during static initialization, so it is in place before the tests run. GoogleTest
// takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment *const kDefaultDb =
    ::testing::AddGlobalTestEnvironment(new DefaultDbEnvironment);

}  // namespace

}  // namespace dectlia::test

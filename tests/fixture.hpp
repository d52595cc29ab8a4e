// fixture.hpp - shared test helpers: a temporary management database created from the
// schema (temp_db.hpp) and opened in the library, capture of what the library prints, guarded
// window reads, and small SQL helpers for arranging rows.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "dectlia.h"
#include "temp_db.hpp"

namespace dectlia::test {

// A time zone for the length of a scope: TZ set to `zone`, Central European Time with its summer
// time unless another is given, and put back as it was at the end; use() changes it meanwhile.
class FixedZone {
public:
    static constexpr const char *kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
    explicit FixedZone(const char *zone = kCentralEurope);
    ~FixedZone();
    FixedZone(const FixedZone &) = delete;
    FixedZone &operator=(const FixedZone &) = delete;
    void use(const char *zone);

private:
    bool had_ = false;
    std::string saved_;
};

// Captures standard output and standard error from construction until stop() (or the end
// of the scope). The library prints with stdio; both streams are flushed around the capture.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
    void stop();
    const std::string &out() const { return out_; }
    const std::string &err() const { return err_; }

private:
    int saved_out_ = -1, saved_err_ = -1;
    int file_out_ = -1, file_err_ = -1;
    bool active_ = false;
    std::string out_, err_;
};

// Bytes placed at the very end of a readable page, followed by an unreadable one: a read past
// them faults, so a test of a reader of outside bytes shows any overrun as a crash.
class PageEnd {
public:
    explicit PageEnd(std::string_view data);
    explicit PageEnd(const std::vector<std::uint8_t> &data)
        : PageEnd(std::string_view(reinterpret_cast<const char *>(data.data()), data.size())) {}
    ~PageEnd();
    PageEnd(const PageEnd &) = delete;
    PageEnd &operator=(const PageEnd &) = delete;
    const char *data() const { return data_; }
    const std::uint8_t *u8() const { return reinterpret_cast<const std::uint8_t *>(data_); }

private:
    std::size_t page_ = 0;
    char *mem_ = nullptr;
    char *data_ = nullptr;
};

// Runs SQL on a connection of its own; fails the test on an error.
void exec_sql(sqlite3 *db, const std::string &sql);
// Rows of a query, each column as text ("NULL" for SQL NULL).
std::vector<std::vector<std::string>> query_rows(sqlite3 *db, const std::string &sql);
// The single value of a query, as text.
std::string query_value(sqlite3 *db, const std::string &sql);

// The turn file beside a database ("<database>-turn"), opened (made when missing) on its own: its
// open-file-description locks conflict with those of the library and of a management connection,
// in this process too.
class TurnFile {
public:
    explicit TurnFile(const std::string &db_path);
    ~TurnFile();
    TurnFile(const TurnFile &) = delete;
    TurnFile &operator=(const TurnFile &) = delete;
    bool is_open() const { return fd_ >= 0; }
    // True while another open holds the write lock on the turn byte.
    bool write_locked() const;
    // Takes and releases the write lock, as a library operation that waits holds it.
    bool hold();
    void release();

private:
    int fd_ = -1;
};

// A management database created from the schema in a temporary folder and opened with
// ifdb_liaInitialize; closed with ifdb_liaDestroy at the end of each test.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const std::string &sql) { exec_sql(pdb_mgnt, sql); }
    std::vector<std::vector<std::string>> rows(const std::string &sql) { return query_rows(pdb_mgnt, sql); }
    std::string value(const std::string &sql) { return query_value(pdb_mgnt, sql); }

    TempDir dir_;
    std::string db_path_;
};

// One field of a record: [field id][text][0x00].
inline std::string field(std::uint8_t id, const std::string &text) {
    return std::string(1, static_cast<char>(id)) + text + '\0';
}

// A whole record, as a request or as a read packs it: the fields in order, then the closing
// 0x00.
inline std::string record_of(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string r;
    for (const auto &[id, text] : fields) r += field(static_cast<std::uint8_t>(id), text);
    return r + '\0';
}

// What a window read gave: its result, the count it wrote, the bytes up to its result, and what
// it printed.
struct WindowRead {
    int result = 0;
    int count = -1;
    std::string bytes;
    std::string out, err;
};

// A window read into `buffer`, writing the list's count to `count`; gives its result.
using WindowReadFn = std::function<int(std::uint8_t *buffer, int *count)>;

// Runs `read` quietly into a buffer of `room` bytes followed by guard bytes, every byte 0xEE
// before the read. Fails the test when the read wrote the byte just past its result or any byte
// past the room.
WindowRead read_window(const WindowReadFn &read, std::size_t room = 4096);

// Diagnostic lines with their source line numbers replaced by L, so that they compare as texts.
std::string lines_of(const std::string &err);

// Bytes of a buffer as a string, for exact comparisons of field records.
inline std::string bytes(const void *data, std::size_t n) { return std::string(static_cast<const char *>(data), n); }

}  // namespace dectlia::test

// Window reads over texts of any length: the management side can store a 5000-byte EXT, TYPE,
// CALLCODE or CAMERA, and every read still stays inside a buffer sized from the window by the
// header's largest record, with the stored text cut to IFDB_LIST_TEXT_MAX bytes.
#include <cstring>
#include <functional>

#include "fixture.hpp"

namespace dectlia::test {
namespace {

const std::string kLong(5000, 'x');
const std::string kCut(IFDB_LIST_TEXT_MAX, 'x');

// Doors carry a long camera text (the door read packs it); the last doors have a camera, so
// that the camera list has rows.
std::string camera(const std::string &kind) { return kind == "DOOR" ? "yes" + kLong : "yes"; }

class ListBoundsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        for (int id = 1; id <= 3; ++id)
            exec("INSERT INTO tbl_dectdev VALUES(" + std::to_string(id) + ", '" + kLong +
                 "', '0011223344', 1, 'HS', 1, '" + kLong + "')");
        for (const char *kind : {"DOOR", "LASTDOOR", "PHONE", "SWITCH", "LIGHT"})
            for (int i = 0; i < 2; ++i)
                exec(std::string("INSERT INTO tbl_inhomedev VALUES(NULL, 'f") + std::to_string(i + 1) + "', '" + kind +
                     "', 'Device', '" + kLong + "', 'yes', 'yes', '" + camera(kind) + "')");
    }

    // Runs a read into a buffer of exactly `room` bytes followed by guard bytes; returns the
    // bytes written, failing the test when any guard byte changed.
    static std::string read_into(std::size_t room, const WindowReadFn &fn) {
        const WindowRead r = read_window(fn, room);
        EXPECT_GE(r.result, 0);
        EXPECT_LE(static_cast<std::size_t>(r.result), room);
        return r.bytes;
    }
};

TEST_F(ListBoundsTest, WindowReadsStayInsideTheStatedRecordSize) {
    const struct {
        const char *what;
        std::size_t per_record;
        int first, last;
        std::function<int(int, int, uint8_t *, int *)> read;
    } cases[] = {
        {"internal names", IFDB_INAMES_RECORD_MAX, 1, 3,
         [](int f, int l, uint8_t *b, int *c) { return ifdb_liaInternalNameslistReadByIndex(1, f, l, b, 0, c, 0); }},
        {"internal names with phones", IFDB_INAMES_RECORD_MAX, 2, 5,
         [](int f, int l, uint8_t *b, int *c) { return ifdb_liaInternalNameslistReadByIndex(1, f, l, b, 0, c, 1); }},
        {"in-home", IFDB_INHOME_RECORD_MAX, 1, 10,
         [](int f, int l, uint8_t *b, int *c) { return ifdb_liaInhomelistReadByIndex(1, f, l, b, 0, c); }},
        {"doors", IFDB_INHOME_RECORD_MAX, 1, 2,
         [](int f, int l, uint8_t *b, int *c) { return ifdb_liaInhomeDoorlistReadByIndex(1, f, l, b, 0, c, 0); }},
        {"doors with last door", IFDB_INHOME_RECORD_MAX, 1, 4,
         [](int f, int l, uint8_t *b, int *c) { return ifdb_liaInhomeDoorlistReadByIndex(1, f, l, b, 0, c, 1); }},
        {"cameras", IFDB_INHOME_RECORD_MAX, 1, 4,
         [](int f, int l, uint8_t *b, int *c) { return ifdb_liaInhomeCameralistReadByIndex(1, f, l, b, 0, c); }},
        {"switches", IFDB_INHOME_RECORD_MAX, 1, 2,
         [](int f, int l, uint8_t *b, int *c) { return ifdb_liaInhomeSwitchlistReadByIndex(1, f, l, b, 0, c, 0); }},
        {"switches and lights", IFDB_INHOME_RECORD_MAX, 1, 4,
         [](int f, int l, uint8_t *b, int *c) { return ifdb_liaInhomeSwitchlistReadByIndex(1, f, l, b, 0, c, 1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t room = c.per_record * static_cast<std::size_t>(c.last - c.first + 1);
        const std::string out = read_into(room, [&](uint8_t *b, int *n) { return c.read(c.first, c.last, b, n); });
        // The long column arrives as its first IFDB_LIST_TEXT_MAX bytes, followed by its zero.
        EXPECT_NE(out.find(kCut + '\0'), std::string::npos);
        EXPECT_EQ(out.find(kCut + 'x'), std::string::npos);
    }
}

TEST_F(ListBoundsTest, SearchByIdStaysInsideOneRecord) {
    const std::string out = read_into(
        IFDB_INAMES_RECORD_MAX, [](uint8_t *b, int *n) { return ifdb_liaInternalNameslistSearchById(2, 0, b, 0, n); });
    // EXT then TYPE, both cut.
    EXPECT_NE(out.find(std::string(1, 33) + kCut + '\0' + std::string(1, 34) + kCut + '\0'), std::string::npos);
}

TEST_F(ListBoundsTest, DoorDeviceReadStaysInsideItsStatedSize) {
    // Two doors qualify (KINDOF DOOR, SCOPESCREEN yes, EXT not f3_).
    const std::size_t room = 2 * IFDB_DOORDEV_RECORD_MAX + 1;
    const std::string out = read_into(room, [](uint8_t *b, int *n) {
        ifdb_liaInhomeDoorDevRead(b, 0, n);
        return static_cast<int>(IFDB_DOORDEV_RECORD_MAX) * 2 + 1;
    });
    const std::string door = std::string(1, 56) + "Device" + '\0' + std::string(1, 57) + kCut + '\0' +
                             std::string(1, 58) + "yes" + kCut.substr(3) + '\0';
    EXPECT_EQ(out.substr(0, 2 * door.size() + 1), door + door + '\0');
}

}  // namespace
}  // namespace dectlia::test

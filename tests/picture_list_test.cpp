// Picture list: a temporary picture directory through DECTLIA_PIC_STORAGE; the order, the
// identifier, the fitted name, the local date, what counts as a picture, windows, and the
// reports of a missing directory.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "fixture.hpp"
#include "list_read.hpp"

namespace dectlia::test {
namespace {

// The expected bytes of one record. Each field is its number in one byte, its text and a NUL; the
// extra NUL stands where the next field number would be and ends the record. Fields 34 and 35 are
// the same in every record, so a test gives only name, identifier and date.
std::string picture(const std::string &name, const std::string &id, const std::string &date) {
    return field(32, name) + field(33, id) + field(34, "8") + field(35, "") + field(2, date) + '\0';
}

class Pictures : public ::testing::Test {
protected:
    // The last argument replaces a value already set. Tests point the variable elsewhere halfway
    // through, so the library must look it up again at each call.
    void SetUp() override { setenv("DECTLIA_PIC_STORAGE", dir_.path().c_str(), 1); }
    // Later tests in the same process must not see this test's path; this also clears what a test
    // set itself.
    void TearDown() override { unsetenv("DECTLIA_PIC_STORAGE"); }

    void use_zone(const char *tz) { zone_.use(tz); }

    // The content is no real image, because the list goes by the file name alone. The temporary
    // stream closes at the end of the statement, so the file is complete before the next call.
    void touch(const std::string &name) { std::ofstream(dir_.file(name)) << "jpeg"; }

    // Positions count from 1, the greatest file name, and both ends belong to the window. A count
    // that the call does not write comes back as -1.
    static WindowRead read(int first, int last) {
        return read_window(
            [=](uint8_t *buf, int *count) { return ifdb_liaImagelistReadByIndex(7, first, last, buf, 0, count); });
    }

    TempDir dir_;
    // Expected dates are written in UTC, so the zone of the machine must not count.
    FixedZone zone_{"UTC0"};
};

TEST_F(Pictures, GreatestFileNameComesFirst) {
    // Created as a, c, b: neither the order of creation nor its reverse is the expected c, b, a.
    touch("1700000101-a.jpg");
    touch("1700000103-c.jpg");
    touch("1700000102-b.jpg");
    EXPECT_EQ(ifdb_liaImagelistNumOf(), 3);

    // 1700000103 is 2023-11-14 22:15:03 UTC, identifier 0x6553f167.
    const WindowRead one = read(1, 1);
    EXPECT_EQ(one.bytes, picture("c.jpg", "6553f167", "141123221503"));
    // The count is the length of the whole list, not of the window.
    EXPECT_EQ(one.count, 3);

    const WindowRead all = read(1, 3);
    EXPECT_EQ(all.bytes, picture("c.jpg", "6553f167", "141123221503") + picture("b.jpg", "6553f166", "141123221502") +
                             picture("a.jpg", "6553f165", "141123221501"));
    // The result is the number of bytes written, the NUL that ends each record included.
    EXPECT_EQ(all.result, static_cast<int>(all.bytes.size()));

    const WindowRead second = read(2, 2);
    EXPECT_EQ(second.bytes, picture("b.jpg", "6553f166", "141123221502"));
}

TEST_F(Pictures, DateIsInLocalTime) {
    touch("1700000103-c.jpg");
    // In POSIX notation CET-1 lies one hour ahead of UTC: 22:15:03 becomes 23:15:03, while the
    // identifier stays the same.
    use_zone("CET-1");
    EXPECT_EQ(read(1, 1).bytes, picture("c.jpg", "6553f167", "141123231503"));
}

// Field 2 is strftime's "%d%m%y%H%M%S" of the local time, for any time with a local date (the
// years before 0 and past 9999 included); the caller list's gives "00" for the seconds.
TEST_F(Pictures, TheDateFieldIsStrftimesForEveryTime) {
    use_zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Both sides of the ends of years 9999 and 0, the limits of 32-bit numbers, and the 64-bit
    // extremes, whose year does not fit the int in std::tm.
    const std::int64_t times[] = {0,
                                  -1,
                                  1700000103,
                                  4294967295,
                                  253402300799,
                                  253402300800,
                                  -62167219200,
                                  -62167219201,
                                  -62198755201,
                                  -2147483648,
                                  -99999999999999,
                                  99999999999999,
                                  67767976233316800,
                                  INT64_MAX,
                                  INT64_MIN};
    for (const std::int64_t t : times) {
        SCOPED_TRACE(t);
        std::array<char, list_read::kDateText> date{};
        const std::time_t when = static_cast<std::time_t>(t);
        std::tm local{};
        if (localtime_r(&when, &local) == nullptr) {
            // A time without a local date must be refused, not written as some other date.
            EXPECT_FALSE(list_read::format_date(t, list_read::Seconds::Given, date));
            continue;
        }
        char expected[64] = {};
        std::strftime(expected, sizeof expected, "%d%m%y%H%M%S", &local);
        ASSERT_TRUE(list_read::format_date(t, list_read::Seconds::Given, date));
        EXPECT_STREQ(date.data(), expected);
        ASSERT_TRUE(list_read::format_date(t, list_read::Seconds::Zero, date));
        // The first ten characters run from day to minute: 141123231503 becomes 141123231500.
        EXPECT_EQ(std::string(date.data()), std::string(expected, 10) + "00");
    }
}

TEST_F(Pictures, RecordsFollowTheFileName) {
    // The byte that ends a shortened name. Nineteen characters fit whole; twenty become the first
    // eighteen and this byte.
    const std::string dot(1, '\x85');
    struct Case {
        const char *file;
        std::string name, id, date;
    };
    // The first dash splits number and name, so "5-a-b" keeps "a-b". The identifier is the number
    // in hex: 255 gives 000000ff, and as seconds 00:04:15. Without a dash the identifier is
    // ffffffff and the whole name stays, yet leading digits still set the date: "12nodash" is
    // second 12.
    const Case cases[] = {
        {"255-x", "x", "000000ff", "010170000415"},
        {"16-x", "x", "00000010", "010170000016"},
        {"nodash.jpg", "nodash.jpg", "ffffffff", "010170000000"},
        {"12nodash", "12nodash", "ffffffff", "010170000012"},
        {"-lead", "lead", "00000000", "010170000000"},
        {"5-a-b", "a-b", "00000005", "010170000005"},
        {"1-abcdefghijklmnopqrs", "abcdefghijklmnopqrs", "00000001", "010170000001"},
        {"1-abcdefghijklmnopqrst", "abcdefghijklmnopqr" + dot, "00000001", "010170000001"},
        {"1-T\xC3\xBCr.jpg", "T\xFCr.jpg", "00000001", "010170000001"},
        // 22 bytes of UTF-8 are 19 characters of Latin-9: converted first, then not cut.
        {"1-Gr\xC3\xBC\xC3\x9F"
         "e aus der T\xC3\xBCre!",
         "Gr\xFC\xDF"
         "e aus der T\xFCre!",
         "00000001", "010170000001"},
        // A euro sign alone is no sign of UTF-8: the name is cut byte for byte.
        {"1-\xE2\x82\xAC"
         "abcdefghijklmnopq",
         "\xE2\x82\xAC"
         "abcdefghijklmno" +
             dot,
         "00000001", "010170000001"},
        // Times past 2038 keep their date; the identifier is the number's low 32 bits.
        {"4102444800-y", "y", "f4865700", "010100000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // A directory for each case, so that position 1 can only be this case's file.
        TempDir other;
        setenv("DECTLIA_PIC_STORAGE", other.path().c_str(), 1);
        std::ofstream(other.file(c.file)) << "jpeg";
        const WindowRead r = read(1, 1);
        EXPECT_EQ(r.bytes, picture(c.name, c.id, c.date));
        EXPECT_LE(r.result, IFDB_PICTURE_RECORD_MAX);
    }
}

TEST_F(Pictures, EveryEntryButDotAndDotDotCounts) {
    touch("100-a.jpg");
    touch(".hidden");
    // A subdirectory is listed like a file: 200 is 0xc8, and 200 seconds are 00:03:20.
    ASSERT_EQ(mkdir(dir_.file("200-sub").c_str(), 0700), 0);
    EXPECT_EQ(ifdb_liaImagelistNumOf(), 3);

    const WindowRead r = read(1, 10);
    EXPECT_EQ(r.count, 3);
    // "200-sub" > "100-a.jpg" > ".hidden" in byte order.
    EXPECT_EQ(r.bytes, picture("sub", "000000c8", "010170000320") + picture("a.jpg", "00000064", "010170000140") +
                           picture(".hidden", "ffffffff", "010170000000"));
}

TEST_F(Pictures, WindowsAndCounts) {
    EXPECT_EQ(ifdb_liaImagelistNumOf(), 0);
    WindowRead empty = read(1, 5);
    EXPECT_EQ(empty.result, 0);
    // An empty directory sets the count to 0; a missing one leaves it alone.
    EXPECT_EQ(empty.count, 0);

    for (const char *name : {"101-a", "102-b", "103-c", "104-d"}) touch(name);
    const WindowRead beyond = read(5, 9);
    EXPECT_EQ(beyond.result, 0);
    EXPECT_EQ(beyond.count, 4);

    // A start of 0 is taken as 1: one record comes back, the greatest name.
    const WindowRead from_zero = read(0, 1);
    EXPECT_EQ(from_zero.bytes, picture("d", "00000068", "010170000144"));

    const WindowRead backwards = read(3, 2);
    EXPECT_EQ(backwards.result, 0);
    EXPECT_EQ(backwards.count, 4);

    // Greatest first the list is d, c, b, a, so positions 3 and 4 are b and a, and the end is cut
    // to the list.
    const WindowRead tail = read(3, 100);
    EXPECT_EQ(tail.bytes, picture("b", "00000066", "010170000142") + picture("a", "00000065", "010170000141"));
}

TEST_F(Pictures, MissingDirectoryIsReported) {
    setenv("DECTLIA_PIC_STORAGE", dir_.file("absent").c_str(), 1);
    Capture cap;
    EXPECT_EQ(ifdb_liaImagelistNumOf(), 0);
    cap.stop();
    EXPECT_EQ(cap.err(), "listdir: can't open dir\n");
    EXPECT_EQ(cap.out(), "");

    const WindowRead r = read(1, 5);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.count, -1) << "the count is left untouched";
    // The newline before the colon belongs to the message; the system's reason follows it.
    EXPECT_EQ(r.err, "if_liadb: can't open pic_storage\n: " + std::string(std::strerror(ENOENT)) + "\n");
}

TEST_F(Pictures, DefaultDirectoryWithoutTheSetting) {
    unsetenv("DECTLIA_PIC_STORAGE");
    struct stat st {};
    // With a real default directory the count would depend on the machine.
    if (stat("/data/pic_storage", &st) == 0) GTEST_SKIP() << "this machine has a picture directory";
    Capture cap;
    EXPECT_EQ(ifdb_liaImagelistNumOf(), 0);
    cap.stop();
    EXPECT_EQ(cap.err(), "listdir: can't open dir\n");
}

}  // namespace
}  // namespace dectlia::test

// App devices and user accounts: the default slots, values by slot ID, nonce and session-key
// writes, password by login name and login name by SIP link, the user reset with its two
// settings; no line printed shows a password, nonce or session key.
#include <cstdlib>
#include <cstring>

#include "fixture.hpp"

namespace dectlia::test {
namespace {

using Getter = int (*)(int, char *);
using Rows = std::vector<std::vector<std::string>>;

// The reset runs after the base set-up, so a test begins with slots 1 to 4, named app_1 to app_4,
// whose other text values are NULL. The tests rely on these fixed IDs and names.
class AppDevice : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ifdb_liaResetAppUserlist();
    }

    // A buffer of the documented size followed by guard bytes, filled with `fill`.
    struct Buffer {
        // The 16 extra bytes belong to the array, so a getter that writes a little too far damages
        // the guard, where it can be seen, and not a neighbouring variable.
        char data[IFDB_APPDEV_VALUE_SIZE + 16];
        explicit Buffer(const char *fill = "") {
            // The pattern goes in first and the text over it. `fill` must be shorter than
            // IFDB_APPDEV_VALUE_SIZE, or the copy itself would touch the guard.
            std::memset(data, 0x5A, sizeof data);
            std::strcpy(data, fill);
        }
        bool guard_intact() const {
            // The check starts at the first byte past the documented size, so even a lone
            // terminator written there counts as damage.
            for (std::size_t i = IFDB_APPDEV_VALUE_SIZE; i < sizeof data; ++i)
                if (data[i] != 0x5A) return false;
            return true;
        }
    };
};

TEST_F(AppDevice, ResetWritesFourDefaultSlots) {
    // This row has a value in nearly every column and comes on top of the four slots from SetUp.
    // The exact rows expected below show that the reset drops it, clears the values and numbers
    // from 1 again.
    exec("INSERT INTO tbl_appdev VALUES(NULL,'pw','n','k','old',1,'sip:old',NULL)");
    ifdb_liaResetAppUserlist();
    EXPECT_EQ(rows("SELECT * FROM tbl_appdev"), (Rows{{"1", "NULL", "NULL", "NULL", "app_1", "0", "NULL", "NULL"},
                                                      {"2", "NULL", "NULL", "NULL", "app_2", "0", "NULL", "NULL"},
                                                      {"3", "NULL", "NULL", "NULL", "app_3", "0", "NULL", "NULL"},
                                                      {"4", "NULL", "NULL", "NULL", "app_4", "0", "NULL", "NULL"}}));
    for (int id = 1; id <= 4; ++id) {
        Buffer name;
        // The getter returns the length of the name without its terminator: 5 for "app_1".
        EXPECT_EQ(ifdb_liaAppdevNameGet(id, name.data), 5);
        EXPECT_STREQ(name.data, ("app_" + std::to_string(id)).c_str());
    }
}

TEST_F(AppDevice, ReadsBySlotReportNullMissingAndEmpty) {
    // Slot 2 now holds an empty string, slot 1 still holds NULL and ID 99 has no row. All three
    // reads give 0, so the result alone can't tell them apart; only the buffer shows whether a
    // slot was found.
    exec("UPDATE tbl_appdev SET PWD='' WHERE id=2");
    const Getter getters[] = {ifdb_liaAppdevPasswordGet, ifdb_liaAppdevNonceGet, ifdb_liaAppdevSessionKeyGet};
    for (Getter get : getters) {
        Buffer null_value("stale");
        EXPECT_EQ(get(1, null_value.data), 0);
        EXPECT_STREQ(null_value.data, "") << "a NULL value empties the buffer";

        Buffer missing("kept");
        EXPECT_EQ(get(99, missing.data), 0);
        EXPECT_STREQ(missing.data, "kept") << "no slot leaves the buffer as passed";
    }
    Buffer empty;
    EXPECT_EQ(ifdb_liaAppdevPasswordGet(2, empty.data), 0);
}

TEST_F(AppDevice, NonceAndSessionKeyAreStoredWithoutBeingPrinted) {
    const char *nonce = "0123456789abcdef";
    const char *key1 = "first-session-key";
    // The quote and the statement after it make this key a test of binding: it comes back whole,
    // and the table still has its rows, only if it is handled as a value and not as part of the
    // SQL text.
    const char *key2 = "second-key'); DROP TABLE tbl_appdev;--";
    // The capture spans the writes, the reads and the write to a missing slot, so the search at
    // the end covers what any of them prints on either stream.
    Capture cap;
    EXPECT_EQ(ifdb_liaAppdevNonceSet(3, nonce), 0);
    EXPECT_EQ(ifdb_liaAppdevSessionKeySet(3, key1), 0);
    EXPECT_EQ(ifdb_liaAppdevSessionKeySet(3, key2), 0);
    Buffer got_nonce, got_key;
    const int nonce_len = ifdb_liaAppdevNonceGet(3, got_nonce.data);
    const int key_len = ifdb_liaAppdevSessionKeyGet(3, got_key.data);
    EXPECT_EQ(ifdb_liaAppdevNonceSet(42, "unused-nonce"), 0) << "a missing slot still succeeds";
    cap.stop();

    EXPECT_EQ(nonce_len, 16);
    EXPECT_STREQ(got_nonce.data, nonce);
    EXPECT_EQ(key_len, static_cast<int>(std::strlen(key2)));
    EXPECT_STREQ(got_key.data, key2) << "only the second key is kept, as text";
    // Four rows as before: the write to slot 42 succeeded without adding a slot, and the next
    // count shows that its nonce went to no other slot either.
    EXPECT_EQ(value("SELECT count(*) FROM tbl_appdev"), "4");
    EXPECT_EQ(value("SELECT count(*) FROM tbl_appdev WHERE NONCE IS NOT NULL"), "1");
    for (const char *secret : {nonce, key1, key2})
        EXPECT_EQ((cap.out() + cap.err()).find(secret), std::string::npos) << secret;
}

TEST_F(AppDevice, LongValuesAreCutToTheDocumentedBuffer) {
    // The length must stay above IFDB_APPDEV_VALUE_SIZE - 1, or nothing would be cut. The getter
    // then returns the number of bytes it delivered, not the stored 300.
    const std::string long_key(300, 'k');
    ASSERT_EQ(ifdb_liaAppdevSessionKeySet(1, long_key.c_str()), 0);
    Buffer got;
    EXPECT_EQ(ifdb_liaAppdevSessionKeyGet(1, got.data), IFDB_APPDEV_VALUE_SIZE - 1);
    EXPECT_EQ(std::string(got.data), long_key.substr(0, IFDB_APPDEV_VALUE_SIZE - 1));
    EXPECT_TRUE(got.guard_intact());
}

TEST_F(AppDevice, PasswordByLoginName) {
    // With 30 characters this is longer than the 23 that fit beside the terminator in a 24-byte
    // password buffer.
    const std::string long_pw(30, 'p');
    exec("UPDATE tbl_appdev SET PWD='s3cret-pw' WHERE LNAME='app_2'");
    exec("UPDATE tbl_appdev SET PWD='" + long_pw + "' WHERE LNAME='app_3'");

    Capture cap;
    char pw[24];
    std::strcpy(pw, "x");
    const int found = ifdb_liaGetPwdForLastname("app_2", pw);
    char cut[32];
    // The array is larger than the 24 bytes the function may use, so `cut[24]` is the first byte
    // it must leave alone. The pattern there has to survive the cut password.
    std::memset(cut, 0x5A, sizeof cut);
    cut[0] = '\0';
    const int found_long = ifdb_liaGetPwdForLastname("app_3", cut);
    char stale[24];
    std::strcpy(stale, "old-password");
    // Spliced into the statement, this name would match every row; bound, it matches none. The old
    // text in the buffer must go, since a caller that ignores the result would otherwise read it
    // as the password.
    const int unknown = ifdb_liaGetPwdForLastname("app_2' OR '1'='1", stale);
    char null_pw[24] = "";
    // Slot app_1 exists but its PWD is NULL, which gives 1 like an unknown name. Here 0 means
    // found, unlike the slot getters, which return a length.
    const int null_value = ifdb_liaGetPwdForLastname("app_1", null_pw);
    cap.stop();

    EXPECT_EQ(found, 0);
    EXPECT_STREQ(pw, "s3cret-pw");
    EXPECT_EQ(found_long, 0);
    EXPECT_EQ(std::string(cut), long_pw.substr(0, 23));
    EXPECT_EQ(cut[24], 0x5A);
    EXPECT_EQ(unknown, 1) << "the login name is bound, not spliced";
    EXPECT_STREQ(stale, "") << "nothing the caller left passes for a password";
    EXPECT_EQ(null_value, 1);
    EXPECT_EQ(cap.out().find("s3cret-pw"), std::string::npos);
    // Searching for the first 8 characters also finds a password that was printed in shortened
    // form.
    EXPECT_EQ(cap.out().find(long_pw.substr(0, 8)), std::string::npos);
    // The trace line itself stays, with its column name and buffer size, but with nothing between
    // the quotes where the value would be.
    EXPECT_NE(cap.out().find("_if_db_get_value_cb argv[0]:'' azColName[0]:'PWD' max BufferSize:24\n"),
              std::string::npos);
}

TEST_F(AppDevice, LoginNameBySipLink) {
    const std::string long_name(30, 'n');
    exec("UPDATE tbl_appdev SET SIP_LINK='sip:2@hub' WHERE id=2");
    exec("UPDATE tbl_appdev SET SIP_LINK='sip:3@hub', LNAME='" + long_name + "' WHERE id=3");
    exec("UPDATE tbl_appdev SET SIP_LINK='sip:4@hub', LNAME=NULL WHERE id=4");
    struct Case {
        const char *sip;
        int result;
        std::string name;
    };
    // The 30-character name is cut to 23. A link without a row and a matching row whose LNAME is
    // NULL both give 1 and an empty name, and the last link would match other rows if it were
    // spliced into the statement.
    const Case cases[] = {
        {"sip:2@hub", 0, "app_2"}, {"sip:3@hub", 0, long_name.substr(0, 23)}, {"sip:9@hub", 1, ""},
        {"sip:4@hub", 1, ""},      {"x' OR SIP_LINK LIKE '%", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sip);
        char name[40];
        // The pattern must be laid before "stale" is copied in: byte 24 then shows an overrun, and
        // the text shows whether a failed lookup emptied the buffer.
        std::memset(name, 0x5A, sizeof name);
        std::strcpy(name, "stale");
        Capture cap;
        EXPECT_EQ(ifdb_liaGetLnameForApp(c.sip, name), c.result);
        cap.stop();
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_EQ(name[24], 0x5A) << "at most 23 bytes and the terminator";
    }
}

// The settings are environment variables of the test process and would outlive a test, so both are
// removed here; a test that expects one to be missing depends on it.
class UserReset : public DbTest {
protected:
    void TearDown() override {
        unsetenv("DECTLIA_ADMIN_PASSWORD");
        unsetenv("DECTLIA_USER_PASSWORD");
        DbTest::TearDown();
    }

    // Adds an account that the reset has to remove, checks that nothing goes to standard output,
    // and returns the standard error text for the caller to examine.
    std::string reset() {
        exec("INSERT INTO tbl_user VALUES(NULL,'host-added','pw',1,'DECT/h1')");
        Capture cap;
        ifdb_liaResetUserlist();
        cap.stop();
        EXPECT_EQ(cap.out(), "");
        return cap.err();
    }
};

constexpr const char *kAccess = "DECT/h1&DECT/h2&DECT/h3&DECT/h4&DECT/h5&DECT/h6&DECT/h7&DECT/h8&DECT/h9";

TEST_F(UserReset, BothAccountsTakeTheirSettings) {
    // The quote in this password must arrive in the table unchanged, as text.
    setenv("DECTLIA_ADMIN_PASSWORD", "Adm1n'pass", 1);
    setenv("DECTLIA_USER_PASSWORD", "us3r-pass", 1);
    EXPECT_EQ(reset(), "");
    EXPECT_EQ(rows("SELECT LOGIN, PASSWORD, ACCESSLEVEL, ACCESS FROM tbl_user ORDER BY ID"),
              (Rows{{"admin", "Adm1n'pass", "255", kAccess}, {"user", "us3r-pass", "255", kAccess}}));
}

TEST_F(UserReset, AMissingOrEmptySettingLeavesItsAccountOut) {
    setenv("DECTLIA_USER_PASSWORD", "us3r-pass", 1);
    std::string err = reset();
    // The message names the missing variable, must not show the other account's password, and
    // takes one line for each account left out.
    EXPECT_NE(err.find("DECTLIA_ADMIN_PASSWORD"), std::string::npos) << err;
    EXPECT_EQ(err.find("us3r-pass"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(rows("SELECT LOGIN, PASSWORD FROM tbl_user"), (Rows{{"user", "us3r-pass"}}));

    setenv("DECTLIA_ADMIN_PASSWORD", "Adm1n-pass", 1);
    // A setting that is present but empty counts as missing. The user account stored by the first
    // reset must also be gone, not kept with its earlier password.
    setenv("DECTLIA_USER_PASSWORD", "", 1);
    err = reset();
    EXPECT_NE(err.find("DECTLIA_USER_PASSWORD"), std::string::npos) << err;
    EXPECT_EQ(err.find("Adm1n-pass"), std::string::npos);
    EXPECT_EQ(rows("SELECT LOGIN, PASSWORD FROM tbl_user"), (Rows{{"admin", "Adm1n-pass"}}));

    unsetenv("DECTLIA_ADMIN_PASSWORD");
    unsetenv("DECTLIA_USER_PASSWORD");
    err = reset();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2);
    EXPECT_EQ(value("SELECT count(*) FROM tbl_user"), "0") << "no account without its own password";
}

}  // namespace
}  // namespace dectlia::test

// app_device.cpp - the app device slots (tbl_appdev): login names, passwords, nonces and
// session keys by slot, password by login name, login name by SIP link, and the resets of the
// app slots and of the management user accounts (tbl_user).
//
// Statements run straight on the connection and print nothing on failure; every caller text is
// bound. Nothing here prints a password, nonce or session key.
#include <cstdlib>
#include <cstring>
#include <span>

#include "dectlia.h"
#include "call_lock.hpp"
#include "diag.hpp"
#include "ifdb_lia.hpp"
#include "inhome_device.hpp"
#include "list_read.hpp"
#include "sql.hpp"

namespace dectlia::app_device {

namespace stmt {
// One column of a slot, the slot's id bound.
inline constexpr const char *kNameOfSlot = "select LNAME from tbl_appdev WHERE id=?1";
inline constexpr const char *kPasswordOfSlot = "select PWD from tbl_appdev WHERE id=?1";
inline constexpr const char *kNonceOfSlot = "select NONCE from tbl_appdev WHERE id=?1";
inline constexpr const char *kSessionKeyOfSlot = "select SESSIONKEY from tbl_appdev WHERE id=?1";

inline constexpr const char *kPasswordByLogin = "select PWD from tbl_appdev where LNAME=?1";
inline constexpr const char *kLoginBySipLink = "select LNAME from tbl_appdev where SIP_LINK=?1";
inline constexpr const char *kSetNonce = "update tbl_appdev set NONCE=?1 WHERE id=?2";
inline constexpr const char *kSetSessionKey = "update tbl_appdev set SESSIONKEY=?1 WHERE id=?2";

inline constexpr const char *kResetApps[] = {
    "DELETE FROM tbl_appdev",
    "INSERT INTO tbl_appdev VALUES(NULL,NULL,NULL,NULL,'app_1',0,NULL,NULL);",
    "INSERT INTO tbl_appdev VALUES(NULL,NULL,NULL,NULL,'app_2',0,NULL,NULL);",
    "INSERT INTO tbl_appdev VALUES(NULL,NULL,NULL,NULL,'app_3',0,NULL,NULL);",
    "INSERT INTO tbl_appdev VALUES(NULL,NULL,NULL,NULL,'app_4',0,NULL,NULL);",
};

inline constexpr const char *kDeleteUsers = "DELETE FROM tbl_user";
inline constexpr const char *kInsertUser = "INSERT INTO tbl_user VALUES(NULL,?1,?2,255,"
                                           "'DECT/h1&DECT/h2&DECT/h3&DECT/h4&DECT/h5&DECT/h6&DECT/h7&DECT/h8&DECT/h9')";
}  // namespace stmt

inline constexpr diag::Module kModule{"dectlia/app_device"};

// Room that the reads by slot expect in the caller's buffer; a longer stored value is cut.
inline constexpr std::size_t kValueSize = IFDB_APPDEV_VALUE_SIZE;

// A default management account and the setting that holds its initial password.
struct Account {
    const char *login;
    const char *setting;
};

inline constexpr Account kAccounts[] = {
    {"admin", "DECTLIA_ADMIN_PASSWORD"},
    {"user", "DECTLIA_USER_PASSWORD"},
};

// Where the text copy visitor puts a slot's value, and whether a slot answered at all.
struct CopyTarget {
    std::span<char> buffer;
    bool row = false;
};

// Per row: empties the buffer and copies the first column into it (a NULL value leaves it
// empty).
int text_copy_visitor(void *arg, int n, char **values, char **) {
    auto &target = *static_cast<CopyTarget *>(arg);
    target.row = true;
    target.buffer[0] = '\0';
    if (n >= 1 && values[0] != nullptr) core::copy_bounded(target.buffer, values[0]);
    return 0;
}

// The value of one column of a slot (`statement` one of the kOfSlot ones); its length, or 0 when
// the query failed, no slot has the ID, or the value is NULL or empty. Without a slot the buffer
// stays as the caller passed it.
int read_value(const char *statement, int id, char *buffer) {
    if (buffer == nullptr) return 0;
    CopyTarget target{std::span<char>(buffer, kValueSize)};
    const bool ok = sql::run(statement, {std::int64_t{id}}, text_copy_visitor, &target).ok();
    if (!ok || !target.row || buffer[0] == '\0') return 0;
    return static_cast<int>(std::strlen(buffer));
}

sql::Outcome write_value(const char *statement, int id, const char *value) {
    return sql::run(statement, {sql::text(value), std::int64_t{id}}, list_read::noop_visitor, nullptr);
}

// Runs a lookup whose one column the value callback copies into `buffer`, emptied first so
// that nothing the caller left in it passes for a result.
sql::Outcome look_up(const char *statement, const char *key, char *buffer) {
    buffer[0] = '\0';
    return sql::run(statement, {sql::text(key)}, inhome_device::value_visitor, buffer);
}

// One transaction: the accounts are the old ones or the default ones, never none.
void reset_users() {
    sql::Transaction transaction;
    if (!transaction.active()) return;
    // Each statement runs whatever the one before gave (a refused one leaves its row out), as
    // long as the transaction holds.
    auto step = [&transaction](const char *text, sql::Params params) {
        return transaction.held_after(sql::run(text, params, list_read::noop_visitor, nullptr));
    };
    if (!step(stmt::kDeleteUsers, {})) return;
    for (const Account &account : kAccounts) {
        const char *password = std::getenv(account.setting);
        if (password == nullptr || *password == '\0') {
            diag::error("%s: account \"%s\" left out: the setting %s is missing or empty\n", kModule.name(),
                        account.login, account.setting);
            continue;
        }
        const sql::Param params[] = {std::string_view(account.login), std::string_view(password)};
        if (!step(stmt::kInsertUser, params)) return;
    }
    transaction.commit();
}

}  // namespace dectlia::app_device

using namespace dectlia;
using namespace dectlia::app_device;

extern "C" {

DECTLIA_API int ifdb_liaAppdevNameGet(int n_Id, char *psz_Name) {
    const CallLock lock;
    return read_value(stmt::kNameOfSlot, n_Id, psz_Name);
}

DECTLIA_API int ifdb_liaAppdevPasswordGet(int n_Id, char *psz_Password) {
    const CallLock lock;
    return read_value(stmt::kPasswordOfSlot, n_Id, psz_Password);
}

DECTLIA_API int ifdb_liaAppdevNonceGet(int n_Id, char *psz_Nonce) {
    const CallLock lock;
    return read_value(stmt::kNonceOfSlot, n_Id, psz_Nonce);
}

DECTLIA_API int ifdb_liaAppdevSessionKeyGet(int n_Id, char *psz_SessionKey) {
    const CallLock lock;
    return read_value(stmt::kSessionKeyOfSlot, n_Id, psz_SessionKey);
}

DECTLIA_API int ifdb_liaAppdevNonceSet(int n_Id, const char *psz_Nonce) {
    const CallLock lock;
    return write_value(stmt::kSetNonce, n_Id, psz_Nonce).rc;
}

DECTLIA_API int ifdb_liaAppdevSessionKeySet(int n_Id, const char *psz_SessionKey) {
    const CallLock lock;
    return write_value(stmt::kSetSessionKey, n_Id, psz_SessionKey).rc;
}

DECTLIA_API int ifdb_liaGetPwdForLastname(const char *psz_LoginName, char *psz_Password) {
    const CallLock lock;
    if (psz_Password == nullptr) return 1;
    look_up(stmt::kPasswordByLogin, psz_LoginName, psz_Password);
    return psz_Password[0] != '\0' ? 0 : 1;
}

DECTLIA_API int ifdb_liaGetLnameForApp(const char *psz_SipLink, char *psz_LoginName) {
    const CallLock lock;
    if (psz_LoginName == nullptr) return 1;
    const sql::Outcome found = look_up(stmt::kLoginBySipLink, psz_SipLink, psz_LoginName);
    return (!found.ok() || psz_LoginName[0] == '\0') ? 1 : 0;
}

// One transaction: the slots are the old ones or the four default ones, never a mix.
DECTLIA_API void ifdb_liaResetAppUserlist(void) {
    const CallLock lock;
    sql::run_all(stmt::kResetApps, list_read::noop_visitor, nullptr);
}

DECTLIA_API void ifdb_liaResetUserlist(void) {
    const CallLock lock;
    reset_users();
}

}  // extern "C"

// rows.cpp - the databases the fault and crash tests start from.
#include "rows.hpp"

#include <string>

#include "fixture.hpp"

namespace dectlia::fault {

// Devices, the default installation with a few more doors, phones and switches, and a
// phonebook shared by handsets 1 and 2.
void arrange_lists(sqlite3 *db) {
    // Some literals are split after an escape because a hex escape swallows all hex digits that
    // follow: in "K\xC3\xBC" "che" the c would join the escape, while the r in "B\xC3\xBCro"
    // cannot. The NULL ids are handed out in the order written, so moving a row changes its place
    // in the lists. Names of very different lengths are mixed on purpose of coverage: short ones
    // beside ones of over 25 characters.
    test::exec_sql(
        db, "INSERT INTO tbl_dectdev VALUES(1,'11','0011223344',1,'Mobilteil 1',1,1);"
            "INSERT INTO tbl_dectdev VALUES(2,'12','00AABBCCDD',2,'K\xC3\xBC"
            "che',1,1);"
            "INSERT INTO tbl_dectdev VALUES(3,'13','0102030405',1,'B\xC3\xBCro im Dachgeschoss links',0,2);"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f33','DOOR','Eingangst\xC3\xBCr (v)','d1','yes','yes','yes');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f34','DOOR','Eingangst\xC3\xBCr (a)','d2','yes','yes','no');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f35','PHONE','Intern','d3','no','no','no');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f36','STOREY','Etagenruf','d4','yes','yes','no');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f37','DREL','T\xC3\xBC\xC3\xB6"
            "ffner','dr','yes','yes','no');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f1','LIGHT','Licht','**301','yes','yes','no');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f2','LASTDOOR','Letzte T\xC3\xBCr','**302','yes','yes','no');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f5','DOOR','Hoftor','d5','yes','yes','yes');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f6','DOOR','Garage mit einem langen Namen','d6','yes','yes','no');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f7','PHONE','Werkstatt','d7','yes','yes','no');"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f8','SWITCH','Pumpe','**303','yes','yes','no');");
    // Last name, first name and the handsets that may see the entry. The rows cover a lower-case
    // name, one that starts with a non-ASCII letter, two entries with the same last name and an
    // empty first name. Zander is the one entry without handset 1, so that handset has seven
    // entries and handset 2 has five.
    const char *names[][3] = {{"Meyer", "Eva", "12"},
                              {"adler", "Jan", "1"},
                              {"Zander", "Ute", "2"},
                              {"Bauer", "Max", "12"},
                              {"\xC3\x96zt\xC3\xBCrk", "Ali", "1"},
                              {"Meyer", "Anna", "123"},
                              {"Kurz", "", "1"},
                              {"Lang", "Sehr langer Vorname", "12"}};
    // The texts are pasted between single quotes, so a name added to the array must not contain
    // one. "Kurz" with its empty first name becomes VALUES(NULL,'Kurz','', and so on.
    for (const auto &n : names)
        test::exec_sql(db, std::string("INSERT INTO tbl_pbook VALUES(NULL,'") + n[0] + "','" + n[1] +
                               "','0301234','0401234','0171234','" + n[2] + "',NULL)");
}

// An installation of the host's own, DECT devices, a phonebook shared by handsets 1 to 3, a
// caller list with gaps in its ids, app slots and user accounts.
void arrange_rows(sqlite3 *db) {
    // The call ids 2, 5, 6, 9 and 12 are given explicitly to leave the gaps. Three of the calls
    // (2, 6 and 9) have validity 0, not read yet, so a read that marks them has several rows to
    // change in one write. The write tests name device, call and app ids directly; changing an id
    // here changes what they hit.
    test::exec_sql(db, "INSERT INTO tbl_dectdev VALUES(1,'11','0011223344',1,'Mobilteil 1',1,1);"
                       "INSERT INTO tbl_dectdev VALUES(2,'12','00AABBCCDD',2,'K\xC3\xBC"
                       "che',0,1);"
                       "INSERT INTO tbl_dectdev VALUES(3,'13','0102030405',1,'B\xC3\xBCro',1,2);"
                       "INSERT INTO tbl_inhomedev VALUES(NULL,'f5','DOOR','Hoftor','d5','yes','yes','yes');"
                       "INSERT INTO tbl_inhomedev VALUES(NULL,'f6','DOOR','Garage','d6','yes','yes','no');"
                       "INSERT INTO tbl_inhomedev VALUES(NULL,'f7','PHONE','Werkstatt','d7','yes','yes','no');"
                       "INSERT INTO tbl_inhomedev VALUES(NULL,'f9','LASTDOOR','Keller','**302','yes','yes','no');"
                       "INSERT INTO tbl_clist VALUES(2,'1700000100','0301234','HS1',0,1);"
                       "INSERT INTO tbl_clist VALUES(5,'1700000200','0401234','HS1',1,2);"
                       "INSERT INTO tbl_clist VALUES(6,'1700000300','0171234','HS2',0,1);"
                       "INSERT INTO tbl_clist VALUES(9,'1700000400','f5','dontcare',0,4);"
                       "INSERT INTO tbl_clist VALUES(12,'1700000500','0309999','HS1',1,3);"
                       "INSERT INTO tbl_appdev VALUES(NULL,'pw1','n1','k1','app_1',1,'sip:1',NULL);"
                       "INSERT INTO tbl_appdev VALUES(NULL,'pw2','n2','k2','app_2',0,'sip:2',NULL);"
                       "INSERT INTO tbl_user VALUES(NULL,'admin','old-admin',255,'123456789');"
                       "INSERT INTO tbl_user VALUES(NULL,'guest','old-guest',1,'1');");
    // Seen from handset 1, the rows cover an entry of its own (Meyer), three shared with other
    // handsets, and one it has no right to (Zander), so a delete meets both rows to remove and
    // rows that others still use.
    const char *entries[][3] = {{"Meyer", "Eva", "1"},
                                {"Adler", "Jan", "12"},
                                {"Zander", "Ute", "2"},
                                {"Bauer", "Max", "123"},
                                {"Kurz", "Ida", "13"}};
    // SQLite numbers these rows in array order. The write test that shares a single entry passes
    // the id 3, so reordering the array changes which entry it works on.
    for (const auto &e : entries)
        test::exec_sql(db, std::string("INSERT INTO tbl_pbook VALUES(NULL,'") + e[0] + "','" + e[1] +
                               "','0301234','0401234','0171234','" + e[2] + "',NULL)");
}

}  // namespace dectlia::fault

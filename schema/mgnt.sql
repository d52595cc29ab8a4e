-- The management database: the six tables that the library reads and writes, described in
-- schema/mgnt.hpp (a test keeps the two alike).
-- The library's reads name the columns they take, so they read the same rows in any column
-- order; the default rows of tbl_user and tbl_appdev are inserted by position, so their order
-- matters.

-- Management user accounts.
CREATE TABLE tbl_user (
    ID          INTEGER PRIMARY KEY,
    LOGIN       TEXT,
    PASSWORD    TEXT,
    ACCESSLEVEL INTEGER,
    ACCESS      TEXT
);

-- The caller list; TDATE is the decimal text of a Unix time.
CREATE TABLE tbl_clist (ID integer primary key, TDATE text, CALLERID text, DEVICE text, VALIDITY integer, TYPE integer);

-- The phonebook shared by all handsets; ACCRIGHTS holds the digits of the handsets that see
-- an entry.
CREATE TABLE tbl_pbook (
    ID        INTEGER PRIMARY KEY,
    LNAME     TEXT,
    FNAME     TEXT,
    HOME      TEXT,
    OFFICE    TEXT,
    MOBILE    TEXT,
    ACCRIGHTS TEXT,
    ATTRIBUTE TEXT
);
-- Caller names are looked up by number.
CREATE INDEX idx_pbook_home   ON tbl_pbook (HOME);
CREATE INDEX idx_pbook_office ON tbl_pbook (OFFICE);
CREATE INDEX idx_pbook_mobile ON tbl_pbook (MOBILE);
-- A handset's list is walked in its order: last name without case, first name, ID.
CREATE INDEX idx_pbook_order  ON tbl_pbook (LNAME COLLATE NOCASE, FNAME, ID);

-- The devices of the door-intercom and home-control installation.
CREATE TABLE tbl_inhomedev (
    ID          INTEGER PRIMARY KEY,
    EXT         TEXT,
    KINDOF      TEXT,
    NAME        TEXT,
    CALLCODE    TEXT,
    SCOPESCREEN TEXT,
    APPSCREEN   TEXT,
    CAMERA      TEXT
);

-- The registered DECT devices; ID is the handset number, given by the caller.
CREATE TABLE tbl_dectdev (
    ID     INTEGER PRIMARY KEY,
    EXT    TEXT,
    IPEI   TEXT,
    MODEL  INTEGER,
    NAME   TEXT,
    STATUS INTEGER,
    TYPE   INTEGER
);

-- The app devices; the default slots fill LNAME (fifth) and ONLINE (sixth) by position.
CREATE TABLE tbl_appdev (
    id         INTEGER PRIMARY KEY,
    PWD        TEXT,
    NONCE      TEXT,
    SESSIONKEY TEXT,
    LNAME      TEXT,
    ONLINE     INTEGER,
    SIP_LINK   TEXT,
    DEVINFO    TEXT
);

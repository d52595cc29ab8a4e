-- A small installation for the liactl tests, on top of `liactl init --defaults`. Phonebook and
-- DECT device texts are Latin-9, as handsets send them; in-home and door names are UTF-8, as
-- the management side writes them.

-- Handset 1 sees Adam, adler, Bundesanstalt… and Müller (new letters A, -, B, M).
INSERT INTO tbl_pbook VALUES (1, CAST(X'4DFC6C6C6572' AS TEXT), 'Hans', '0301234567', '', '', '12', NULL);
INSERT INTO tbl_pbook VALUES (2, CAST(X'42756E646573616E7374616C742066FC7220496D6D6F62696C69656E' AS TEXT), '', '', '',
                              '0171999', '1', NULL);
INSERT INTO tbl_pbook VALUES (3, 'adler', 'Eva', '', '030555', '', '1', NULL);
INSERT INTO tbl_pbook VALUES (4, 'Adam', 'Bert', '040111', '', '', '13', NULL);
INSERT INTO tbl_pbook VALUES (5, 'Zorro', 'Zeta', '', '', '0160', '2', NULL);

-- Calls of every type, 10:00 to 15:00 UTC on 15 March 2024.
INSERT INTO tbl_clist VALUES (1, '1710496800', '0301234567', '', 0, 1);
INSERT INTO tbl_clist VALUES (2, '1710500400', 'f33', 'dontcare', 0, 4);
INSERT INTO tbl_clist VALUES (3, '1710504000', '0171999', '', 1, 2);
INSERT INTO tbl_clist VALUES (4, '1710507600', '089777', '', 1, 3);
INSERT INTO tbl_clist VALUES (5, '1710511200', 'f40', 'Hoftür', 0, 4);
INSERT INTO tbl_clist VALUES (6, '1710514800', '030555', '', 0, 5);

INSERT INTO tbl_dectdev VALUES (1, '1', '0123456789', 7, 'Wohnzimmer', 1, 2);
INSERT INTO tbl_dectdev VALUES (2, '2', '0123456789', 7, CAST(X'4BFC636865' AS TEXT), 1, 2);
INSERT INTO tbl_dectdev VALUES (3, '3', '0123456789', 7,
                                CAST(X'42FC726F20696D204F62657267657363686F7373' AS TEXT), 1, 3);

INSERT INTO tbl_inhomedev VALUES (NULL, 'f40', 'DOOR', 'Hoftür', 'd5', 'yes', 'yes', 'yes');
INSERT INTO tbl_inhomedev VALUES (NULL, 'f41', 'PHONE', 'Werkstatt', 'd6', 'yes', 'no', 'no');

-- The secrets of an app slot, which liactl never shows.
UPDATE tbl_appdev SET PWD = 'secret-pw', NONCE = 'secret-nonce', SESSIONKEY = 'secret-key',
                      SIP_LINK = 'sip:app_1@base.local' WHERE LNAME = 'app_1';

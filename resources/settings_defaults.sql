-- Defaults of the settings database. Row id = setting number; every value is text.
-- set_1: 1 unused, 2 in server mode this computer's own clock (1) or the server's (empty, 0),
--        3 server address, 4 server port, 5 announcements on, 6 voice (1) or bell (0),
--        7 schedules local (1) or from the server (0), 8 white (1) or black (0) widget text, 9 side panel shown.
-- set_2: 1 announcement volume, 2 music volume, 3 random lesson-start sound,
--        4 chosen lesson-start sound, 5 random break sound, 6 chosen break sound,
--        7 random end sound, 8 chosen end sound, 9 widget shown.
-- set_3: 1 music during breaks, 2 lesson 0 exists, 3 end of a scheme announced as a break,
--        4 start with the system, 5 schemes in turn, 6 timetable column width,
--        7 timetable class columns (empty: 17), 8 timetable lesson rows (empty: 6),
--        9 date of the last reset of 7 and 8 (empty: set on first start).
CREATE TABLE Setting (
    id    INTEGER PRIMARY KEY,
    set_1 TEXT,
    set_2 TEXT,
    set_3 TEXT
);
INSERT INTO Setting (id, set_1, set_2, set_3) VALUES
    (1, '',  '80', '0'),
    (2, '',  '40', '0'),
    (3, '',  '0',  '0'),
    (4, '',  '0',  '0'),
    (5, '1', '1',  '0'),
    (6, '1', '0',  '70'),
    (7, '1', '1',  ''),
    (8, '1', '0',  ''),
    (9, '1', '1',  '');

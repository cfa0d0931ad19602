-- Catalogue: Søndervik
-- Network switches, power distribution and wireless receivers.

CREATE TABLE Full_Table (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Manufacturer TEXT, Model TEXT,
    Manuf TEXT, Mod TEXT, Sysname TEXT, INs TEXT, OUTs TEXT, Power TEXT,
    Options TEXT, Type TEXT, Options_Hard TEXT, User TEXT, Comment TEXT,
    Width NUMERIC, Height NUMERIC, Depth NUMERIC);

CREATE TABLE Options (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);

CREATE TABLE Options_Hard (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Manufacturer TEXT, Model TEXT, INs TEXT, OUTs TEXT, Comment TEXT, Power TEXT, OptName TEXT);

CREATE TABLE "Network Switches" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
CREATE TABLE "Power" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
CREATE TABLE "RF Systems" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
CREATE TABLE "Rack Accessories" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);

INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, Sysname, INs, OUTs, Power, Options, Type, Options_Hard, User, Comment, Width, Height, Depth) VALUES
('Søndervik', 'SV-NET24P', 'Søndervik', 'SV-NET24P', 'NET',
 'PWR:1_IEC(Mains)',
 'PoE:24_RJ45(Port)\Fibre:4_SFP(Uplink)\Data:1_USB(Console)',
 '370', 'OPT-L3', 'Network Switch', 'OPT-PSU2', 'IT', '24 port PoE switch', 440, 44, 250),
('Søndervik', 'SV-PDU8', 'Søndervik', 'SV-PDU8', 'PDU',
 'PWR:1_C20(Mains)',
 'PWR:8_C13(Outlet)\LAN:1_RJ45(Monitoring)',
 '4', '', 'PDU', '', '', 'Switched power distribution, 8 outlets', 483, 44, 180),
('Søndervik', 'SV-RX2', 'Søndervik', 'SV-RX2', 'RX',
 'RF:2_BNC(Antenna)\PWR:1_DC(12V)',
 'AudioA:2_XLR(Ch)\AudioD:1_AES(Mix)\Sync:1_BNC(Word Clock)',
 '15', '', 'Wireless Receiver', '', '', 'Dual wireless receiver', 210, 44, 190),
('Søndervik', 'Blank Panel 1U', 'Søndervik', 'Blank Panel 1U', 'BP',
 'No', 'No',
 '0', '', 'Accessory', '', '', 'Vented blank panel', 483, 44, 12);

INSERT INTO Options (Manufacturer, Model, Comment, OptName) VALUES
('Søndervik', 'SV-NET24P', 'Layer 3 routing', 'OPT-L3');

INSERT INTO Options_Hard (Manufacturer, Model, INs, OUTs, Comment, Power, OptName) VALUES
('Søndervik', 'SV-NET24P', 'PWR:1_IEC(Redundant)', '', 'Second power supply', '0', 'OPT-PSU2');

INSERT INTO "Network Switches" (Model) VALUES ('SV-NET24P');
INSERT INTO "Power" (Model) VALUES ('SV-PDU8');
INSERT INTO "RF Systems" (Model) VALUES ('SV-RX2');
INSERT INTO "Rack Accessories" (Model) VALUES ('Blank Panel 1U');

-- Catalogue: Altrivox
-- Video displays, switchers, cameras and decoders.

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

CREATE TABLE "Displays" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
CREATE TABLE "Switchers" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
CREATE TABLE "Cameras" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
CREATE TABLE "Decoders" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);

INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, Sysname, INs, OUTs, Power, Options, Type, Options_Hard, User, Comment, Width, Height, Depth) VALUES
('Altrivox', 'AX-D55', 'Altrivox', 'AX-D55', 'DSP',
 'VideoD:2_HDMI(In)\VideoA:1_VGA(PC)\LAN:1_RJ45(Control)\CTRL:1_RS232(Service)',
 'AudioA:1_Jack(Line Out)',
 '180', 'OPT-WALLMOUNT', 'Display', 'OPT-SDI', 'Lobby', '55 inch display', 1232, 710, 60),
('Altrivox', 'AX-SW84', 'Altrivox', 'AX-SW84', 'SW',
 'VideoD:8_HDMI(In)\SPACE:1_SPACE(SPACE)\AudioD:2_SPDIF(Aux)',
 'VideoD:4_HDBaseT(Out)\Sync:1_BNC(Genlock)\Data:1_USB(Host)',
 '45,5', 'OPT-4K', 'Switcher', 'OPT-NET2', '', '8x4 matrix switcher', 483, 44, 300),
('Altrivox', 'AX-CAM20', 'Altrivox', 'AX-CAM20', 'CAM',
 'PoE:1_RJ45(PoE Power)\Sync:1_BNC(Ref)',
 'VideoD:1_SDI(Main)\Fibre:1_LC(Remote)',
 '12.5 W', '', 'Camera', '', '', 'PTZ camera, 20x zoom', 180, 190, 170),
('Altrivox', 'dm-100', 'Altrivox', 'dm-100', 'DEC',
 'LAN:1_RJ45(Stream)',
 'VideoD:1_HDMI(Out)\AudioA:2_Phoenix(L/R)',
 '9', '', 'Decoder', '', '', 'Stream decoder', 215, 28, 160);

INSERT INTO Options (Manufacturer, Model, Comment, OptName) VALUES
('Altrivox', 'AX-D55', 'Wall mount bracket', 'OPT-WALLMOUNT'),
('Altrivox', 'AX-D55', 'Extended warranty, 5 years', 'OPT-WARRANTY5'),
('Altrivox', 'AX-SW84', '4K scaling on every output', 'OPT-4K');

INSERT INTO Options_Hard (Manufacturer, Model, INs, OUTs, Comment, Power, OptName) VALUES
('Altrivox', 'AX-D55', 'VideoD:2_SDI(In)', '', 'SDI input card', '8', 'OPT-SDI'),
('Altrivox', 'AX-SW84', 'LAN:2_RJ45(Stream)', 'LAN:1_RJ45(Stream Out)', 'Streaming card', '6,5', 'OPT-NET2');

INSERT INTO "Displays" (Model) VALUES ('AX-D55');
INSERT INTO "Switchers" (Model) VALUES ('AX-SW84');
INSERT INTO "Cameras" (Model) VALUES ('AX-CAM20');
INSERT INTO "Decoders" (Model) VALUES ('dm-100');

-- Catalogue: Orbilon
-- Audio processing, amplifiers, intercom and rack accessories.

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

CREATE TABLE "Audio Processors" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
CREATE TABLE "Amplifiers" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
CREATE TABLE "Intercom" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
CREATE TABLE "Rack Accessories" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);

INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, Sysname, INs, OUTs, Power, Options, Type, Options_Hard, User, Comment, Width, Height, Depth) VALUES
('Orbilon', 'OB-DSP16', 'Orbilon', 'OB-DSP16', 'DSP',
 'AudioA:8_XLR(Mic)\AudioD:2_AES(In)\SPACE:2_SPACE(SPACE)\GPIO:4_Phoenix(GPI)',
 'AudioA:8_XLR(Line)\LAN:1_RJ45(Control)\GPIO:2_Phoenix(GPO)',
 '60', 'OPT-AEC', 'Audio Processor', 'OPT-AES67', '', '16 channel DSP', 483, 44, 280),
('Orbilon', 'OB-AMP2', 'Orbilon', 'OB-AMP2', 'AMP',
 'AudioA:2_XLR(In)\CTRL:1_RS485(Remote)',
 'AudioA:2_Speakon(Out)',
 '350', '', 'Amplifier', '', '', 'Two channel amplifier', 483, 88, 400),
('Orbilon', 'OB-IC4', 'Orbilon', 'OB-IC4', 'IC',
 'Intercom:2_XLR4(Party Line)\PWR:1_IEC(Mains)',
 'AudioA:1_Jack(Headset)\Hybrid:1_SMPTE(Camera)',
 '25', '', 'Intercom', '', 'Stage', 'Four channel intercom station', 483, 44, 200),
('Orbilon', '19'' Rack Shelf', 'Orbilon', '19'' Rack Shelf', 'SHELF',
 'No', '',
 '0', '', 'Accessory', '', '', 'Fixed shelf, 1 U', 483, 44, 350),
('Orbilon', 'Blank Panel 1U', 'Orbilon', 'Blank Panel 1U', 'BP',
 '', 'No',
 '0', '', 'Accessory', '', '', 'Blank panel', 483, 44, 10);

INSERT INTO Options (Manufacturer, Model, Comment, OptName) VALUES
('Orbilon', 'OB-DSP16', 'Acoustic echo cancellation', 'OPT-AEC');

INSERT INTO Options_Hard (Manufacturer, Model, INs, OUTs, Comment, Power, OptName) VALUES
('Orbilon', 'OB-DSP16', 'AudioD:16_RJ45(AES67)', 'AudioD:16_RJ45(AES67)', 'AES67 network card', '5', 'OPT-AES67'),
('Orbilon', 'OB-AMP2', '', 'CTRL:1_RJ45(Monitoring)', 'Monitoring card', '2', 'OPT-MON');

INSERT INTO "Audio Processors" (Model) VALUES ('OB-DSP16');
INSERT INTO "Amplifiers" (Model) VALUES ('OB-AMP2');
INSERT INTO "Intercom" (Model) VALUES ('OB-IC4');
INSERT INTO "Rack Accessories" (Model) VALUES ('19'' Rack Shelf'), ('Blank Panel 1U');

-- Library: Parameters.sqlite3
-- Parameters and their values per catalogue device, kits, and the two assignment lists.

CREATE TABLE IF NOT EXISTS Parameters (id INTEGER PRIMARY KEY AUTOINCREMENT, parameter VARCHAR(200));
CREATE TABLE IF NOT EXISTS Devices (id INTEGER PRIMARY KEY AUTOINCREMENT, sysname TEXT, manufacturer TEXT, model TEXT, value TEXT, parameter INTEGER, FOREIGN KEY(parameter) REFERENCES Parameters(id));
CREATE TABLE IF NOT EXISTS Kits ( id INTEGER PRIMARY KEY AUTOINCREMENT, kit_title VARCHAR(250), kit_version VARCHAR(250));
CREATE TABLE IF NOT EXISTS KitsDevices ( id INTEGER PRIMARY KEY AUTOINCREMENT, kit_id VARCHAR(250), manufacturer VARCHAR(250), model VARCHAR(250), quantity VARCHAR(250));
CREATE TABLE IF NOT EXISTS KitsAdditional ( id INTEGER PRIMARY KEY AUTOINCREMENT, kit_id VARCHAR(250), description VARCHAR(250), quantity VARCHAR(250));
CREATE TABLE Assignments (Family TEXT,Manufacturer TEXT,Model TEXT,Description TEXT);
CREATE TABLE EquipmentAssignments (Family TEXT,Description TEXT,Quantity TEXT);

INSERT INTO Parameters (id, parameter) VALUES
(1, 'Weight'), (2, 'Warranty'), (3, 'Colour'), (4, 'Article Number');

INSERT INTO Devices (sysname, manufacturer, model, value, parameter) VALUES
('', 'Altrivox', 'AX-D55', '18.5 kg', 1),
('', 'Altrivox', 'AX-D55', '3 years', 2),
('', 'Altrivox', 'AX-D55', '007', 4),
('', 'Altrivox', 'AX-SW84', '4.2 kg', 1),
('', 'Orbilon', '19'' Rack Shelf', '2 kg', 1),
('', 'Orbilon', '19'' Rack Shelf', 'Black', 3),
('', 'Søndervik', 'SV-NET24P', 'Grey', 3),
('', 'Søndervik', 'SV-NET24P', '5 years', 2);

INSERT INTO Kits (id, kit_title, kit_version) VALUES
(1, 'Meeting Room', '2'),
(2, 'Stage Audio', '1');

INSERT INTO KitsDevices (kit_id, manufacturer, model, quantity) VALUES
('1', 'Altrivox', 'AX-D55', '2'),
('1', 'Altrivox', 'AX-SW84', '1'),
('1', 'Orbilon', '19'' Rack Shelf', '1'),
('2', 'Orbilon', 'OB-DSP16', '1'),
('2', 'Orbilon', 'OB-AMP2', '2'),
('2', 'Søndervik', 'SV-RX2', '1'),
('2', 'Orbilon', 'OB-MIX8', '1');

INSERT INTO KitsAdditional (kit_id, description, quantity) VALUES
('1', 'HDMI cable 3 m', '4'),
('1', 'Cable tray', '1'),
('2', 'XLR cable 10 m', '8'),
('2', 'Stage box cover', '1');

INSERT INTO Assignments (Family, Manufacturer, Model, Description) VALUES
('Mounting', 'Altrivox', 'AX-D55', 'Wall bracket'),
('Cabling', 'Altrivox', 'AX-SW84', 'HDMI cable set'),
('Mounting', 'Orbilon', '19'' Rack Shelf', 'Cage nuts M6'),
('Licence', 'Søndervik', 'SV-NET24P', 'Layer 3 licence');

INSERT INTO EquipmentAssignments (Family, Description, Quantity) VALUES
('Cabling', 'HDMI cable 3 m', '4'),
('Cabling', 'XLR cable 10 m', '8'),
('Mounting', 'Cable tray', '1'),
('Labels', 'Cable labels (set)', '2');

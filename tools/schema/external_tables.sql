-- Tables and generators that melvorn reads or writes but never creates: the
-- suite, the scanning front end and the host make them in a company's main
-- database. Tests and the demo database build them from this file.
-- Dialect 3, database created with DEFAULT CHARACTER SET WIN1252.
--
-- Habits of the whole file:
-- "hh:nn" times are VARCHAR(5), never CHAR, so that an empty time stays empty.
-- Hours and amounts are DOUBLE PRECISION: they are doubles end to end.
-- Texts the program cuts to a length get exactly that length.

-- Scan events, written by the scanning front end only.
CREATE TABLE MELVORNLOG (
  ID Integer NOT NULL,
  DATAORA Timestamp,
  -- scanner certificate: kept, never looked at
  CERTIFICATO Varchar(64),
  USER_AUTENTICAZ Integer,
  -- wider than the 64 characters a scan time keeps, so the cut really happens
  DATOINPUT Varchar(100),
  -- longest status name is DATOABBANDONATO (15)
  STATUS Varchar(20),
  MESSAGGIO Varchar(255),
  CLASS_IN_CATENA Varchar(10),
  ID_CATENA Integer,
  TIPO_CATENA Varchar(10),
  ID_CATENA_COLL Integer,
  NOTE Varchar(255),
  FLAG1 Integer,
  CODICESITUAZIONE Integer,
  -- same type as the key of MELVORNCONTROL it joins
  CONTROLLOCODICE Varchar(30),
  CONSTRAINT MELVORNLOG_PK PRIMARY KEY (ID)
);
-- chains are read by ID_CATENA, clock readings by DATOINPUT
CREATE INDEX MELVORNLOG_ID_CATENA ON MELVORNLOG (ID_CATENA);
CREATE INDEX MELVORNLOG_DATOINPUT ON MELVORNLOG (DATOINPUT);
-- the front end's generator; tests and the demo draw scan-event ids from it
CREATE GENERATOR ID_MELVORNLOG_COUNTER;

-- Scanner configuration of one control code of one situation.
CREATE TABLE MELVORNCONTROL (
  CODICESITUAZIONE Integer NOT NULL,
  CONTROLLOCODICE Varchar(30) NOT NULL,
  CONTROLLOATTIVI Integer,
  CONTROLLOETICHETTA Varchar(64),
  CONTROLLOTIPOFUNZIONE Varchar(30),
  IMAGEPATH Varchar(256),
  FILLZEMITEMPHOTO Integer,
  REGOLAINSTRADAMENTOFOTO Integer,
  -- data rule number: 0 to 11, anything else counts as 0
  REGOLAZEMDATA Integer,
  -- table and column names: 31 characters at most, 32 as elsewhere
  TABELLARICERCA Varchar(32),
  CAMPORICERCA Varchar(32),
  CAMPORITORNO Varchar(32),
  PREFISSORITORNO Varchar(20),
  VIEWER Smallint,
  TRANSFPRISM Smallint,
  ALBUMPRISMDEF Integer,
  ABILITASCANNERESTERNO Integer,
  ZEMDATATABELLA2 Varchar(32),
  ZEMDATACAMPO2 Varchar(32),
  ZEMDATATABELLA3 Varchar(32),
  ZEMDATACAMPO3 Varchar(32),
  ALBUM_MODELLO Integer,
  -- a colour name or code as the scanner shows it
  BUTTONCOLOR Varchar(20),
  CRITERIONOMEALBUM Integer,
  CONSTRAINT MELVORNCONTROL_PK PRIMARY KEY (CODICESITUAZIONE, CONTROLLOCODICE)
);

-- Consolidated scan times, written by the consolidation.
CREATE TABLE MELVORNTIME (
  ID Integer NOT NULL,
  DATA Date,
  SECONDI Integer,
  DATAORA_INIZIO Timestamp,
  DATAORA_FINE Timestamp,
  USER_AUTENTICAZ Integer,
  DATO1 Varchar(64),
  DATO2 Varchar(64),
  DATO3 Varchar(64),
  DATO4 Varchar(64),
  FLAG1 Integer,
  ID_CATENA_APERTURA Integer,
  ID_CATENA_CHIUSURA Integer,
  RAGSOC Varchar(64),
  CONSTRAINT MELVORNTIME_PK PRIMARY KEY (ID)
);
-- every closing chain is checked against its scan time
CREATE INDEX MELVORNTIME_ID_CATENA_CHIUSURA ON MELVORNTIME (ID_CATENA_CHIUSURA);
CREATE GENERATOR ID_MELVORNTIME_COUNTER;

-- The host's customer orders and customers: only the columns looked at here.
CREATE TABLE ORDC (
  -- looked up with a scanned value, so it takes any DATOINPUT
  SERDOC Varchar(100) NOT NULL,
  CODICECLIENTE Varchar(20),
  CONSTRAINT ORDC_PK PRIMARY KEY (SERDOC)
);

CREATE TABLE CLIENTI (
  CODICE Varchar(20) NOT NULL,
  -- wider than the 64 characters a scan time keeps, so the cut really happens
  RAGSOC Varchar(100),
  CONSTRAINT CLIENTI_PK PRIMARY KEY (CODICE)
);

-- The host's vehicles: the generic vehicle code of the attendance settings.
CREATE TABLE RET_VEICOLI (
  CODICE Varchar(20) NOT NULL,
  DESCRIZIONE Varchar(100),
  CONSTRAINT RET_VEICOLI_PK PRIMARY KEY (CODICE)
);

-- Employees, maintained by the suite.
CREATE TABLE ZEMDIP (
  ID Integer NOT NULL,
  MATRICOLA Integer,
  -- the user name the scanner writes into DATOINPUT: never wider than it
  NOMEUTENTE Varchar(30),
  COGNOME Varchar(50),
  NOME Varchar(50),
  CODICE_FISCALE Varchar(16),
  -- the payroll file's company code is 7 characters wide
  CODICE_DITTA Varchar(7),
  -- the attendance record keeps only the first character of these three
  INAIL_DIP Varchar(10),
  QUALIFICA Varchar(10),
  QUALIFICA2 Varchar(10),
  STATUS Varchar(20),
  INISTD1 Varchar(5),
  FINSTD1 Varchar(5),
  INISTD2 Varchar(5),
  FINSTD2 Varchar(5),
  INIECC1 Varchar(5),
  FINECC1 Varchar(5),
  INIECC2 Varchar(5),
  FINECC2 Varchar(5),
  INIFEECC1 Varchar(5),
  FINFEECC1 Varchar(5),
  INIFEECC2 Varchar(5),
  FINFEECC2 Varchar(5),
  CONSTRAINT ZEMDIP_PK PRIMARY KEY (ID)
);
-- the suite's generator; tests and the demo draw employee ids from it
CREATE GENERATOR ID_ZEMDIP_COUNTER;

-- Justification codes, maintained by the suite.
CREATE TABLE ZEMDIP_GIUST (
  -- wider than the 4 characters of the payroll file: the import drops a longer code
  CODICE Varchar(10) NOT NULL,
  -- wider than the 30 characters a monthly record keeps
  DESCRIZIONE Varchar(60),
  CONSTRAINT ZEMDIP_GIUST_PK PRIMARY KEY (CODICE)
);

-- Attendance records, written only by the attendance import. Widths follow
-- the fixed-width payroll file that is written from them.
CREATE TABLE ZEMDIP_PRESENZE (
  ID Integer NOT NULL,
  CODICE_DITTA Varchar(7),
  INAIL_DIPE Char(1),
  QUALIFICA_DIPE Char(1),
  QUALIFICA2_DIPE Char(1),
  MATRICOLA_DIPE Integer,
  CODICE_FISCALE_DIP Varchar(16),
  TIPO_RECORD Char(1),
  PERIODO_PAGHE_ANNO Smallint,
  PERIODO_PAGHE_MESE Smallint,
  DATA_GIORNO Date,
  ORARIO_ENTRATA_1 Varchar(5),
  ORARIO_USCITA_1 Varchar(5),
  ORARIO_ENTRATA_2 Varchar(5),
  ORARIO_USCITA_2 Varchar(5),
  ORARIO_ENTRATA_3 Varchar(5),
  ORARIO_USCITA_3 Varchar(5),
  ORARIO_ENTRATA_4 Varchar(5),
  ORARIO_USCITA_4 Varchar(5),
  ORE_TEORICHE Double precision,
  ORE_LAVORATE Double precision,
  COD_GIUST_1 Varchar(4),
  ORE_GIUST_1 Double precision,
  COD_GIUST_2 Varchar(4),
  ORE_GIUST_2 Double precision,
  COD_GIUST_3 Varchar(4),
  ORE_GIUST_3 Double precision,
  COD_GIUST_4 Varchar(4),
  ORE_GIUST_4 Double precision,
  COD_GIUST_5 Varchar(4),
  ORE_GIUST_5 Double precision,
  COD_GIUST_6 Varchar(4),
  ORE_GIUST_6 Double precision,
  CARICA_CALEND_GIU_1 Char(1),
  CARICA_CALEND_GIU_2 Char(1),
  CARICA_CALEND_GIU_3 Char(1),
  CARICA_CALEND_GIU_4 Char(1),
  CARICA_CALEND_GIU_5 Char(1),
  CARICA_CALEND_GIU_6 Char(1),
  TIPO_GIORNO Varchar(2),
  CAMPO_SPECIALE Varchar(15),
  FLAG_IMPORT Char(1),
  ORE_CONTRATTO Double precision,
  PERC_PART_TIME Double precision,
  -- digits as text, 2 wide in the payroll file
  CODICE_CANTIERE Varchar(2),
  COD_FISCALE_FIGLIO Varchar(16),
  PROGRESSIVO Integer,
  COD_GIUST_MENSILE Varchar(4),
  TOT_ORE_GIUST_MENSILE Double precision,
  DESCR_GIUSTIFICATIVO Varchar(30),
  DATA_FINE_GIUST Date,
  PREFISSO_VOCE Char(1),
  CODICE_VOCE Varchar(4),
  SUFFISSO_VOCE Char(1),
  OG_VOCE Double precision,
  CU_VOCE Double precision,
  IMPORTO_VOCE Double precision,
  CONSTRAINT ZEMDIP_PRESENZE_PK PRIMARY KEY (ID)
);
-- a month of one employee is deleted, checked and exported by these columns
CREATE INDEX ZEMDIP_PRESENZE_MESE ON ZEMDIP_PRESENZE
  (CODICE_DITTA, PERIODO_PAGHE_ANNO, PERIODO_PAGHE_MESE, MATRICOLA_DIPE);
CREATE GENERATOR ID_ZEMDIP_PRESENZE_COUNTER;

-- Rows printed as list labels, written by the suite.
CREATE TABLE ZEMLISTA (
  ID Integer NOT NULL,
  -- label values, printed as text
  DATO1 Varchar(100),
  DATO2 Varchar(100),
  DATO3 Varchar(100),
  DATO4 Varchar(100),
  DATO5 Varchar(100),
  DATO6 Varchar(100),
  CONSTRAINT ZEMLISTA_PK PRIMARY KEY (ID)
);
-- the suite's generator; tests and the demo draw list ids from it
CREATE GENERATOR ID_ZEMLISTA_COUNTER;

-- Spreadsheet import templates, their worksheets and their fields.
CREATE TABLE ZEMXLSTEMPLATE (
  ID Integer NOT NULL,
  NOMETEMPLATE Varchar(64),
  DATAORACREAZIONE Timestamp,
  PERCORSOENOMEFILE Varchar(256),
  TIPO Varchar(1),
  -- the three check-box flags (0/1) of the templates are Smallint
  ATTIVO Smallint,
  NOMETABELLAFB Varchar(32),
  TABELLACONIDCHIAVEPRIMARIA Smallint,
  NOMECAMPOIDCHIAVEPRIMARIA Varchar(32),
  NOMEGENERATOREAPPOGGIO Varchar(32),
  RIGAINIZIODATI Integer,
  COLONNACONTROLLOFINEDATI Varchar(3),
  CAMPOCONNOMEFILE Varchar(32),
  CAMPOCONNOMESHEET Varchar(32),
  CONSTRAINT ZEMXLSTEMPLATE_PK PRIMARY KEY (ID)
);
-- templates are looked up by their file
CREATE INDEX ZEMXLSTEMPLATE_FILE ON ZEMXLSTEMPLATE (PERCORSOENOMEFILE);
CREATE GENERATOR IDZEMXLSTEMPLATECOUNTER;

CREATE TABLE ZEMXLSWORKSHEETS (
  ID Integer NOT NULL,
  IDTEMPLATE Integer,
  -- a worksheet name holds at most 31 characters in a spreadsheet file
  NOMEWORKSHEET Varchar(31),
  CONSTRAINT ZEMXLSWORKSHEETS_PK PRIMARY KEY (ID)
);
-- a template's rows are read in ID order (the grid's default order): with
-- ID in the index the engine reads them in order instead of walking the
-- whole primary key
CREATE INDEX ZEMXLSWORKSHEETS_IDTEMPLATE ON ZEMXLSWORKSHEETS (IDTEMPLATE, ID);
CREATE GENERATOR IDZEMXLSWORKSHEETSCOUNTER;

CREATE TABLE ZEMXLSFIELD (
  ID Integer NOT NULL,
  IDTEMPLATE Integer,
  -- column letters, as wide as the template's end-of-data column
  COLONNAABBINATAALCAMPO Varchar(3),
  CAMPOCOLLEGATO Varchar(32),
  -- a cell reference such as XFD1048576
  CELLAVERIFICA Varchar(10),
  VALOREVERIFICA Varchar(100),
  TIPOCAMPO Varchar(20),
  CONTROLLODUPLICAZ Smallint,
  CONSTRAINT ZEMXLSFIELD_PK PRIMARY KEY (ID)
);
-- as the worksheets'
CREATE INDEX ZEMXLSFIELD_IDTEMPLATE ON ZEMXLSFIELD (IDTEMPLATE, ID);
CREATE GENERATOR IDZEMXLSFIELDCOUNTER;

-- Every new TABX row takes its CODICE from here; TABX itself is made by the grid.
CREATE GENERATOR CODICETABXCOUNTER;

-- The suite's catalogue of linked stored queries: for a code, the table that
-- receives the query's answer and that table's folder. Read only.
CREATE TABLE STOQUER (
  CODICE Integer NOT NULL,
  TABELLA Varchar(31),
  PERCORSO Varchar(255),
  CONSTRAINT STOQUER_PK PRIMARY KEY (CODICE)
);

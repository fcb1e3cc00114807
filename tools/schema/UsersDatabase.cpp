/*
 * Supplies the users database schema as separate statements: splitStatements splits a SQL script
 * held in a raw string and drops its comments and trailing semicolons. The script creates the user
 * table, the per-user parameter table with its lookup index, and the window log with its ID
 * generator.
 */
#include "schema/UsersDatabase.h"

#include "schema/ExternalTables.h"

namespace melvorn::schema {

QStringList usersDatabaseStatements()
{
    // A ';' ends a statement only at the end of its line, so each statement here ends its line
    // with one.
    return splitStatements(QStringLiteral(R"sql(
-- The host's users: melvorn reads them by CODICE (compared as text) and by name.
CREATE TABLE UTENTI (
  CODICE Integer NOT NULL,
  NOMEUTENTE Varchar(30),
  PWDUTENTE Varchar(30),
  -- the company: heading of the user's parameters in TABQUORVEL
  DITTA Varchar(64),
  -- the user's parameters as INI text, rebuilt from TABQUORVEL
  QUORVEL Blob sub_type 1,
  PROFILOSICUREZZA Integer,
  CONSTRAINT UTENTI_PK PRIMARY KEY (CODICE)
);

-- One row per user, company and parameter; UTENTE is the user number as text.
CREATE TABLE TABQUORVEL (
  UTENTE Varchar(15) NOT NULL,
  INTESTAZIONE Varchar(64),
  PARAMETRO Varchar(64),
  -- folders and files: longer than any path the suite stores
  VALORE Varchar(512),
  PROGRESSIVO Integer
);
CREATE INDEX TABQUORVEL_UTENTE ON TABQUORVEL (UTENTE, INTESTAZIONE, PARAMETRO);

-- The host's window log: one row per opened function; melvorn writes the handle.
CREATE TABLE NELPOLOGFUNZ (
  IDFINESTRA Integer NOT NULL,
  UTENTE Integer,
  FUNZIONE Varchar(64),
  DATAORA Timestamp,
  -- a window id in decimal (64 bits)
  HANDLEFINESTRA Varchar(20),
  CONSTRAINT NELPOLOGFUNZ_PK PRIMARY KEY (IDFINESTRA)
);
CREATE GENERATOR ID_NELPOLOGFUNZ_COUNTER;
)sql"));
}

} // namespace melvorn::schema

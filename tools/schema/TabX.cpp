/*
 * Builds the single CREATE TABLE statement for TABX from its lines joined with line feeds, with no
 * trailing semicolon, and returns it as a one-element list.
 */
#include "schema/TabX.h"

namespace melvorn::schema {

QStringList tabxStatements()
{
    const QStringList lines{
        QStringLiteral("CREATE TABLE TABX("),
        QStringLiteral("  CODICE Integer NOT NULL,"),
        QStringLiteral("  CODPROGETTO Smallint,"),
        QStringLiteral("  CODSITUAZIONE Smallint,"),
        QStringLiteral("  TIPO Varchar(10),"),
        QStringLiteral("  NOME Varchar(64),"),
        QStringLiteral("  NUMERO Integer,"),
        QStringLiteral("  TESTO Varchar(128),"),
        QStringLiteral("  DATA Date,"),
        QStringLiteral("  MEMO Blob sub_type 1,"),
        QStringLiteral("  LIVELLO1 Smallint,"),
        QStringLiteral("  LIVELLO2 Smallint,"),
        QStringLiteral("  UTENTE Smallint,"),
        QStringLiteral("CONSTRAINT TABX_CHIAVEPRIMARIA PRIMARY KEY (CODICE))"),
    };
    // NOME holds up to 64 characters and TESTO up to 128, which bounds every setting stored here.
    return {lines.join(QLatin1Char('\n'))};
}

} // namespace melvorn::schema

/*
 * Builds the shared orders test data and reads query answers back as text. CreaTabelleOrdini
 * creates every table in one exec batch and only then fills them in a second, so each insert finds
 * its table already there. RigheRisposta loads the whole answer before walking it, so the row loop
 * covers every record of the answer.
 */
#include "query/QueryFixture.h"

#include "query/RispostaQuery.h"

namespace melvorn::test {

void CreaTabelleOrdini(TempDatabase &tmp)
{
    // The quoted "Set" column is a delimited identifier, so its name keeps its mixed case and has
    // to be quoted wherever it is used.
    tmp.exec({
        QStringLiteral("CREATE TABLE CLIENTI (CODICE Integer NOT NULL PRIMARY KEY, RAGSOC Varchar(40), "
                       "CITTA Varchar(30), NOTE Blob sub_type text, DATAINS Date)"),
        QStringLiteral("CREATE TABLE AGENTI (CODICE Integer NOT NULL PRIMARY KEY, NOME Varchar(30), ZONA Varchar(10))"),
        QStringLiteral("CREATE TABLE ZONE (CODICE Varchar(10) NOT NULL PRIMARY KEY, DESCRIZIONE Varchar(30))"),
        QStringLiteral("CREATE TABLE ORDINI (CODICE Integer NOT NULL PRIMARY KEY, CODCLI Integer, CODAGE Integer, "
                       "CLIENTE Varchar(40), DATA Date, IMPORTO Numeric(12,2), STATO Varchar(10), "
                       "NOTE Blob sub_type text, PREZZO_MINIMO Double precision, CONSUMO Integer, "
                       "DESCRIZIONE Varchar(400), \"Set\" Integer)"),
        QStringLiteral("CREATE TABLE TMP_RSUCC0007_0001 (CODICE Integer, NOME Varchar(20))"),
    });
    // The rows hold the edge cases: customer 4 has no orders, order 5 points at customer 9, which
    // does not exist, order 4 has a NULL agent, several NOTE and DESCRIZIONE values are NULL, and
    // order 2's CLIENTE has an apostrophe doubled for SQL. Order 1's DESCRIZIONE is 300 'x'
    // followed by FINALE, 306 characters within the Varchar(400).
    tmp.exec({
        QStringLiteral("INSERT INTO CLIENTI VALUES (1, 'Rossi S.p.A.', 'Milano', 'cliente storico', '2021-03-01')"),
        QStringLiteral("INSERT INTO CLIENTI VALUES (2, 'Bianchi Srl', 'Roma', NULL, '2020-02-01')"),
        QStringLiteral("INSERT INTO CLIENTI VALUES (3, 'Calcio Club', 'Torino', 'rossi e neri', '2019-01-01')"),
        QStringLiteral("INSERT INTO CLIENTI VALUES (4, 'Senza Ordini', 'Napoli', NULL, '2022-01-01')"),
        QStringLiteral("INSERT INTO AGENTI VALUES (1, 'Neri', 'NORD')"),
        QStringLiteral("INSERT INTO AGENTI VALUES (2, 'Gialli', 'SUD')"),
        QStringLiteral("INSERT INTO ZONE VALUES ('NORD', 'Nord Italia')"),
        QStringLiteral("INSERT INTO ZONE VALUES ('SUD', 'Sud Italia')"),
        QStringLiteral("INSERT INTO ORDINI VALUES (1, 1, 1, 'Rossi Mario', '2023-03-15', 100, 'APERTO', "
                       "'consegna urgente', 5.5, 10, '%1FINALE', 1)")
            .arg(QString(300, QLatin1Char('x'))),
        QStringLiteral("INSERT INTO ORDINI VALUES (2, 1, 2, 'D''ANGELO CLIENTE', '2023-07-01', 250.5, 'STATO', "
                       "'nota rossi', 7, 20, 'breve', 2)"),
        QStringLiteral("INSERT INTO ORDINI VALUES (3, 2, 1, 'Bianchi', '2024-01-10', 80, 'CHIUSO', NULL, 3, 5, NULL, 3)"),
        QStringLiteral("INSERT INTO ORDINI VALUES (4, 3, NULL, 'Calcio Club', '2024-02-20', 40, 'APERTO', 'Calcolo', "
                       "1, 7, NULL, 4)"),
        QStringLiteral("INSERT INTO ORDINI VALUES (5, 9, 2, 'Verdi', '2024-05-05', 10, 'CHIUSO', NULL, 2, 1, NULL, 5)"),
        QStringLiteral("INSERT INTO TMP_RSUCC0007_0001 VALUES (1, 'uno')"),
        QStringLiteral("INSERT INTO TMP_RSUCC0007_0001 VALUES (2, 'due')"),
        QStringLiteral("INSERT INTO TMP_RSUCC0007_0001 VALUES (3, 'tre')"),
    });
}

// Each row becomes its cells' TestoCampo joined by '|', so a row with cells 1 and uno gives
// "1|uno". An answer with no records gives an empty list.
QStringList RigheRisposta(query::TRispostaQuery &risposta)
{
    // Must come before RecordCount so that the loop sees every record.
    risposta.CaricaTutto();
    QStringList righe;
    for (int r = 0; r < risposta.RecordCount(); ++r) {
        QStringList celle;
        for (int c = 0; c < risposta.FieldCount(); ++c)
            celle << risposta.TestoCampo(r, c);
        righe << celle.join(QLatin1Char('|'));
    }
    return righe;
}

} // namespace melvorn::test
